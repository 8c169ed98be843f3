// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The window with its plans folder on a network share whose server went away (a FUSE view whose look-ups
// wait, see HangingShare.h): what the planner does by itself never waits for the share on the window's
// thread, so the window answers keys and clicks while the share hangs.

#include "HangingShare.h"
#include "ScratchDir.h"

#include "Dialogs.h"
#include "PlanFolder.h"
#include "Startup.h"
#include "TrayIcon.h"
#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QDate Apr4(2003, 4, 4);
const QByteArray Cp932Plan = "\x89\xEF\x8B\x63\r\n"; // 会議

// Measures how long at most the event loop of this thread does not turn, from construction on.
class TStallMeter {
public:
    TStallMeter()
    {
        clock_.start();
        tick_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick_, &QTimer::timeout, [this] { Turned(); });
        tick_.start(10);
    }
    // In ms, up to now.
    qint64 Longest()
    {
        Turned();
        return longest_;
    }

private:
    void Turned()
    {
        longest_ = std::max(longest_, clock_.elapsed() - last_);
        last_ = clock_.elapsed();
    }
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace

class TestHungShare : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    // The tray's tooltip shows today's plan, and follows it when the window is activated and at midnight.
    // Those reads go through the folder's check thread, as the marks do: read on the window's thread, they
    // froze the window for as long as the share hung.
    void theTooltipNeverFreezesTheWindow_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("the window is activated") << "activation";
        QTest::newRow("midnight") << "midnight";
    }
    void theTooltipNeverFreezesTheWindow()
    {
        QFETCH(QString, when);
        TScratchDir dir;
        THangingShare share(10);
        if (!share.Mounted())
            QSKIP("no /dev/fuse for the share");
        TScratchDir::Write(share.Source() + "/20030404.txt", Cp932Plan);
        QVERIFY(QDir::setCurrent(share.Share()));
        ui::SetDialogSink([](const ui::TShownDialog &) {});
        const auto noSink = qScopeGuard([] { ui::SetDialogSink(nullptr); });
        QDate today = Apr4;
        auto form = std::make_unique<TForm1>([&today] { return today; });
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The view is read-only, and a plan the planner could not save over says so in the tooltip.
        QTRY_VERIFY_WITH_TIMEOUT(form->TrayIcon1->ToolTip().contains("\n平成15年4月4日 金曜日\n今日の予定を"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(form->Folder().Quiet(), 5000);

        share.Hang();
        TStallMeter meter;
        if (when == "activation") {
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(form.get(), &activate);
        } else {
            today = Apr4.addDays(1);
            form->Folder().findChild<QTimer *>("midnight")->start(1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(share.Waited(), 5000);
        QTest::qWait(1000);
        const qint64 stall = meter.Longest();
        qInfo("the longest stall while the share hung: %lld ms", static_cast<long long>(stall));
        QVERIFY2(share.Hung(), "the share gave up waiting: the window's thread waited for it");
        QVERIFY2(stall < 500, qPrintable(QString::number(stall) + " ms"));

        share.Hang(false);
        const QString expected = when == "activation" ? "\n平成15年4月4日 金曜日\n" : "\n平成15年4月5日 土曜日\n";
        QTRY_VERIFY_WITH_TIMEOUT(form->TrayIcon1->ToolTip().contains(expected), 5000);
        form.reset();
    }
};

QTEST_MAIN(TestHungShare)
#include "tst_hungshare.moc"
