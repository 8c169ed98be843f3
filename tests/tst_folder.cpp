// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The plans folder and the date as the views see them: which watched days have a plan, what is today, and
// what they are told when either changes. No widgets: views are plain objects registering their days.

#include "HangingShare.h"
#include "PlanFiles.h"
#include "PlanFolder.h"
#include "ScratchDir.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include "HungFileSystem.h"
#endif

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

const QDate Apr4(2003, 4, 4);
constexpr int Timeout = 5000; // for what the folder's notifications bring, in ms

using TDays = QList<QDate>;

QTimer *Timer(TPlanFolder &folder, const char *name)
{
    return folder.findChild<QTimer *>(QString::fromLatin1(name));
}

// What another program does in the folder: "write NAME TEXT" in place, "remove NAME", "rename FROM TO".
void Do(const QString &step)
{
    const QStringList words = step.split(u' ');
    if (words[0] == "write")
        TScratchDir::Write(words[1], words.mid(2).join(u' ').toUtf8());
    else if (words[0] == "remove")
        QVERIFY(QFile::remove(words[1]));
    else if (words[0] == "rename")
        QVERIFY(std::rename(qPrintable(words[1]), qPrintable(words[2])) == 0);
    else
        QFAIL(qPrintable("unknown step " + step));
}

// Counts the probes, which may run on any thread, and the most that ever ran at once; an armed probe waits
// for the test's release (at most 5 s), as a look-up on a hung network share does.
struct TProbes {
    std::atomic<int> count{0};
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<bool> armed{false};
    QSemaphore release;

    TPlanFolder::TProbe Probe()
    {
        return [this](QDate day) {
            ++count;
            const int now = ++running;
            for (int most = mostAtOnce; now > most && !mostAtOnce.compare_exchange_weak(most, now);) {}
            // Not for ever: a test that froze waiting for the release would never fail.
            if (armed && !release.tryAcquire(1, 5000))
                armed = false;
            const bool has = PlanHasText(PlanFileName(day));
            --running;
            return has;
        };
    }
};

// A folder made where the system cannot notify of changes (no file descriptor left for its notifications when
// the folder is made): the minute's check and the window's activation alone see them.
std::unique_ptr<TPlanFolder> FolderWithoutNotices()
{
    std::unique_ptr<TPlanFolder> folder;
#ifdef Q_OS_LINUX
    rlimit limit{};
    RequireForFixture(::getrlimit(RLIMIT_NOFILE, &limit) == 0, "getrlimit");
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    RequireForFixture(lowestFree >= 0, "no descriptor");
    ::close(lowestFree);
    rlimit none = limit;
    none.rlim_cur = rlim_t(lowestFree);
    RequireForFixture(::setrlimit(RLIMIT_NOFILE, &none) == 0, "setrlimit");
    folder = std::make_unique<TPlanFolder>([] { return Apr4; });
    RequireForFixture(::setrlimit(RLIMIT_NOFILE, &limit) == 0, "setrlimit");
#endif
    return folder;
}

QString Marks(const TPlanFolder &folder, QDate first, int days)
{
    QString marks;
    for (int k = 0; k < days; ++k)
        marks += folder.HasPlan(first.addDays(k)) ? u'o' : u'.';
    return marks;
}

} // namespace

