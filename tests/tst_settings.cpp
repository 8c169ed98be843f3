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

using settings::TSettings;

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

    void fileGivesSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("era");
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<QString>("exportIcs");
        QTest::newRow("empty") << QByteArray() << true << int(Qt::Sunday) << "";
        QTest::newRow("all set") << QByteArray("[General]\nera=false\nweekStart=monday\nexportIcs=/home/u/予定.ics\n")
                                 << false << int(Qt::Monday) << "/home/u/予定.ics";
        QTest::newRow("no section, CR LF, capitals")
            << QByteArray("era=False\r\nweekStart=Monday\r\n") << false << int(Qt::Monday) << "";
        QTest::newRow("the defaults written out")
            << QByteArray("era=true\nweekStart=sunday\n") << true << int(Qt::Sunday) << "";
        QTest::newRow("values we never write")
            << QByteArray("era=maybe\nweekStart=tuesday\n") << true << int(Qt::Sunday) << "";
        QTest::newRow("numbers for values") << QByteArray("era=0\nweekStart=1\n") << true << int(Qt::Sunday) << "";
        QTest::newRow("lines that are no INI")
            << QByteArray("era\n[General\n=monday\nweekStart\n") << true << int(Qt::Sunday) << "";
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[\x01=\x02\n\x80\x81", 10) << true << int(Qt::Sunday)
                                     << "";
        QTest::newRow("another section") << QByteArray("[other]\nera=false\n") << true << int(Qt::Sunday) << "";
        QTest::newRow("unknown keys beside good ones")
            << QByteArray("colour=red\nweekStart=monday\n") << true << int(Qt::Monday) << "";
    }
    void fileGivesSettings()
    {
        QFETCH(QByteArray, content);
        WriteFile(Path(), content);
        const TSettings settings(Path());
        QTEST(settings.Era(), "era");
        QTEST(int(settings.WeekStart()), "weekStart");
        QTEST(settings.ExportIcs(), "exportIcs");
        QCOMPARE(ReadFile(Path()), content); // reading never rewrites it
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
            QVERIFY(settings.ExportIcs().isEmpty());
            QCOMPARE(QFileInfo(Path()).isDir(), folderInTheWay);
        }
    }

    void choicesAreKeptAndToldOnce()
    {
        TSettings settings(Path());
        QSignalSpy era(&settings, &TSettings::EraChanged);
        QSignalSpy weekStart(&settings, &TSettings::WeekStartChanged);
        QSignalSpy exportIcs(&settings, &TSettings::ExportIcsChanged);
        QVERIFY(settings.SetEra(false));
        QVERIFY(settings.SetEra(false));
        QVERIFY(settings.SetWeekStart(Qt::Monday));
        QVERIFY(settings.SetWeekStart(Qt::Monday));
        QVERIFY(settings.SetExportIcs(QStringLiteral("/tmp/予定 一覧.ics")));
        QCOMPARE(era.size(), 1);
        QCOMPARE(era[0][0].toBool(), false);
        QCOMPARE(weekStart.size(), 1);
        QCOMPARE(weekStart[0][0].value<Qt::DayOfWeek>(), Qt::Monday);
        QCOMPARE(exportIcs.size(), 1);

        const TSettings again(Path());
        QCOMPARE(again.Era(), false);
        QCOMPARE(again.WeekStart(), Qt::Monday);
        QCOMPARE(again.ExportIcs(), QStringLiteral("/tmp/予定 一覧.ics"));

        // Back to the defaults, and a day that is neither choice is Sunday.
        QVERIFY(settings.SetEra(true));
        QVERIFY(settings.SetWeekStart(Qt::Wednesday));
        QVERIFY(settings.SetExportIcs({}));
        const TSettings defaults(Path());
        QCOMPARE(defaults.Era(), true);
        QCOMPARE(defaults.WeekStart(), Qt::Sunday);
        QVERIFY(defaults.ExportIcs().isEmpty());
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
