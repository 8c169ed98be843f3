// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The day's notice without a display: when it is due (the time, midnight, a change of the time, a clock that
// jumps as after a sleep), the once-a-day record, and what it says.
#include "Alarm.h"
#include "DailyNotice.h"
#include "NoticeRecord.h"
#include "NoticeText.h"
#include "NoticeTime.h"
#include "ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <ctime>
#endif

using notify::TDailyNotice;
using notify::TNoticeRecord;

namespace {

const QDate Day(2026, 5, 12); // a Tuesday
const QString Folder = QStringLiteral("/home/u/予定");

QDateTime At(QDate day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(day, QTime(hour, minute, second, ms));
}

// The planner's wall clock, moved by the test; the alarm waits on the machine's own clocks.
struct TClock {
    QDateTime now;
    TDailyNotice::TClock Function()
    {
        return [this] { return now; };
    }
};

// The alarm rings a little after the moment; what it is set to lies within this much of the wait asked.
constexpr qint64 SlackMs = 1500;

bool Near(qint64 remaining, qint64 expected)
{
    return remaining >= expected - SlackMs && remaining <= expected + SlackMs;
}

QString NearText(qint64 remaining, qint64 expected)
{
    return QStringLiteral("the alarm rings in %1 ms, not about %2 ms").arg(remaining).arg(expected);
}

} // namespace

class TestNotify : public QObject {
    Q_OBJECT

private:
    QTemporaryDir data_;
    QString Base() const { return data_.filePath(QStringLiteral("notices")); }
    TNoticeRecord Record() const { return TNoticeRecord(Folder, Base()); }

private slots:
    void init()
    {
        QVERIFY(data_.isValid());
        QDir(Base()).removeRecursively();
    }

    void nextNotice_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QTime>("at");
        QTest::addColumn<QDate>("done");
        QTest::addColumn<QDateTime>("next");
        const QTime eight(8, 0);
        const QDate yesterday = Day.addDays(-1), tomorrow = Day.addDays(1);
        QTest::newRow("before the time") << At(Day, 7, 0) << eight << yesterday << At(Day, 8, 0);
        QTest::newRow("at the time") << At(Day, 8, 0) << eight << yesterday << At(Day, 8, 0);
        QTest::newRow("missed today: at once") << At(Day, 9, 30) << eight << yesterday << At(Day, 9, 30);
        QTest::newRow("missed today, never told before") << At(Day, 23, 59) << eight << QDate() << At(Day, 23, 59);
        QTest::newRow("told today") << At(Day, 9, 30) << eight << Day << At(tomorrow, 8, 0);
        QTest::newRow("told today, clock set back before the time")
            << At(Day, 7, 0) << eight << Day << At(tomorrow, 8, 0);
        QTest::newRow("a record from the future is not believed")
            << At(Day, 9, 0) << eight << tomorrow << At(Day, 9, 0);
        QTest::newRow("midnight, before any day's start") << At(Day, 0, 0) << QTime(0, 0) << yesterday << At(Day, 0, 0);
        QTest::newRow("the last minute of the day, told")
            << At(Day, 23, 59, 30) << QTime(23, 59) << Day << At(tomorrow, 23, 59);
        QTest::newRow("no time: none") << At(Day, 9, 0) << QTime() << yesterday << QDateTime();
    }
    void nextNotice()
    {
        QFETCH(QDateTime, now);
        QFETCH(QTime, at);
        QFETCH(QDate, done);
        QTEST(notify::NextNotice(now, at, done), "next");
    }

#ifdef Q_OS_UNIX
    // Where the clocks skip the notice's time (Santiago went from 00:00 to 01:00 on 3 September 2023), the
    // notice still comes that day, once, at a moment that exists; a moment that never came would be waited
    // for in vain, or found passed again and again.
    void aTimeTheClocksSkipStillComes()
    {
        const QByteArray before = qgetenv("TZ");
        const auto restore = qScopeGuard([&before] {
            qputenv("TZ", before);
            tzset();
        });
        qputenv("TZ", "America/Santiago");
        tzset();
        const QDate day(2023, 9, 3);
        const QDateTime moment = notify::NoticeMoment(day, QTime(0, 30));
        QVERIFY(moment.isValid());
        QCOMPARE(moment.date(), day);
        QVERIFY(moment > day.startOfDay());
        const QDateTime evening(QDate(2023, 9, 2), QTime(23, 0));
        QCOMPARE(notify::NextNotice(evening, QTime(0, 30), QDate(2023, 9, 2)), moment);
        QVERIFY(evening.msecsTo(moment) > 0 && evening.msecsTo(moment) <= 3 * 3600 * 1000);
    }