class TestFolder : public QObject {
    Q_OBJECT

private slots:
    // What another program does to the files is told for the watched days it changes, once settled.
    void changesAreTold_data()
    {
        QTest::addColumn<TDays>("before"); // days with a plan at the start
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<TDays>("told");
        QTest::addColumn<QString>("marks"); // 4 to 10 April

        QTest::newRow("a plan arrives as a sync tool writes it")
            << TDays{}
            << QStringList{"write .syncthing.20030405.txt.tmp p", "rename .syncthing.20030405.txt.tmp 20030405.txt"}
            << TDays{QDate(2003, 4, 5)} << ".o.....";
        QTest::newRow("a plan removed") << TDays{Apr4} << QStringList{"remove 20030404.txt"} << TDays{Apr4}
                                        << ".......";
        QTest::newRow("a plan emptied in place")
            << TDays{QDate(2003, 4, 10)} << QStringList{"write 20030410.txt"} << TDays{QDate(2003, 4, 10)} << ".......";
        QTest::newRow("two days in one burst")
            << TDays{Apr4} << QStringList{"rename 20030404.txt 20030407.txt", "write 20030409.txt x"}
            << TDays{Apr4, QDate(2003, 4, 7), QDate(2003, 4, 9)} << "...o.o.";
        QTest::newRow("a day nobody watches") << TDays{} << QStringList{"write 20030411.txt x"} << TDays{} << ".......";
    }
    void changesAreTold()
    {
        QFETCH(TDays, before);
        QFETCH(QStringList, steps);
        TScratchDir dir;
        for (const QDate day : before)
            TScratchDir::Write(QString::fromLatin1(PlanFileName(day)), "plan");
        TProbes probes;
        TPlanFolder folder([] { return Apr4; }, probes.Probe());
        QObject strip;
        folder.Watch(&strip, Apr4, Apr4.addDays(6));
        folder.Start();
        QSignalSpy told(&folder, &TPlanFolder::PlansChanged);
        QSignalSpy settled(Timer(folder, "settle"), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(folder.Quiet(), Timeout); // the start's own check, applied
        told.clear();
        settled.clear();
        probes.count = 0;

        for (const QString &step : steps)
            Do(step);
        QTRY_VERIFY_WITH_TIMEOUT(settled.count() >= 1, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(probes.count.load(), 7, Timeout); // one pass over the days, not one per change
        QTest::qWait(3 * Timer(folder, "settle")->interval());
        QCOMPARE(settled.count(), 1);
        TDays days;
        for (const QList<QVariant> &signal : std::as_const(told))
            days += signal.at(0).value<TDays>();
        QTEST(days, "told");
        QTEST(Marks(folder, Apr4, 7), "marks");
    }

    // A month page costs one probe per day when it is first shown, and nothing more until the page, the
    // folder or the date changes; days shared by several views are probed once.
    void aMonthIsProbedOncePerDay()
    {
        TScratchDir dir;
        for (const char *name : {"20030401.txt", "20030415.txt", "20030430.txt", "20030505.txt"})
            TScratchDir::Write(name, "plan");
        TScratchDir::Write("20030416.txt", ""); // an empty file is no plan
        TProbes probes;
        TPlanFolder folder([] { return Apr4; }, probes.Probe());
        QObject strip;
        QObject calendar;
        folder.Watch(&strip, Apr4, Apr4.addDays(6));
        QCOMPARE(probes.count.load(), 7);
        folder.Start(); // its first check, beside this thread, probes the strip's days once more
        QTRY_COMPARE_WITH_TIMEOUT(probes.count.load(), 14, Timeout);
        QTest::qWait(3 * Timer(folder, "settle")->interval());
        QCOMPARE(probes.count.load(), 14);
        probes.count = 0;

        const QDate page(2003, 3, 30); // April 2003's six weeks, from Sunday 30 March
        folder.Watch(&calendar, page, page.addDays(41));
        QCOMPARE(probes.count.load(), 42 - 7);
        QCOMPARE(Marks(folder, QDate(2003, 4, 1), 30), QStringLiteral("o.............o..............o"));
        QVERIFY(folder.HasPlan(QDate(2003, 5, 5)));
        QVERIFY(!folder.HasPlan(QDate(2003, 6, 1))); // not watched

        folder.Watch(&calendar, page, page.addDays(41)); // the same page asked again
        QTest::qWait(3 * Timer(folder, "settle")->interval());
        QCOMPARE(probes.count.load(), 35);

        const QDate may(2003, 4, 27);
        folder.Watch(&calendar, may, may.addDays(41)); // the next page: only its new days
        QTest::qWait(3 * Timer(folder, "settle")->interval());
        QCOMPARE(probes.count.load(), 35 + 28); // 27 April to 10 May were on both pages

        probes.count = 0;
        folder.CheckNow(); // a change in the folder: each watched day once
        QCOMPARE(probes.count.load(), 7 + 42);
    }

    // At midnight the date moves without anything pressed, through one timer set to the next midnight.
    void theDateMovesAtMidnight()
    {
        TScratchDir dir;
        TScratchDir::Write("20030411.txt", "eleven");
        QDate today = Apr4;
        TProbes probes;
        TPlanFolder folder([&today] { return today; }, probes.Probe());
        QObject strip;
        connect(&folder, &TPlanFolder::TodayChanged, &strip,
                [&](QDate day) { folder.Watch(&strip, day, day.addDays(6)); });
        folder.Watch(&strip, Apr4, Apr4.addDays(6));
        QSignalSpy moved(&folder, &TPlanFolder::TodayChanged);
        QSignalSpy told(&folder, &TPlanFolder::PlansChanged);
        folder.Start();
        QTimer *midnight = Timer(folder, "midnight");
        QVERIFY(midnight->isActive());
        QVERIFY(midnight->isSingleShot());
        // Due at the coming midnight of the wall clock, give or take the moments around it: a timer a day
        // late would leave yesterday on the strip for a whole day.
        const auto dueAtMidnight = [midnight] {
            const qint64 untilMidnight =
                QDateTime::currentDateTime().msecsTo(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
            return qAbs(midnight->remainingTime() - untilMidnight) < 2000;
        };
        QVERIFY2(dueAtMidnight(), qPrintable(QString::number(midnight->remainingTime()) + " ms left"));
        QCOMPARE(Timer(folder, "recheck")->interval(), 60 * 1000); // the only other timer running while idle
        QVERIFY(!Timer(folder, "settle")->isActive()
                || QTest::qWaitFor([&] { return !Timer(folder, "settle")->isActive(); }));

        folder.FollowTheDate(); // the clock has not moved
        QCOMPARE(moved.count(), 0);

        today = QDate(2003, 4, 5);
        midnight->start(1);
        QTRY_COMPARE_WITH_TIMEOUT(moved.count(), 1, Timeout);
        QCOMPARE(folder.Today(), today);
        QCOMPARE(moved.at(0).at(0).toDate(), today);
        // The new day is probed off this thread, and told when found.
        QTRY_VERIFY_WITH_TIMEOUT(folder.HasPlan(QDate(2003, 4, 11)), Timeout);
        QCOMPARE(told.last().at(0).value<TDays>(), TDays{QDate(2003, 4, 11)});
        QVERIFY(midnight->isActive());
        QVERIFY2(dueAtMidnight(), qPrintable(QString::number(midnight->remainingTime()) + " ms left")); // the next
    }

    // The date moves at the next day's first moment, also where that day's midnight does not exist: a timer
    // set to no time at all fires at once, all day long.
    void theNextDayStartsAtItsFirstMoment_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now"); // local time in the zone
        QTest::addColumn<qint64>("minutes");

        QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo") << QDateTime(QDate(2023, 9, 2), QTime(23, 30)) << 30LL;
        QTest::newRow("Santiago: 00:00 to 01:00 on 3 September 2023")
            << QByteArray("America/Santiago") << QDateTime(QDate(2023, 9, 2), QTime(23, 30)) << 30LL;
        QTest::newRow("Santiago, at noon the day before")
            << QByteArray("America/Santiago") << QDateTime(QDate(2023, 9, 2), QTime(12, 0)) << 12 * 60LL;
        QTest::newRow("Beirut: 00:00 to 01:00 on 26 March 2023")
            << QByteArray("Asia/Beirut") << QDateTime(QDate(2023, 3, 25), QTime(22, 0)) << 2 * 60LL;
        QTest::newRow("Santiago: 00:00 back to 23:00 on 2 April 2023")
            << QByteArray("America/Santiago") << QDateTime(QDate(2023, 4, 1), QTime(22, 0)) << 3 * 60LL;
    }
    void theNextDayStartsAtItsFirstMoment()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        const QByteArray before = qgetenv("TZ");
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", before);
            tzset();
        });
        qputenv("TZ", zone);
        tzset();
        const QDateTime local(now.date(), now.time()); // read in the zone just set
        QTEST(MsecsToNextDay(local) / 60000, "minutes");
    }

    // A folder removed and made again at its path (a restore, a sync tool): while it is gone no day has a
    // plan and commands are told it cannot be reached; once it exists again the process is in it again.
    void aFolderMadeAgainIsFollowed()
    {
        TScratchDir dir;
        QVERIFY(QDir().mkdir("plans"));
        QVERIFY(QDir::setCurrent("plans"));
        const QString path = QDir::currentPath();
        TScratchDir::Write("20030404.txt", "four");
        TPlanFolder folder([] { return Apr4; });
        QObject strip;
        folder.Watch(&strip, Apr4, Apr4.addDays(6));
        folder.Start();
        QCOMPARE(folder.Path(), path);
        QVERIFY(folder.HasPlan(Apr4));
        QTRY_VERIFY_WITH_TIMEOUT(folder.Quiet(), Timeout);

        QVERIFY(QDir(path).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(!folder.HasPlan(Apr4), Timeout);
        QVERIFY(!folder.Reenter());

        QVERIFY(QDir().mkpath(path));
        TScratchDir::Write(path + "/20030405.txt", "five");
        QTRY_VERIFY_WITH_TIMEOUT(folder.HasPlan(QDate(2003, 4, 5)), Timeout);
        QVERIFY(folder.Reenter());
        QCOMPARE(TScratchDir::Read("20030405.txt"), QByteArray("five")); // the process is in the new folder
        Do("write 20030406.txt six");                                    // and its changes are watched
        QTRY_VERIFY_WITH_TIMEOUT(folder.HasPlan(QDate(2003, 4, 6)), Timeout);
    }

    // The planner works at the path it was started in. A desktop removes a folder by moving it to the trash,
    // and a restore renames the old one away first; the process's working directory moves with the old
    // folder. Once another folder stands at the path, that one is entered: within the settle time where the
    // folder notifies, at the window's activation or the minute's check where it does not.
    void aFolderPutAsideAndMadeAgainIsFollowed_data()
    {
        QTest::addColumn<QString>("aside"); // where the old folder goes, in the scratch folder
        QTest::addColumn<bool>("notified");
        QTest::addColumn<QString>("seenBy"); // notice, activation or minute

        QTest::newRow("moved to the trash") << "trash/files/plans" << true << "notice";
        QTest::newRow("renamed away") << "plans.old" << true << "notice";
        QTest::newRow("moved to the trash, no notices, window activated")
            << "trash/files/plans" << false << "activation";
        QTest::newRow("moved to the trash, no notices, minute's check") << "trash/files/plans" << false << "minute";
    }
    void aFolderPutAsideAndMadeAgainIsFollowed()
    {
        QFETCH(QString, aside);
        QFETCH(bool, notified);
        QFETCH(QString, seenBy);
        TScratchDir dir;
        QVERIFY(QDir().mkpath("plans") && QDir().mkpath("trash/files"));
        QVERIFY(QDir::setCurrent("plans"));
        const QString path = QDir::currentPath();
        TScratchDir::Write("20030404.txt", "four");
        std::unique_ptr<TPlanFolder> folder =
            notified ? std::make_unique<TPlanFolder>([] { return Apr4; }) : FolderWithoutNotices();
        QVERIFY(folder);
        QObject strip;
        folder->Watch(&strip, Apr4, Apr4.addDays(6));
        folder->Start();
        QTRY_COMPARE_WITH_TIMEOUT(folder->Notified(), notified, Timeout);
        QTest::qWait(3 * Timer(*folder, "settle")->interval());

        QVERIFY(std::rename(qPrintable(path), qPrintable(dir.Path() + u'/' + aside)) == 0);
        QTest::qWait(3 * Timer(*folder, "settle")->interval()); // a sync tool or a script makes it again later
        QVERIFY(QDir().mkpath(path));
        TScratchDir::Write(path + "/20030405.txt", "five");
        if (seenBy == "activation")
            folder->Recheck();
        else if (seenBy == "minute")
            Timer(*folder, "recheck")->start(10);
        QTRY_COMPARE_WITH_TIMEOUT(Marks(*folder, Apr4, 7), QStringLiteral(".o....."), 2000);
        QVERIFY(folder->Reenter());
        // A command's plan file is the new folder's: a Save would not go into the trash.
        QCOMPARE(QDir::currentPath(), path);
        QCOMPARE(TScratchDir::Read("20030405.txt"), QByteArray("five"));
        TScratchDir::Write("20030406.txt", "six");
        QCOMPARE(TScratchDir::Read(path + "/20030406.txt"), QByteArray("six"));
        if (notified) { // the new folder's changes are watched
            QTRY_VERIFY_WITH_TIMEOUT(folder->HasPlan(QDate(2003, 4, 6)), 2000);
        }
        Timer(*folder, "recheck")->start(60 * 1000);
    }

    // A folder renamed with nothing made at its path is followed: its plans are where they were.
    void aFolderRenamedAloneIsFollowed()
    {
        TScratchDir dir;
        QVERIFY(QDir().mkdir("plans"));
        QVERIFY(QDir::setCurrent("plans"));
        const QString path = QDir::currentPath();
        TScratchDir::Write("20030404.txt", "four");
        TPlanFolder folder([] { return Apr4; });
        QObject strip;
        folder.Watch(&strip, Apr4, Apr4.addDays(6));
        folder.Start();
        QTest::qWait(3 * Timer(folder, "settle")->interval());
        QVERIFY(std::rename(qPrintable(path), qPrintable(dir.Path() + "/renamed")) == 0);
        folder.Recheck();
        QTest::qWait(3 * Timer(folder, "settle")->interval());
        QTRY_VERIFY_WITH_TIMEOUT(folder.Quiet(), Timeout);
        QVERIFY(folder.Reenter());
        QVERIFY(folder.HasPlan(Apr4));
        Do("write 20030405.txt five"); // the renamed folder is still watched
        QTRY_VERIFY_WITH_TIMEOUT(folder.HasPlan(QDate(2003, 4, 5)), Timeout);
    }

    // A conflict copy that arrives on a network share, which tells nothing of other machines' files, is named
    // after the window's activation or the minute's check.
    void aConflictCopyOnAShareIsNamed_data()
    {
        QTest::addColumn<QString>("seenBy");
        QTest::newRow("window activated") << "activation";
        QTest::newRow("minute's check") << "minute";
    }
    void aConflictCopyOnAShareIsNamed()
    {
        QFETCH(QString, seenBy);
        TScratchDir dir;
        THangingShare share;
        if (!share.Mounted())
            QSKIP("no /dev/fuse for the share");
        TScratchDir::Write(share.Source() + "/20030404.txt", "four");
        QVERIFY(QDir::setCurrent(share.Share()));
        TPlanFolder folder([] { return Apr4; });
        QObject strip;
        folder.Watch(&strip, Apr4, Apr4.addDays(6));
        folder.Start();
        QTRY_VERIFY_WITH_TIMEOUT(folder.Quiet(), Timeout);
        QVERIFY(folder.Notified());
        QCOMPARE(folder.ConflictCopies("20030404.txt"), QStringList{});

        const QString copy = "20030404.sync-conflict-20030404-121212-ZZZZZZZ.txt";
        TScratchDir::Write(share.Source() + u'/' + copy, "other");
        QTest::qWait(3 * Timer(folder, "settle")->interval());
        QCOMPARE(folder.ConflictCopies("20030404.txt"), QStringList{}); // the share told nothing
        if (seenBy == "activation")
            folder.Recheck();
        else
            Timer(folder, "recheck")->start(10);
        QTRY_COMPARE_WITH_TIMEOUT(folder.ConflictCopies("20030404.txt"), QStringList{copy}, Timeout);
        Timer(folder, "recheck")->start(60 * 1000);
    }

    // Automatic checks run off the UI thread, one at a time: a folder whose look-ups hang leaves the event
    // loop free, and a check asked for meanwhile runs once the hung one has ended.
    void aHungLookUpFreezesNothing()
    {
        TScratchDir dir;
        TProbes probes;
        TPlanFolder folder([] { return Apr4; }, probes.Probe());
        QObject strip;
        folder.Watch(&strip, Apr4, Apr4.addDays(6));
        folder.Start();
        QTRY_VERIFY_WITH_TIMEOUT(folder.Quiet(), Timeout);
        QSignalSpy told(&folder, &TPlanFolder::PlansChanged);

        probes.armed = true;
        Do("write 20030405.txt p");
        QTRY_COMPARE_WITH_TIMEOUT(probes.running.load(), 1, Timeout);
        bool loopRan = false;
        QTimer::singleShot(0, &folder, [&loopRan] { loopRan = true; });
        QTRY_VERIFY_WITH_TIMEOUT(loopRan, 1000);
        QCOMPARE(folder.Today(), Apr4);

        Do("write 20030406.txt q");
        folder.Recheck();
        Timer(folder, "recheck")->start(1);
        QTest::qWait(500);
        QCOMPARE(probes.mostAtOnce.load(), 1);
        Timer(folder, "recheck")->start(60 * 1000);

        probes.armed = false;
        probes.release.release(100);
        QTRY_COMPARE_WITH_TIMEOUT(Marks(folder, Apr4, 7), QStringLiteral(".oo...."), Timeout);
        QCOMPARE(probes.mostAtOnce.load(), 1);
    }

    // The same with a real folder whose look-ups hang (a small file system that waits in every look-up
    // while told to, as a network share whose server went away): the idle planner's event loop runs on.
    void aHungShareFreezesNothing()
    {
        TScratchDir dir;
        if (!QFileInfo::exists("/dev/fuse"))
            QSKIP("no /dev/fuse for the hanging file system");
        QVERIFY(QDir().mkdir("source") && QDir().mkdir("share"));
        TScratchDir::Write("source/20030405.txt", "five");
        const QString scratch = QDir::currentPath();
        QProcess fs;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HANGING_FS_SOURCE", scratch + "/source");
        environment.insert("HANGING_FS_SECONDS", "5");
        fs.setProcessEnvironment(environment);
        fs.setProcessChannelMode(QProcess::ForwardedChannels);
        fs.start(HANGING_FS, {scratch + "/share", "-f", "-s", "-o", "attr_timeout=0,entry_timeout=0"});
        QVERIFY2(fs.waitForStarted(5000), qPrintable(fs.errorString()));
        const auto unmount = qScopeGuard([&] {
            QFile::remove(scratch + "/hang");
            QDir::setCurrent(scratch);
            QProcess::execute("fusermount3", {"-u", scratch + "/share"});
            if (!fs.waitForFinished(5000))
                fs.kill();
            fs.waitForFinished(5000);
        });
        QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(scratch + "/share/20030405.txt"); }, Timeout),
                 "the hanging file system was not mounted");
        QVERIFY(QDir::setCurrent(scratch + "/share"));

        auto folder = std::make_unique<TPlanFolder>([] { return Apr4; });
        QObject strip;
        folder->Watch(&strip, Apr4, Apr4.addDays(6));
        folder->Start();
        QCOMPARE(Marks(*folder, Apr4, 7), QStringLiteral(".o....."));
        QTest::qWait(3 * Timer(*folder, "settle")->interval());

        QElapsedTimer meanwhile;
        meanwhile.start();
        TScratchDir::Write(scratch + "/hang", "");
        folder->Recheck(); // as the window's activation does
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(scratch + "/hanging"); }, Timeout));
        // Hung now. What the window does meanwhile answers at once.
        bool loopRan = false;
        QTimer::singleShot(0, folder.get(), [&loopRan] { loopRan = true; });
        Timer(*folder, "recheck")->start(10);
        for (int k = 0; k < 20; ++k) {
            QTest::qWait(20);
            folder->Recheck();
            folder->Watch(&strip, Apr4, Apr4.addDays(6));
            QVERIFY(folder->HasPlan(QDate(2003, 4, 5)));
        }
        QVERIFY(loopRan);
        QVERIFY2(meanwhile.elapsed() < 2000, qPrintable(QString::number(meanwhile.elapsed()) + " ms"));
        QVERIFY2(QFileInfo::exists(scratch + "/hang"), "the file system gave up waiting: something waited for it");
        Timer(*folder, "recheck")->start(60 * 1000);

        TScratchDir::Write(scratch + "/source/20030406.txt", "six");
        QFile::remove(scratch + "/hang");
        QTRY_COMPARE_WITH_TIMEOUT(Marks(*folder, Apr4, 7), QStringLiteral(".oo...."), Timeout);
        folder.reset();
    }

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    // The same where FUSE is missing: every file system call of this process in the folder hangs, on whichever
    // thread makes it, so that a look-up the window makes on its own thread shows as a stall.
    void aHungFolderFreezesNothing()
    {
        TScratchDir dir;
        TScratchDir::Write("20030405.txt", "five");
        const QString scratch = QDir::currentPath();
        auto folder = std::make_unique<TPlanFolder>([] { return Apr4; });
        QObject strip;
        folder->Watch(&strip, Apr4, Apr4.addDays(6));
        folder->Start();
        QCOMPARE(Marks(*folder, Apr4, 7), QStringLiteral(".o....."));
        QTest::qWait(3 * Timer(*folder, "settle")->interval());

        QElapsedTimer meanwhile;
        meanwhile.start();
        hung::Hang(scratch);
        const auto release = qScopeGuard([] { hung::Release(); }); // before the folder's end waits for its check
        folder->Recheck();                                         // as the window's activation does
        QVERIFY(QTest::qWaitFor([] { return hung::Hung() > 0; }, Timeout));
        // Hung now. What the window does meanwhile answers at once.
        bool loopRan = false;
        QTimer::singleShot(0, folder.get(), [&loopRan] { loopRan = true; });
        Timer(*folder, "recheck")->start(10);
        for (int k = 0; k < 20; ++k) {
            QTest::qWait(20);
            folder->Recheck();
            folder->Watch(&strip, Apr4, Apr4.addDays(6));
            QVERIFY(folder->HasPlan(QDate(2003, 4, 5)));
        }
        QVERIFY(loopRan);
        QVERIFY2(meanwhile.elapsed() < 2000, qPrintable(QString::number(meanwhile.elapsed()) + " ms"));
        QCOMPARE(hung::TimedOut(), 0);
        Timer(*folder, "recheck")->start(60 * 1000);

        hung::Release();
        TScratchDir::Write("20030406.txt", "six");
        QTRY_COMPARE_WITH_TIMEOUT(Marks(*folder, Apr4, 7), QStringLiteral(".oo...."), Timeout);
        QCOMPARE(hung::TimedOut(), 0);
        folder.reset();
    }
