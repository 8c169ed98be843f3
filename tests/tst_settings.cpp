// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using settings::TNotifyDay;
using settings::TSettings;
using namespace Qt::StringLiterals;

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString Path() const { return dir_.filePath(QStringLiteral("config/day-planner/day-planner.conf")); }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        QDir(dir_.filePath(QStringLiteral("config"))).removeRecursively();
    }

    // The user's own file, under the configuration folder the desktop names, whatever the current folder.
    void theUsersFileIsInTheConfigurationFolder()
    {
#ifdef Q_OS_LINUX
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("xdg")).toUtf8());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                 dir_.filePath(QStringLiteral("xdg")));
#endif
        QCOMPARE(TSettings::DefaultPath(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                     + QStringLiteral("/day-planner/day-planner.conf"));
        QVERIFY(!TSettings::DefaultPath().startsWith(QDir::currentPath() + u'/'));
        QCOMPARE(TSettings::Shared().Path(), TSettings::DefaultPath());
    }

    // The folders' choices are read for the folder /home/u/予定 (the section's name is not checked: the path in it
    // says whose it is).
    void fileGivesSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("era");
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<QString>("calendarName");
        QTest::addColumn<QString>("exportIcs");
        QTest::newRow("empty") << QByteArray() << true << int(Qt::Sunday) << ""
                               << "";
        QTest::newRow("all set") << QByteArray(
            "[General]\nera=false\nweekStart=monday\n"
            "[folder-1]\npath=/home/u/予定\ncalendarName=仕事\nexportIcs=/home/u/予定.ics\n")
                                 << false << int(Qt::Monday) << "仕事"
                                 << "/home/u/予定.ics";
        QTest::newRow("another folder's choices")
            << QByteArray("[folder-2]\npath=/home/u/家\ncalendarName=家\nexportIcs=/home/u/家.ics\n") << true
            << int(Qt::Sunday) << ""
            << "";
        QTest::newRow("a folder's section without its path")
            << QByteArray("[folder-3]\ncalendarName=仕事\n") << true << int(Qt::Sunday) << ""
            << "";
        // The export's file as one key for every folder is no folder's until one takes it over (see below).
        QTest::newRow("the export of every folder")
            << QByteArray("[General]\nexportIcs=/home/u/予定.ics\n") << true << int(Qt::Sunday) << ""
            << "";
        QTest::newRow("no section, CR LF, capitals")
            << QByteArray("era=False\r\nweekStart=Monday\r\n") << false << int(Qt::Monday) << ""
            << "";
        QTest::newRow("the defaults written out")
            << QByteArray("era=true\nweekStart=sunday\n") << true << int(Qt::Sunday) << ""
            << "";
        QTest::newRow("values we never write")
            << QByteArray("era=maybe\nweekStart=tuesday\n") << true << int(Qt::Sunday) << ""
            << "";
        QTest::newRow("numbers for values") << QByteArray("era=0\nweekStart=1\n") << true << int(Qt::Sunday) << ""
                                            << "";
        QTest::newRow("lines that are no INI")
            << QByteArray("era\n[General\n=monday\nweekStart\n") << true << int(Qt::Sunday) << ""
            << "";
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[\x01=\x02\n\x80\x81", 10) << true << int(Qt::Sunday)
                                     << ""
                                     << "";
        QTest::newRow("another section") << QByteArray("[other]\nera=false\n") << true << int(Qt::Sunday) << ""
                                         << "";
        QTest::newRow("unknown keys beside good ones")
            << QByteArray("colour=red\nweekStart=monday\n") << true << int(Qt::Monday) << ""
            << "";
    }
    void fileGivesSettings()
    {
        QFETCH(QByteArray, content);
        WriteFile(Path(), content);
        const TSettings settings(Path());
        QTEST(settings.Era(), "era");
        QTEST(int(settings.WeekStart()), "weekStart");
        QTEST(settings.CalendarName(u"/home/u/予定"_s), "calendarName");
        QTEST(settings.ExportIcs(u"/home/u/予定"_s), "exportIcs");
        QCOMPARE(ReadFile(Path()), content); // reading never rewrites it
    }

    // The notification's two keys: a time of the day in whole minutes, and whose plan it tells.
    void notifyKeysGiveSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QTime>("notifyAt");
        QTest::addColumn<int>("notifyDay");
        const int today = int(TNotifyDay::Today), tomorrow = int(TNotifyDay::Tomorrow);
        QTest::newRow("none") << QByteArray("[General]\nera=false\n") << QTime() << today;
        QTest::newRow("a morning's") << QByteArray("[General]\nnotifyAt=08:00\n") << QTime(8, 0) << today;
        QTest::newRow("an evening's look ahead")
            << QByteArray("notifyAt=21:30\nnotifyDay=tomorrow\n") << QTime(21, 30) << tomorrow;
        QTest::newRow("one digit for the hour, spaces, capitals")
            << QByteArray("notifyAt= 7:05 \nnotifyDay=Tomorrow\n") << QTime(7, 5) << tomorrow;
        QTest::newRow("midnight and the last minute") << QByteArray("notifyAt=00:00\n") << QTime(0, 0) << today;
        QTest::newRow("23:59") << QByteArray("notifyAt=23:59\nnotifyDay=today\n") << QTime(23, 59) << today;
        QTest::newRow("empty: none") << QByteArray("notifyAt=\nnotifyDay=\n") << QTime() << today;
        QTest::newRow("24:00") << QByteArray("notifyAt=24:00\n") << QTime() << today;
        QTest::newRow("minute 60") << QByteArray("notifyAt=08:60\n") << QTime() << today;
        QTest::newRow("one digit for the minutes") << QByteArray("notifyAt=8:5\n") << QTime() << today;
        QTest::newRow("seconds") << QByteArray("notifyAt=08:00:30\n") << QTime() << today;
        QTest::newRow("no colon") << QByteArray("notifyAt=0800\n") << QTime() << today;
        QTest::newRow("twelve-hour clock") << QByteArray("notifyAt=8:00 PM\n") << QTime() << today;
        QTest::newRow("full-width digits") << QByteArray("notifyAt=０８:００\n") << QTime() << today;
        QTest::newRow("a day we never write")
            << QByteArray("notifyAt=08:00\nnotifyDay=yesterday\n") << QTime(8, 0) << today;
        QTest::newRow("a number for the day") << QByteArray("notifyDay=1\n") << QTime() << today;
    }
    void notifyKeysGiveSettings()
    {
        QFETCH(QByteArray, content);
        WriteFile(Path(), content);
        const TSettings settings(Path());
        QTEST(settings.NotifyAt(), "notifyAt");
        QTEST(int(settings.NotifyDay()), "notifyDay");
    }

    // Kept in whole minutes, told once, read back; an invalid time turns the notification off again.
    void notificationChoicesAreKept()
    {
        TSettings settings(Path());
        QSignalSpy at(&settings, &TSettings::NotifyAtChanged);
        QSignalSpy day(&settings, &TSettings::NotifyDayChanged);
        QVERIFY(settings.SetNotifyAt(QTime(21, 0, 42)));
        QVERIFY(settings.SetNotifyAt(QTime(21, 0)));
        QVERIFY(settings.SetNotifyDay(TNotifyDay::Tomorrow));
        QVERIFY(settings.SetNotifyDay(TNotifyDay::Tomorrow));
        QCOMPARE(at.size(), 1);
        QCOMPARE(at[0][0].toTime(), QTime(21, 0));
        QCOMPARE(day.size(), 1);
        QVERIFY(ReadFile(Path()).contains("notifyAt=21:00"));
        QVERIFY(ReadFile(Path()).contains("notifyDay=tomorrow"));
        const TSettings again(Path());
        QCOMPARE(again.NotifyAt(), QTime(21, 0));
        QCOMPARE(again.NotifyDay(), TNotifyDay::Tomorrow);

        QVERIFY(settings.SetNotifyAt(QTime()));
        QVERIFY(settings.SetNotifyDay(TNotifyDay::Today));
        QCOMPARE(at.size(), 2);
        const TSettings off(Path());
        QVERIFY(!off.NotifyAt().isValid());
        QCOMPARE(off.NotifyDay(), TNotifyDay::Today);
    }

    // Missing, or not a file at all: the defaults, and nothing is made by reading.
    void noFileGivesTheDefaults()
    {
        for (bool folderInTheWay : {false, true}) {
            if (folderInTheWay)
                QVERIFY(QDir().mkpath(Path()));
            const TSettings settings(Path());
            QVERIFY(settings.Era());
            QCOMPARE(settings.WeekStart(), Qt::Sunday);
            QVERIFY(settings.CalendarName(u"/home/u/予定"_s).isEmpty());
            QVERIFY(settings.ExportIcs(u"/home/u/予定"_s).isEmpty());
            QCOMPARE(QFileInfo(Path()).isDir(), folderInTheWay);
        }
    }

    void choicesAreKeptAndToldOnce()
    {
        const QString work = u"/home/u/仕事/予定"_s, home = u"/home/u/家"_s;
        TSettings settings(Path());
        QSignalSpy era(&settings, &TSettings::EraChanged);
        QSignalSpy weekStart(&settings, &TSettings::WeekStartChanged);
        QSignalSpy calendarName(&settings, &TSettings::CalendarNameChanged);
        QSignalSpy exportIcs(&settings, &TSettings::ExportIcsChanged);
        QVERIFY(settings.SetEra(false));
        QVERIFY(settings.SetEra(false));
        QVERIFY(settings.SetWeekStart(Qt::Monday));
        QVERIFY(settings.SetWeekStart(Qt::Monday));
        QVERIFY(settings.SetCalendarName(work, u"仕事"_s));
        QVERIFY(settings.SetCalendarName(work, u"仕事"_s));
        QVERIFY(settings.SetExportIcs(work, u"/tmp/予定 一覧.ics"_s));
        QVERIFY(settings.SetExportIcs(home, u"/tmp/家.ics"_s));
        QCOMPARE(era.size(), 1);
        QCOMPARE(era[0][0].toBool(), false);
        QCOMPARE(weekStart.size(), 1);
        QCOMPARE(weekStart[0][0].value<Qt::DayOfWeek>(), Qt::Monday);
        QCOMPARE(calendarName.size(), 1);
        QCOMPARE(calendarName[0], QVariantList({work, u"仕事"_s}));
        QCOMPARE(exportIcs.size(), 2);
        QCOMPARE(exportIcs[1], QVariantList({home, u"/tmp/家.ics"_s}));

        const TSettings again(Path());
        QCOMPARE(again.Era(), false);
        QCOMPARE(again.WeekStart(), Qt::Monday);
        QCOMPARE(again.CalendarName(work), u"仕事"_s);
        QCOMPARE(again.ExportIcs(work), u"/tmp/予定 一覧.ics"_s);
        QCOMPARE(again.CalendarName(home), QString());
        QCOMPARE(again.ExportIcs(home), u"/tmp/家.ics"_s);
        QCOMPARE(again.ExportIcs(u"/home/u"_s), QString()); // a folder above one with choices has none

        // Back to the defaults.
        QVERIFY(settings.SetEra(true));
        QVERIFY(settings.SetWeekStart(Qt::Sunday));
        QVERIFY(settings.SetCalendarName(work, {}));
        QVERIFY(settings.SetExportIcs(work, {}));
        const TSettings defaults(Path());
        QCOMPARE(defaults.Era(), true);
        QCOMPARE(defaults.WeekStart(), Qt::Sunday);
        QVERIFY(defaults.CalendarName(work).isEmpty());
        QVERIFY(defaults.ExportIcs(work).isEmpty());
        QCOMPARE(defaults.ExportIcs(home), u"/tmp/家.ics"_s);
    }

    // The calendar shows Sunday or Monday first: any other day asked for is Sunday, told and stored as such.
    void aWeekStartOtherThanSundayOrMondayIsSunday_data()
    {
        QTest::addColumn<int>("day");
        QTest::newRow("Tuesday") << int(Qt::Tuesday);
        QTest::newRow("Wednesday") << int(Qt::Wednesday);
        QTest::newRow("Saturday") << int(Qt::Saturday);
    }
    void aWeekStartOtherThanSundayOrMondayIsSunday()
    {
        QFETCH(int, day);
        TSettings settings(Path());
        QVERIFY(settings.SetWeekStart(Qt::Monday));
        QSignalSpy weekStart(&settings, &TSettings::WeekStartChanged);
        QVERIFY(settings.SetWeekStart(Qt::DayOfWeek(day)));
        QCOMPARE(settings.WeekStart(), Qt::Sunday);
        QCOMPARE(weekStart.size(), 1);
        QCOMPARE(weekStart[0][0].value<Qt::DayOfWeek>(), Qt::Sunday);
        QCOMPARE(TSettings(Path()).WeekStart(), Qt::Sunday);
        // From Sunday, the same: nothing changes, nothing is told.
        QVERIFY(settings.SetWeekStart(Qt::DayOfWeek(day)));
        QCOMPARE(weekStart.size(), 1);
    }

    // Before folders had choices of their own, the export's file was one key for every folder. The first
    // folder the window shows takes it over, and the key goes: a user of one folder keeps the export, and a
    // second folder never writes the first one's file.
    void theExportOfEveryFolderGoesToTheFirstFolderShown()
    {
        WriteFile(Path(), "[General]\nera=false\nexportIcs=/home/u/予定.ics\n");
        TSettings settings(Path());
        settings.AdoptSharedExport(u"/home/u/予定"_s);
        QCOMPARE(settings.ExportIcs(u"/home/u/予定"_s), u"/home/u/予定.ics"_s);
        settings.AdoptSharedExport(u"/home/u/家"_s);
        QVERIFY(settings.ExportIcs(u"/home/u/家"_s).isEmpty());

        const TSettings again(Path());
        QCOMPARE(again.Era(), false);
        QCOMPARE(again.ExportIcs(u"/home/u/予定"_s), u"/home/u/予定.ics"_s);
        QVERIFY(!QSettings(Path(), QSettings::IniFormat).contains(u"exportIcs"_s));

        // A folder that has a file of its own keeps it; the key goes all the same.
        WriteFile(Path(), "[General]\nexportIcs=/shared.ics\n[folder-1]\npath=/home/u/家\nexportIcs=/家.ics\n");
        TSettings owned(Path());
        owned.AdoptSharedExport(u"/home/u/家"_s);
        QCOMPARE(owned.ExportIcs(u"/home/u/家"_s), u"/家.ics"_s);
        QVERIFY(!QSettings(Path(), QSettings::IniFormat).contains(u"exportIcs"_s));
    }

    // A file that gave the defaults takes the next choice, which is then read back.
    void aChoiceIsKeptOverABrokenFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("section never closed") << QByteArray("[General\nweekStart=sunday\n");
        QTest::newRow("binary junk") << QByteArray("\x00\xff[\x01=\x02\n\x80[", 9);
    }
    void aChoiceIsKeptOverABrokenFile()
    {
        QFETCH(QByteArray, content);
        WriteFile(Path(), content);
        TSettings settings(Path());
        QVERIFY(settings.SetWeekStart(Qt::Monday));
        const TSettings again(Path());
        QCOMPARE(again.WeekStart(), Qt::Monday);
        QCOMPARE(again.Era(), true);
    }

    // Keys this version does not know (a newer one's) stay in the file.
    void otherKeysStay()
    {
        WriteFile(Path(), "[General]\ncolour=red\n");
        TSettings settings(Path());
        QVERIFY(settings.SetEra(false));
        QCOMPARE(QSettings(Path(), QSettings::IniFormat).value(QStringLiteral("colour")).toString(),
                 QStringLiteral("red"));
    }

    // Judged by the permission bits: the tests may run as root, which reads anything. On Windows the folder
    // is in the user's profile, which its access list keeps to the user, and Qt's permission bits do not
    // show access lists.
    void fileAndFolderAreTheUsersAlone()
    {
        TSettings settings(Path());
        QVERIFY(settings.SetEra(false));
#ifdef Q_OS_UNIX
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QCOMPARE(QFile::permissions(Path()) & (owner | others), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QFile::permissions(QFileInfo(Path()).absolutePath()) & others, QFileDevice::Permissions());
#endif
    }

    // A folder where the file should be: the choice holds for the session, and the call says it was not kept.
    void aFileThatCannotBeWrittenIsReported()
    {
        QVERIFY(QDir().mkpath(Path()));
        TSettings settings(Path());
        QSignalSpy era(&settings, &TSettings::EraChanged);
        QVERIFY(!settings.SetEra(false));
        QCOMPARE(settings.Era(), false);
        QCOMPARE(era.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