#endif

    // A start: a notice missed today comes at once, and is recorded; one still to come is waited for.
    void startCatchesUpOnceADay_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QTime>("at");
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<QDate>("recorded");
        QTest::addColumn<QDate>("dueDay");  // invalid: none
        QTest::addColumn<qint64>("waitMs"); // until the next notice
        const qint64 hour = 3600 * 1000;
        QTest::newRow("before the time") << At(Day, 7, 0) << QTime(8, 0) << 0 << QDate() << QDate() << hour;
        QTest::newRow("missed") << At(Day, 9, 0) << QTime(8, 0) << 0 << Day.addDays(-1) << Day << 23 * hour;
        QTest::newRow("missed, tomorrow's plan")
            << At(Day, 22, 0) << QTime(21, 0) << 1 << QDate() << Day.addDays(1) << 23 * hour;
        QTest::newRow("told today already") << At(Day, 9, 0) << QTime(8, 0) << 0 << Day << QDate() << 23 * hour;
        QTest::newRow("missed yesterday: not brought today")
            << At(Day, 7, 30) << QTime(8, 0) << 0 << Day.addDays(-3) << QDate() << hour / 2;
        QTest::newRow("a record from the future")
            << At(Day, 9, 0) << QTime(8, 0) << 0 << Day.addDays(2) << Day << 23 * hour;
    }
    void startCatchesUpOnceADay()
    {
        QFETCH(QDateTime, now);
        QFETCH(QTime, at);
        QFETCH(int, daysAhead);
        QFETCH(QDate, recorded);
        QFETCH(QDate, dueDay);
        QFETCH(qint64, waitMs);
        if (recorded.isValid())
            QVERIFY(Record().SetDone(recorded));
        TClock clock{now};
        TDailyNotice notice(Record(), clock.Function());
        QSignalSpy due(&notice, &TDailyNotice::Due);
        notice.Set(at, daysAhead);
        QCOMPARE(due.size(), dueDay.isValid() ? 1 : 0);
        if (dueDay.isValid()) {
            QCOMPARE(due[0][0].toDate(), dueDay);
            QCOMPARE(Record().Done(), now.date());
        } else {
            QCOMPARE(Record().Done(), recorded);
        }
        QVERIFY2(Near(notice.RemainingMs(), waitMs), qPrintable(NearText(notice.RemainingMs(), waitMs)));

        // A second start the same day, later on, says nothing.
        clock.now = now.addSecs(600);
        TDailyNotice again(Record(), clock.Function());
        QSignalSpy dueAgain(&again, &TDailyNotice::Due);
        again.Set(at, daysAhead);
        QCOMPARE(dueAgain.size(), 0);
    }

    // The record is the user's, one per plans folder, never beside the plans; anything unreadable in it is no
    // day.
    void theRecordIsPerFolderInTheDataFolder()
    {
        const TNoticeRecord record(Folder, Base()), other(QStringLiteral("/home/u/仕事"), Base());
        QVERIFY(record.Path().startsWith(Base() + u'/'));
        QVERIFY(record.Path() != other.Path());
        QCOMPARE(TNoticeRecord(Folder + QStringLiteral("/./"), Base()).Path(), record.Path());
        QVERIFY(!record.Done().isValid());
        QVERIFY(TNoticeRecord(Folder, Base()).SetDone(Day));
        QCOMPARE(record.Done(), Day);
        QVERIFY(!other.Done().isValid());
#ifdef Q_OS_UNIX
        // It names the plans folder: the user's alone, whatever the umask gives other files.
        constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(record.Path()) & others, QFile::Permissions());
        QCOMPARE(QFile::permissions(Base()) & others, QFile::Permissions());
