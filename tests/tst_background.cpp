// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// Work that may wait on a hung share: its result comes to the asking object's thread, nothing waits for it,
// and work that waits holds up no other work.

#include "Background.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <memory>

class TestBackground : public QObject {
    Q_OBJECT

private slots:
    void theResultComesInTheReceiversThread()
    {
        QObject receiver;
        QThread *worker = nullptr;
        QThread *delivered = nullptr;
        int result = 0;
        background::Run(
            &receiver,
            [&worker] {
                worker = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                delivered = QThread::currentThread();
                result = value;
            });
        QTRY_COMPARE(result, 42);
        QVERIFY(worker != QThread::currentThread());
        QCOMPARE(delivered, QThread::currentThread());
    }

    // The receiver goes (a window closed, the program ending) while the work waits: its end waits for nothing,
    // nothing of the work runs in Qt's global pool (which the application's end waits for), and the result,
    // when it comes, goes nowhere.
    void aReceiverThatGoesWaitsForNothing()
    {
        auto release = std::make_shared<QSemaphore>();
        auto finished = std::make_shared<QSemaphore>();
        bool delivered = false;
        auto receiver = std::make_unique<QObject>();
        background::Run(
            receiver.get(),
            [release, finished] {
                release->acquire();
                finished->release();
                return 1;
            },
            [&delivered](int) { delivered = true; });
        QTRY_COMPARE(background::Pool()->activeThreadCount(), 1);
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QElapsedTimer timer;
        timer.start();
        receiver.reset();
        QVERIFY(timer.elapsed() < 1000);
        release->release();
        QVERIFY(finished->tryAcquire(1, 5000));
        QTest::qWait(50);
        QVERIFY(!delivered);
    }

    // A share that hangs holds one thread for each read that waits on it; other work still runs at once.
    void waitingWorkHoldsUpNoOther()
    {
        auto release = std::make_shared<QSemaphore>();
        QObject receiver;
        constexpr int Waiting = 8;
        int done = 0;
        for (int i = 0; i < Waiting; ++i)
            background::Run(
                &receiver,
                [release] {
                    release->acquire();
                    return 0;
                },
                [&done](int) { ++done; });
        bool answered = false;
        background::Run(
            &receiver, [] { return true; }, [&answered](bool value) { answered = value; });
        QTRY_VERIFY(answered);
        QCOMPARE(done, 0);
        release->release(Waiting);
        QTRY_COMPARE(done, Waiting);
    }
};

QTEST_GUILESS_MAIN(TestBackground)
#include "tst_background.moc"
