// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// One planner per plans folder: a later start in the same folder hands over to the running one and ends,
// leftovers of a killed planner do not stop a start, and different folders do not meet. Built once for each
// way planners meet (a D-Bus name, a local socket); the cases are the same, where they meet is not.

#include "ChildProcess.h"
#include "PrivateBus.h"
#include "SingleInstance.h"
#include "TrayIcon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#if PLANNER_SINGLE_INSTANCE_BUS
#include <QDBusConnectionInterface>
#else
#include <QLocalServer>
#include <QLockFile>
#endif

#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <future>
#include <memory>
#include <vector>

using TStart = TSingleInstance::TStart;

Q_DECLARE_METATYPE(TStart)

namespace {

// A later start runs in a thread of its own: it waits for the running planner's answer, and that planner
// answers from the event loop of this (the test's) thread.
// askFirst: as the program starts, asking, then building its window, then reading the answer.
TStart StartElsewhere(const QString &folder, const QString &place, int waitMs = 30000, bool askFirst = false)
{
    auto later = std::async(std::launch::async, [=] {
        TSingleInstance start(folder, place);
        if (askFirst)
            start.Ask();
        return start.Claim(waitMs);
    });
    const auto done = [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    if (!QTest::qWaitFor(done, 60000))
        qFatal("a later start did not finish within a minute");
    return later.get();
}

// Another start of this program that claims the folder, prints what it became and, when it serves the folder,
// answers until its standard input closes (see ClaimAndServe).
std::unique_ptr<QProcess> StartProcess(const QString &folder, const QString &place)
{
    auto process = std::make_unique<QProcess>();
    process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--claim"), folder, place});
    return process;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
#if PLANNER_SINGLE_INSTANCE_BUS
    void initTestCase()
    {
        bus_.emplace();
    }
    void cleanupTestCase()
    {
        bus_.reset();
    }
#endif

    void init()
    {
        QVERIFY(runtime_.emplace().isValid());
        QVERIFY(QDir(runtime_->path()).mkdir(QStringLiteral("plans")));
        plans_ = runtime_->filePath(QStringLiteral("plans"));
#if PLANNER_SINGLE_INSTANCE_BUS
        place_ = bus_->Address();
#else
        place_ = runtime_->path();
#endif
    }

    void secondStartHandsOver_data()
    {
        QTest::addColumn<QString>("sameFolder"); // how the later start names the first one's folder
        QTest::newRow("same path") << QString();
        QTest::newRow("trailing slash") << QStringLiteral("/");
        QTest::newRow("through . and ..") << QStringLiteral("/./../plans");
        QTest::newRow("through a link") << QStringLiteral("link");
    }

    void secondStartHandsOver()
    {
        QFETCH(QString, sameFolder);
        TSingleInstance first(plans_, place_);
        QCOMPARE(first.Claim(), TStart::First);
        int shown = 0;
        first.OnShowRequest([&] { ++shown; });

        QString later = plans_ + sameFolder;
        if (sameFolder == QLatin1String("link")) {
            later = runtime_->filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(plans_, later));
        }
        QCOMPARE(StartElsewhere(later, place_), TStart::HandedOver);
        QCOMPARE(shown, 1);
        QCOMPARE(StartElsewhere(later, place_), TStart::HandedOver);
        QCOMPARE(shown, 2);

        // Only the plans go into the plans folder, which a sync tool may copy to other machines.
        QCOMPARE(QDir(plans_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }

#if PLANNER_SINGLE_INSTANCE_BUS
    // The program asks for the folder before it builds its window and reads the answer after: a start that
    // asked first keeps the folder and answers later starts, which hand over whether they asked early or not.
    // (On a local socket, the question is put when the answer is read.)
    void askingBeforeTheWindowIsBuilt()
    {
        TSingleInstance first(plans_, place_);
        int shown = 0;
        first.OnShowRequest([&] { ++shown; });
        first.Ask();
        QCOMPARE(StartElsewhere(plans_, place_, 30000, true), TStart::HandedOver);
        QCOMPARE(StartElsewhere(plans_, place_), TStart::HandedOver);
        QCOMPARE(first.Claim(), TStart::First);
        QCOMPARE(shown, 2);
        QCOMPARE(StartElsewhere(plans_, place_, 30000, true), TStart::HandedOver);
        QCOMPARE(shown, 3);
    }
#endif

    // The handing over as the program wires it: the running planner's window comes back from where it was.
    void theWindowComesBack_data()
    {
        QTest::addColumn<QString>("was");
        QTest::newRow("open") << QStringLiteral("open");
        QTest::newRow("minimized") << QStringLiteral("minimized");
        QTest::newRow("hidden to the tray") << QStringLiteral("hidden");
    }

    void theWindowComesBack()
    {
        QFETCH(QString, was);
        QWidget form;
        TTrayIcon tray(&form);
        form.show();
        if (was == QLatin1String("minimized"))
            form.showMinimized();
        if (was == QLatin1String("hidden"))
            form.hide();
        TSingleInstance first(plans_, place_);
        QCOMPARE(first.Claim(), TStart::First);
        first.OnShowRequest([&] { tray.RestoreForm(); });

        QCOMPARE(StartElsewhere(plans_, place_), TStart::HandedOver);
        QVERIFY(form.isVisible());
        QVERIFY(!form.isMinimized());
    }

    void twoFoldersTwoWindows()
    {
        const QString other = runtime_->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkdir(other));
        TSingleInstance first(plans_, place_);
        TSingleInstance second(other, place_);
        QCOMPARE(first.Claim(), TStart::First);
        QCOMPARE(second.Claim(), TStart::First);
        int firstShown = 0, secondShown = 0;
        first.OnShowRequest([&] { ++firstShown; });
        second.OnShowRequest([&] { ++secondShown; });

        QCOMPARE(StartElsewhere(other, place_), TStart::HandedOver);
        QCOMPARE(firstShown, 0);
        QCOMPARE(secondShown, 1);
    }

    void startsAtTheSameMomentMakeOnePlanner()
    {
        // Separate processes let go together, as a double click on the menu entry would start them. Each
        // prints what it became; the one that serves keeps answering until its input closes.
        constexpr int starts = 8;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < starts; ++i)
            processes.push_back(StartProcess(plans_, place_));
        for (auto &process : processes)
            QVERIFY(process->waitForStarted(60000));
        const auto ended = [&] {
            return std::count_if(processes.begin(), processes.end(),
                                 [](auto &p) { return p->state() == QProcess::NotRunning; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended() == starts - 1, 60000);
        QStringList results;
        for (auto &process : processes) {
            process->closeWriteChannel();
            QVERIFY(process->state() == QProcess::NotRunning || process->waitForFinished(60000));
            results << QString::fromLatin1(process->readAllStandardOutput().trimmed());
        }
        QCOMPARE(results.count(QStringLiteral("first")), 1);
        QCOMPARE(results.count(QStringLiteral("handed over")), starts - 1);
    }

    // Killed while it served the folder, with no chance to give anything up.
    void aKilledPlannerDoesNotStopAStart()
    {
        const std::unique_ptr<QProcess> killed = StartProcess(plans_, place_);
        QVERIFY(killed->waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(killed->canReadLine(), 60000);
        QCOMPARE(killed->readLine().trimmed(), QByteArray("first"));
        killed->kill();
        QVERIFY(killed->waitForFinished(60000));

        NextPlannerServesTheFolder();
    }

#if !PLANNER_SINGLE_INSTANCE_BUS
    void leftoversOfAKilledPlannerDoNotStopAStart_data()
    {
        QTest::addColumn<bool>("socket"); // the socket file of a planner that was killed while it ran
        QTest::addColumn<bool>("lock");   // the lock of one killed while it was starting
        QTest::newRow("socket") << true << false;
        QTest::newRow("lock") << false << true;
        QTest::newRow("both") << true << true;
    }

    void leftoversOfAKilledPlannerDoNotStopAStart()
    {
        QFETCH(bool, socket);
        QFETCH(bool, lock);
        const QString path = TSingleInstance::SocketPath(plans_, runtime_->path());
        // A child that ends without cleaning up, as a killed process would.
        const int code = InChild("planner killed before cleaning up", [&] {
            QLocalServer server;
            QLockFile held(path + QStringLiteral(".lock"));
            if (socket && !server.listen(path))
                return 1;
            if (lock && !held.tryLock(0))
                return 2;
            _exit(0);
            return 0;
        });
        QCOMPARE(code, 0);
        QCOMPARE(QFile::exists(path), socket);
        QCOMPARE(QFile::exists(path + QStringLiteral(".lock")), lock);

        NextPlannerServesTheFolder();
    }

#endif

    void aPlannerThatQuitLeavesTheFolderFree()
    {
        {
            TSingleInstance first(plans_, place_);
            QCOMPARE(first.Claim(), TStart::First);
        }
#if PLANNER_SINGLE_INSTANCE_BUS
        {
            QDBusConnection look = QDBusConnection::connectToBus(place_, QStringLiteral("look"));
            QVERIFY(!look.interface()->isServiceRegistered(TSingleInstance::BusName(plans_)).value());
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("look"));
#endif
        TSingleInstance next(plans_, place_);
        QCOMPARE(next.Claim(), TStart::First);
#if !PLANNER_SINGLE_INSTANCE_BUS
        QCOMPARE(QDir(runtime_->path()).entryList(QDir::System | QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(TSingleInstance::SocketPath(plans_, runtime_->path())).fileName()});
#endif
    }

    void aPlannerThatDoesNotAnswerGetsNoSecondWindow()
    {
        // Serving the folder, but its event loop (this thread's) never runs while the later start waits: the
        // later start gives up waiting and still ends.
        TSingleInstance frozen(plans_, place_);
        QCOMPARE(frozen.Claim(), TStart::First);
        TSingleInstance later(plans_, place_);
        QCOMPARE(later.Claim(300), TStart::HandedOver);
    }

    void anUnusablePlaceStillStarts()
    {
#if PLANNER_SINGLE_INSTANCE_BUS
        const QString unusable = QStringLiteral("unix:path=") + runtime_->filePath(QStringLiteral("missing"));
#else
        const QString unusable = runtime_->filePath(QStringLiteral("missing"));
#endif
        TSingleInstance start(plans_, unusable);
        QCOMPARE(start.Claim(300), TStart::Alone);
    }

    // Whatever characters and length the folder's path has, its key makes a name the meeting place takes.
    void everyFolderGetsAUsableName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("Japanese") << QStringLiteral("予定 カレンダー");
        QTest::newRow("punctuation") << QStringLiteral("a.b-c (1) #2 $x");
        QTest::newRow("starts with a digit") << QStringLiteral("2026");
        QTest::newRow("long") << QString(80, u'長');
    }

    void everyFolderGetsAUsableName()
    {
        QFETCH(QString, folder);
        const QString path = runtime_->filePath(folder);
        QVERIFY(QDir().mkpath(path));
#if PLANNER_SINGLE_INSTANCE_BUS
        const QString name = TSingleInstance::BusName(path);
        static const QRegularExpression busName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$"));
        QVERIFY2(busName.match(name).hasMatch(), qPrintable(name));
        QVERIFY(name.size() <= 255);
#else
        QVERIFY(TSingleInstance::SocketPath(path, runtime_->path()).toUtf8().size() < 108);
#endif
        TSingleInstance first(path, place_);
        QCOMPARE(first.Claim(), TStart::First);
        QCOMPARE(StartElsewhere(path, place_), TStart::HandedOver);
        QVERIFY(TSingleInstance::FolderKey(path) != TSingleInstance::FolderKey(plans_));
    }

private:
    // What a killed planner left must not matter: a new one serves the folder, and a later start hands over.
    void NextPlannerServesTheFolder()
    {
        TSingleInstance next(plans_, place_);
        QCOMPARE(next.Claim(5000), TStart::First);
        int shown = 0;
        next.OnShowRequest([&] { ++shown; });
        QCOMPARE(StartElsewhere(plans_, place_), TStart::HandedOver);
        QCOMPARE(shown, 1);
    }

    std::optional<QTemporaryDir> runtime_; // the user's runtime folder, holding the plans folder too
    QString plans_;
    QString place_; // where the planners of a case meet
#if PLANNER_SINGLE_INSTANCE_BUS
    std::optional<TPrivateBus> bus_;
#endif
};

// One start of startsAtTheSameMomentMakeOnePlanner: claims the folder, prints what it became and, when it
// serves the folder, answers until its standard input closes.
static int ClaimAndServe(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    TSingleInstance start(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const TStart result = start.Claim();
    std::puts(result == TStart::First ? "first" : result == TStart::HandedOver ? "handed over" : "alone");
    std::fflush(stdout);
    if (result != TStart::First)
        return 0;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QSocketNotifier closed(input.handle(), QSocketNotifier::Read);
    QObject::connect(&closed, &QSocketNotifier::activated, [&] {
        if (input.read(1).isEmpty())
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--claim") == 0)
        return ClaimAndServe(argc, argv);
    QApplication application(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleinstance.moc"