#endif
        for (const QByteArray &junk : {QByteArray(), QByteArray("yesterday\n"), QByteArray("\xff\xfe\x00", 3)}) {
            QFile file(record.Path());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(junk);
            file.close();
            QVERIFY2(!record.Done().isValid(), junk.constData());
        }
        QVERIFY(TNoticeRecord::DefaultBase().endsWith(QStringLiteral("/notices")));
        QVERIFY(!TNoticeRecord::DefaultBase().startsWith(QDir::currentPath() + u'/'));
    }

    // A record that cannot be written (a file where its folder should be): the notice still comes, and only
    // once in this run.
    void anUnwritableRecordStillTellsOnce()
    {
        QVERIFY(QDir().mkpath(data_.path()));
        QFile blocker(Base());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto removeBlocker = qScopeGuard([this] { QFile::remove(Base()); });
        TClock clock{At(Day, 9, 0)};
        TDailyNotice notice(Record(), clock.Function());
        QSignalSpy due(&notice, &TDailyNotice::Due);
        notice.Set(QTime(8, 0), 0);
        QCOMPARE(due.size(), 1);
        clock.now = At(Day, 10, 0);
        notice.Check();
        notice.Set(QTime(8, 30), 0);
        QCOMPARE(due.size(), 1);
    }

    // The alarm itself, on the machine's clocks: it rings once, after about the time set, and not when stopped.
    void theAlarmRingsOnce()
    {
        notify::TAlarm alarm;
        QSignalSpy rang(&alarm, &notify::TAlarm::Rang);
        QCOMPARE(alarm.RemainingMs(), -1);
        alarm.Start(300);
        const qint64 left = alarm.RemainingMs();
#ifdef Q_OS_LINUX
        QVERIFY2(left > 0 && left <= 300, qPrintable(QString::number(left)));
#else
        // A Qt timer under Windows tells its time left by the system's coarse ticks (0 to about a second here).
        QVERIFY2(left >= 0, qPrintable(QString::number(left)));
#endif
        QTRY_COMPARE_WITH_TIMEOUT(rang.size(), 1, 10000);
        QTest::qWait(400);
        QCOMPARE(rang.size(), 1);
        QCOMPARE(alarm.RemainingMs(), -1);
        alarm.Start(200);
        alarm.Stop();
        QCOMPARE(alarm.RemainingMs(), -1);
        QTest::qWait(400);
        QCOMPARE(rang.size(), 1);
    }

    // The alarm set at 23:59:59 rings after midnight, and the notice is the new day's: today's plan of the new
    // day, or its tomorrow's.
    void theAlarmCrossesMidnight_data()
    {
        QTest::addColumn<int>("daysAhead");
        QTest::newRow("today's plan") << 0;
        QTest::newRow("tomorrow's plan") << 1;
    }
    void theAlarmCrossesMidnight()
    {
        QFETCH(int, daysAhead);
        QVERIFY(Record().SetDone(Day)); // told at today's midnight
        TClock clock{At(Day, 23, 59, 59)};
        TDailyNotice notice(Record(), clock.Function());
        QSignalSpy due(&notice, &TDailyNotice::Due);
        notice.Set(QTime(0, 0), daysAhead);
        QVERIFY2(Near(notice.RemainingMs(), 1000), qPrintable(NearText(notice.RemainingMs(), 1000)));
        QCOMPARE(due.size(), 0);
        clock.now = At(Day.addDays(1), 0, 0, 0, 300);
        QTRY_COMPARE_WITH_TIMEOUT(due.size(), 1, 10000);
        QCOMPARE(due[0][0].toDate(), Day.addDays(1 + daysAhead));
        QCOMPARE(Record().Done(), Day.addDays(1));
        const qint64 day = 24LL * 3600 * 1000;
        QVERIFY2(Near(notice.RemainingMs(), day), qPrintable(NearText(notice.RemainingMs(), day)));
    }

    // A change of the time while the planner runs takes effect at once: the alarm moves, off stops it, and a
    // time already passed today comes at once, unless today's notice was told.
    void aChangeOfTheTimeWhileRunning()
    {
        const qint64 minute = 60 * 1000;
        TClock clock{At(Day, 7, 0)};
        TDailyNotice notice(Record(), clock.Function());
        QSignalSpy due(&notice, &TDailyNotice::Due);
        notice.Set(QTime(8, 0), 0);
        QVERIFY(Near(notice.RemainingMs(), 60 * minute));
        notice.Set(QTime(7, 30), 0);
        QVERIFY(Near(notice.RemainingMs(), 30 * minute));
        notice.Set(QTime(7, 30), 1);
        QVERIFY(Near(notice.RemainingMs(), 30 * minute));
        notice.Set(QTime(), 0);
        QCOMPARE(notice.RemainingMs(), -1);
        QCOMPARE(due.size(), 0);
        notice.Set(QTime(6, 0), 0);
        QCOMPARE(due.size(), 1);
        QCOMPARE(due[0][0].toDate(), Day);
        QVERIFY(Near(notice.RemainingMs(), 23 * 60 * minute));
        notice.Set(QTime(6, 30), 1);
        notice.Set(QTime(7, 10), 0);
        QCOMPARE(due.size(), 1);
        QVERIFY(Near(notice.RemainingMs(), 24 * 60 * minute + 10 * minute));
    }

    // The wall clock jumps as after a sleep (or a clock set by hand), which the alarm reports and Check
    // follows: a time passed on the same day comes at once, a whole day slept through brings nothing of it.
    void aClockThatJumpsForward_data()
    {
        QTest::addColumn<QDateTime>("woke");
        QTest::addColumn<QDate>("dueDay");
        QTest::addColumn<qint64>("waitMs");
        const qint64 hour = 3600 * 1000;
        QTest::newRow("slept through the time") << At(Day, 9, 30) << Day << qint64(22.5 * hour);
        QTest::newRow("woke before it") << At(Day, 7, 45) << QDate() << hour / 4;
        QTest::newRow("slept through the night") << At(Day.addDays(1), 7, 0) << QDate() << hour;
        QTest::newRow("slept a day and more") << At(Day.addDays(2), 9, 0) << Day.addDays(2) << 23 * hour;
    }
    void aClockThatJumpsForward()
    {
        QFETCH(QDateTime, woke);
        QFETCH(QDate, dueDay);
        QFETCH(qint64, waitMs);
        TClock clock{At(Day, 7, 0)};
        TDailyNotice notice(Record(), clock.Function());
        QSignalSpy due(&notice, &TDailyNotice::Due);
        notice.Set(QTime(8, 0), 0);
        QCOMPARE(due.size(), 0);
        clock.now = woke;
        notice.Check();
        QCOMPARE(due.size(), dueDay.isValid() ? 1 : 0);
        if (dueDay.isValid())
            QCOMPARE(due[0][0].toDate(), dueDay);
        QVERIFY2(Near(notice.RemainingMs(), waitMs), qPrintable(NearText(notice.RemainingMs(), waitMs)));
        // Looking again changes nothing.
        notice.Check();
        QCOMPARE(due.size(), dueDay.isValid() ? 1 : 0);
    }

    // An alarm that rings early (the clock was set back a little after it was set) waits for the rest.
    void anEarlyAlarmWaitsForTheTime()
    {
        TClock clock{At(Day, 7, 59, 59)};
        TDailyNotice notice(Record(), clock.Function());
        QSignalSpy due(&notice, &TDailyNotice::Due);
        notice.Set(QTime(8, 0), 0);
        clock.now = At(Day, 7, 59, 58);
        QTest::qWait(1500);
        QCOMPARE(due.size(), 0);
        QVERIFY(notice.RemainingMs() > 0);
        clock.now = At(Day, 8, 0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(due.size(), 1, 10000);
    }

    // What the notice says: the day as the tooltip writes it, and the first lines that say something.
    void noticeText_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("era");
        QTest::addColumn<QString>("summary"); // empty: no notice
        QTest::addColumn<QString>("body");
        const QString longLine = QString(100, u'予');
        QTest::newRow("a holiday") << QDate(2003, 4, 29) << QStringList{u"散歩"_qs} << true
                                   << u"平成15年4月29日 火曜日 みどりの日"_qs << u"散歩"_qs;
        QTest::newRow("a holiday, era years off") << QDate(2003, 4, 29) << QStringList{u"散歩"_qs} << false
                                                  << u"2003年4月29日 火曜日 みどりの日"_qs << u"散歩"_qs;
        QTest::newRow("平成's first day, 元年")
            << QDate(1989, 1, 8) << QStringList{u"新年会"_qs} << true << u"平成元年1月8日 日曜日"_qs << u"新年会"_qs;
        QTest::newRow("令和's first day, 元年 and a holiday")
            << QDate(2019, 5, 1) << QStringList{u"即位の日"_qs} << true << u"令和元年5月1日 水曜日 天皇の即位の日"_qs
            << u"即位の日"_qs;
        QTest::newRow("a long first line") << Day << QStringList{longLine, u"二行目"_qs} << true
                                           << u"令和8年5月12日 火曜日"_qs << QString(59, u'予') + u"…\n二行目"_qs;
        QTest::newRow("an empty first line")
            << Day << QStringList{QString(), u"\u3000 会議 "_qs} << true << u"令和8年5月12日 火曜日"_qs << u"会議"_qs;
        QTest::newRow("more lines than shown") << Day << QStringList{u"一"_qs, u"二"_qs, QString(), u"三"_qs, u"四"_qs}
                                               << true << u"令和8年5月12日 火曜日"_qs << u"一\n二\n三\n…"_qs;
        QTest::newRow("exactly the lines shown") << Day << QStringList{u"一"_qs, u"二"_qs, u"三"_qs, QString()} << true
                                                 << u"令和8年5月12日 火曜日"_qs << u"一\n二\n三"_qs;
        QTest::newRow("markup is the sender's business")
            << Day << QStringList{u"<b>A & B</b>"_qs} << true << u"令和8年5月12日 火曜日"_qs << u"<b>A & B</b>"_qs;
        QTest::newRow("blank lines alone: nothing to tell")
            << Day << QStringList{QString(), u"  "_qs, u"\t\u3000"_qs} << true << QString() << QString();
        QTest::newRow("no lines") << Day << QStringList() << true << QString() << QString();
    }
    void noticeText()
    {
        QFETCH(QDate, day);
        QFETCH(QStringList, lines);
        QFETCH(bool, era);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        const std::optional<notify::TNotice> notice = notify::NoticeOf(day, lines, era);
        QCOMPARE(notice.has_value(), !summary.isEmpty());
        if (!notice)
            return;
        QCOMPARE(notice->day, day);
        QCOMPARE(notice->summary, summary);
        QCOMPARE(notice->body, body);
    }

    // From the plan file as the window reads it; a day without a file gets none, and no file is made.
    void noticeFromThePlanFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<none>": no file
        QTest::addColumn<QString>("body");       // empty: no notice
        QTest::newRow("CP932, CR LF") << QByteArray("\x89\xEF\x8B\x63\r\n\x8E\x91\x97\xBF\r\n") << u"会議\n資料"_qs;
        QTest::newRow("UTF-8") << u"朝会\n昼食"_qs.toUtf8() << u"朝会\n昼食"_qs;
        QTest::newRow("an empty first line") << QByteArray("\r\n\r\nabc\r\n") << u"abc"_qs;
        QTest::newRow("one long line") << u"あ"_qs.repeated(200000).toUtf8() << QString(59, u'あ') + u'…';
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("blank lines") << QByteArray("\r\n \r\n") << QString();
        QTest::newRow("no file") << QByteArray("<none>") << QString();
    }
    void noticeFromThePlanFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, body);
        TScratchDir dir;
        if (content != "<none>")
            TScratchDir::Write(QStringLiteral("20260512.txt"), content);
        const QStringList before = dir.Entries();
        notify::TNoticeReader reader;
        QSignalSpy read(&reader, &notify::TNoticeReader::Finished);
        reader.Read(Day, true);
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 10000);
        const auto notice = read[0][0].value<std::optional<notify::TNotice>>();
        QCOMPARE(notice.has_value(), !body.isEmpty());
        if (notice) {
            QCOMPARE(notice->summary, u"令和8年5月12日 火曜日"_qs);
            QCOMPARE(notice->body, body);
        }
        QCOMPARE(dir.Entries(), before);
    }
};

QTEST_GUILESS_MAIN(TestNotify)
#include "tst_notify.moc"
