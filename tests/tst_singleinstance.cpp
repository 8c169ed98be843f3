// One planner per plans folder: a later start in the same folder hands over to the running one and ends,
// leftovers of a killed planner do not stop a start, and different folders do not meet.

#include "ChildProcess.h"
#include "SingleInstance.h"
#include "TrayIcon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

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
TStart StartElsewhere(const QString &folder, const QString &runtime, int waitMs = 30000)
{
    auto later = std::async(std::launch::async, [=] { return TSingleInstance(folder, runtime).Claim(waitMs); });
    const auto done = [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    if (!QTest::qWaitFor(done, 60000))
        qFatal("a later start did not finish within a minute");
    return later.get();
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(runtime_.emplace().isValid());
        QVERIFY(QDir(runtime_->path()).mkdir(QStringLiteral("plans")));
        plans_ = runtime_->filePath(QStringLiteral("plans"));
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
        TSingleInstance first(plans_, runtime_->path());
        QCOMPARE(first.Claim(), TStart::First);
        int shown = 0;
        first.OnShowRequest([&] { ++shown; });

        QString later = plans_ + sameFolder;
        if (sameFolder == QLatin1String("link")) {
            later = runtime_->filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(plans_, later));
        }
        QCOMPARE(StartElsewhere(later, runtime_->path()), TStart::HandedOver);
        QCOMPARE(shown, 1);
        QCOMPARE(StartElsewhere(later, runtime_->path()), TStart::HandedOver);
        QCOMPARE(shown, 2);

        // Only the plans go into the plans folder, which a sync tool may copy to other machines.
        QCOMPARE(QDir(plans_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }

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
        TSingleInstance first(plans_, runtime_->path());
        QCOMPARE(first.Claim(), TStart::First);
        first.OnShowRequest([&] { tray.RestoreForm(); });

        QCOMPARE(StartElsewhere(plans_, runtime_->path()), TStart::HandedOver);
        QVERIFY(form.isVisible());
        QVERIFY(!form.isMinimized());
    }

    void twoFoldersTwoWindows()
    {
        const QString other = runtime_->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkdir(other));
        TSingleInstance first(plans_, runtime_->path());
        TSingleInstance second(other, runtime_->path());
        QCOMPARE(first.Claim(), TStart::First);
        QCOMPARE(second.Claim(), TStart::First);
        int firstShown = 0, secondShown = 0;
        first.OnShowRequest([&] { ++firstShown; });
        second.OnShowRequest([&] { ++secondShown; });

        QCOMPARE(StartElsewhere(other, runtime_->path()), TStart::HandedOver);
        QCOMPARE(firstShown, 0);
        QCOMPARE(secondShown, 1);
    }

    void startsAtTheSameMomentMakeOnePlanner()
    {
        // Separate processes let go together, as a double click on the menu entry would start them. Each
        // prints what it became; the one that serves keeps answering until its input closes.
        constexpr int starts = 8;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < starts; ++i) {
            auto &process = processes.emplace_back(std::make_unique<QProcess>());
            process->start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--claim"), plans_, runtime_->path()});
        }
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

        TSingleInstance next(plans_, runtime_->path());
        QCOMPARE(next.Claim(5000), TStart::First);
        int shown = 0;
        next.OnShowRequest([&] { ++shown; });
        QCOMPARE(StartElsewhere(plans_, runtime_->path()), TStart::HandedOver);
        QCOMPARE(shown, 1);
    }

    void aPlannerThatQuitLeavesTheFolderFree()
    {
        {
            TSingleInstance first(plans_, runtime_->path());
            QCOMPARE(first.Claim(), TStart::First);
        }
        TSingleInstance next(plans_, runtime_->path());
        QCOMPARE(next.Claim(), TStart::First);
        QCOMPARE(QDir(runtime_->path()).entryList(QDir::System | QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(TSingleInstance::SocketPath(plans_, runtime_->path())).fileName()});
    }

    void aPlannerThatDoesNotAnswerGetsNoSecondWindow()
    {
        // Listening, but its event loop never runs: the later start gives up waiting and still ends.
        QLocalServer frozen;
        QVERIFY(frozen.listen(TSingleInstance::SocketPath(plans_, runtime_->path())));
        TSingleInstance later(plans_, runtime_->path());
        QCOMPARE(later.Claim(300), TStart::HandedOver);
    }

    void anUnusableRuntimeFolderStillStarts()
    {
        TSingleInstance start(plans_, runtime_->filePath(QStringLiteral("missing")));
        QCOMPARE(start.Claim(300), TStart::Alone);
    }

private:
    std::optional<QTemporaryDir> runtime_; // the user's runtime folder, holding the plans folder too
    QString plans_;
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