#endif

    // Where the system cannot notify (here: no file descriptor left for it when the folder is first asked),
    // Qt would read the whole folder every second: the folder is not watched then, and the minute's check
    // sees the changes instead.
    void aPollingWatcherIsDropped()
    {
        TScratchDir dir;
        std::unique_ptr<TPlanFolder> folder;
#ifdef Q_OS_LINUX
        rlimit limit{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        rlimit none = limit;
        none.rlim_cur = rlim_t(lowestFree);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
        folder = std::make_unique<TPlanFolder>([] { return Apr4; });
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
#else
        QSKIP("the system's notifications are made unavailable only on Linux");
#endif
        QObject strip;
        folder->Watch(&strip, Apr4, Apr4.addDays(6));
        folder->Start();
        auto *watcher = folder->findChild<QFileSystemWatcher *>();
        QVERIFY(watcher);
        QTRY_VERIFY_WITH_TIMEOUT(!folder->Notified(), Timeout);
        QCOMPARE(watcher->directories() + watcher->files(), QStringList{});

        Do("write 20030407.txt p");
        Timer(*folder, "recheck")->start(10);
        QTRY_VERIFY_WITH_TIMEOUT(folder->HasPlan(QDate(2003, 4, 7)), Timeout);
        QVERIFY(watcher->directories().isEmpty());
    }

    // A sync tool's conflict copies are named from a listing kept while the folder is unchanged; one that
    // arrives later is named after the folder told of it.
    void conflictCopies_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("copies"); // of 20030404.txt

        QTest::newRow("none") << QStringList{"20030404.txt", "20030405.sync-conflict-20030405-101010-ABCDEFG.txt"}
                              << QStringList{};
        QTest::newRow("the three tools' forms, sorted")
            << QStringList{"20030404.txt", "20030404 (conflicted copy 2003-04-04 101010).txt",
                           "20030404.sync-conflict-20030404-101010-ABCDEFG.txt",
                           "20030404 (Hana's conflicted copy 2003-04-04).txt", "20030404.conflict.txt"}
            << QStringList{"20030404 (Hana's conflicted copy 2003-04-04).txt",
                           "20030404 (conflicted copy 2003-04-04 101010).txt",
                           "20030404.sync-conflict-20030404-101010-ABCDEFG.txt"};
    }
    void conflictCopies()
    {
        QFETCH(QStringList, files);
        TScratchDir dir;
        TPlanFolder folder([] { return Apr4; });
        QObject strip;
        folder.Watch(&strip, Apr4, Apr4.addDays(6));
        QCOMPARE(folder.ConflictCopies("20030404.txt"), QStringList{}); // before the start: read each time
        for (const QString &name : files)
            TScratchDir::Write(name, "x");
        QTEST(folder.ConflictCopies("20030404.txt"), "copies");

        folder.Start();
        QTRY_VERIFY_WITH_TIMEOUT(folder.Quiet(), Timeout);
        QTEST(folder.ConflictCopies("20030404.txt"), "copies");
        const QString late = "20030404.sync-conflict-20030404-121212-ZZZZZZZ.txt";
        TScratchDir::Write(late, "y");
        QTRY_VERIFY_WITH_TIMEOUT(folder.ConflictCopies("20030404.txt").contains(late), Timeout);
    }
};

QTEST_GUILESS_MAIN(TestFolder)
#include "tst_folder.moc"
