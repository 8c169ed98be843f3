// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The window with its plans folder on a network share whose server went away (a FUSE view whose look-ups
// wait, see HangingShare.h): what the planner does by itself never waits for the share on the window's
// thread, so the window answers keys and clicks while the share hangs.

#include "FormFixture.h"
#include "HangingShare.h"
#include "ScratchDir.h"

#include "AutoExport.h"
#include "Dialogs.h"
#include "ExportDialog.h"
#include "Ics.h"
#include "PlanFolder.h"
#include "SameDay.h"
#include "SameDayWindow.h"
#include "Settings.h"
#include "Startup.h"
#include "TrayIcon.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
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

QAction *ActionNamed(QWidget *widget, const QString &text)
{
    for (QAction *action : widget->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Opens the export dialog of the command, types the path and presses 書き出す.
QPointer<ui::TExportDialog> Export(TForm1 &form, const QString &command, const QString &path)
{
    ActionNamed(form.MonthCalendar1, command)->trigger();
    QPointer<ui::TExportDialog> dialog;
    if (!QTest::qWaitFor([&] { return (dialog = form.findChild<ui::TExportDialog *>()) && dialog->isVisible(); }))
        return nullptr;
    dialog->SetPath(path);
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("書き出す"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    return dialog;
}

} // namespace

class TestHungShare : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SetUpApplication();
        // Settings and the automatic export's notes in folders of the test's own, never the user's.
        TFormFixture::UseScratchConfiguration();
        QVERIFY(dataHome_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
    }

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

    // 過去の同じ日 and the exports read the plans folder: on a share that hangs, their windows show at once, say
    // what they wait for, and the window answers keys and clicks meanwhile; what they read comes when the share
    // answers.
    void sideWindowsAndExportsNeverFreezeTheWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("過去の同じ日") << "過去の同じ日";
        QTest::newRow("予定を書き出す") << "予定を書き出す…";
        QTest::newRow("PDF に書き出す") << "PDF に書き出す…";
    }
    void sideWindowsAndExportsNeverFreezeTheWindow()
    {
        QFETCH(QString, command);
        TScratchDir dir;
        THangingShare share(10);
        if (!share.Mounted())
            QSKIP("no /dev/fuse for the share");
        TScratchDir::Write(share.Source() + "/20020404.txt", Cp932Plan);
        TScratchDir::Write(share.Source() + "/20030401.txt", Cp932Plan); // in the month the PDF shows
        QTemporaryDir out;
        QVERIFY(QDir::setCurrent(share.Share()));
        QStringList messages;
        ui::SetDialogSink([&messages](const ui::TShownDialog &d) { messages.append(d.text); });
        const auto noSink = qScopeGuard([] { ui::SetDialogSink(nullptr); });
        auto form = std::make_unique<TForm1>(Apr4);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY_WITH_TIMEOUT(form->Folder().Quiet(), 5000);

        share.Hang();
        TStallMeter meter;
        QPointer<ui::TExportDialog> dialog;
        if (command == "過去の同じ日") {
            QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);
            QVERIFY(form->SameDayWindow1 && form->SameDayWindow1->isVisible());
            QCOMPARE(form->SameDayWindow1->Heading()->text(), QStringLiteral("ほかの年の4月4日の予定を探しています…"));
        } else {
            dialog = Export(*form, command, out.filePath("plans"));
            QVERIFY(dialog && dialog->Exporting());
        }
        QTRY_VERIFY_WITH_TIMEOUT(share.Waited(), 5000);
        QTest::qWait(1000);
        const qint64 stall = meter.Longest();
        qInfo("the longest stall while the share hung: %lld ms", static_cast<long long>(stall));
        QVERIFY2(share.Hung(), "the share gave up waiting: the window's thread waited for it");
        QVERIFY2(stall < 500, qPrintable(QString::number(stall) + " ms"));

        share.Hang(false);
        if (command == "過去の同じ日") {
            QTRY_COMPARE_WITH_TIMEOUT(form->SameDayWindow1->Rows()->count(), 1, 5000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
            QVERIFY2(!messages[0].contains(QStringLiteral("できません")), qPrintable(messages[0]));
        }
        form.reset();
    }

    // 終了 with exports waiting on a share (the automatic export's file there, and one from the dialog): the
    // window goes at once, and nothing is left for the application's end to wait for (Qt's global pool). The
    // automatic export is noted for the next start.
    void theEndWaitsForNoExport()
    {
        TScratchDir dir;
        THangingShare share(10);
        if (!share.Mounted())
            QSKIP("no /dev/fuse for the share");
        QVERIFY(QDir().mkdir("plans") && QDir::setCurrent("plans"));
        const QString folder = QDir::currentPath();
        settings::TSettings::Shared().SetExportIcs(folder, share.Share() + "/plans.ics");
        const auto off = qScopeGuard([folder] { settings::TSettings::Shared().SetExportIcs(folder, {}); });
        QStringList messages;
        ui::SetDialogSink([&messages](const ui::TShownDialog &d) { messages.append(d.text); });
        const auto noSink = qScopeGuard([] { ui::SetDialogSink(nullptr); });
        auto form = std::make_unique<TForm1>(Apr4);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        share.Hang();
        form->EditYear->setText(QStringLiteral("2003"));
        form->ComboMonth->setCurrentIndex(3);
        form->EditDate->setText(QStringLiteral("04"));
        form->RichEdit1->setPlainText(QStringLiteral("会議"));
        QTest::mouseClick(form->ButtonRefresh, Qt::LeftButton);
        QVERIFY2(QFile::exists("20030404.txt"), qPrintable(messages.join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(share.Waited(), 5000);
        QPointer<ui::TExportDialog> dialog =
            Export(*form, QStringLiteral("予定を書き出す…"), share.Share() + "/other.ics");
        QVERIFY(dialog && dialog->Exporting());

        QElapsedTimer timer;
        timer.start();
        form.reset();
        const qint64 ended = timer.elapsed();
        qInfo("the window ended %lld ms after it was asked to", static_cast<long long>(ended));
        QVERIFY2(ended < 500, qPrintable(QString::number(ended) + " ms"));
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QVERIFY2(share.Hung(), "the share gave up waiting: the end waited for it");
        QVERIFY(planexport::TAutoExport().Pending(folder));
        share.Hang(false);
        QTest::qWait(200); // what was left finds nobody to tell
    }

    // キャンセル while the export waits on the share: the dialog goes at once, and once the share answers the
    // export stops without writing anything, and without leaving its file beside the chosen one.
    void closingTheDialogStopsItsExport()
    {
        TScratchDir dir;
        THangingShare share(10);
        if (!share.Mounted())
            QSKIP("no /dev/fuse for the share");
        for (int day = 1; day <= 9; ++day)
            TScratchDir::Write(share.Source() + QStringLiteral("/2003040%1.txt").arg(day), Cp932Plan);
        QTemporaryDir out;
        QVERIFY(QDir::setCurrent(share.Share()));
        QStringList messages;
        ui::SetDialogSink([&messages](const ui::TShownDialog &d) { messages.append(d.text); });
        const auto noSink = qScopeGuard([] { ui::SetDialogSink(nullptr); });
        auto form = std::make_unique<TForm1>(Apr4);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY_WITH_TIMEOUT(form->Folder().Quiet(), 5000);

        share.Hang();
        QPointer<ui::TExportDialog> dialog =
            Export(*form, QStringLiteral("予定を書き出す…"), out.filePath("plans.ics"));
        QVERIFY(dialog && dialog->Exporting());
        QTRY_VERIFY_WITH_TIMEOUT(share.Waited(), 5000);
        dialog->reject();
        QTRY_VERIFY(!dialog);
        share.Hang(false);
        QTest::qWait(500);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(messages, QStringList());
        form.reset();
    }

    // A share whose server stops answering in the middle of a listing: the listing fails, where Qt's would
    // end as if the folder were empty and give a calendar of no events. Nothing is written, and the folder is
    // named, as 過去の同じ日 names it.
    void aShareWhoseListingFailsGivesNoExport()
    {
        TScratchDir dir;
        THangingShare share(10);
        if (!share.Mounted())
            QSKIP("no /dev/fuse for the share");
        TScratchDir::Write(share.Source() + "/20030404.txt", Cp932Plan);
        TScratchDir::Write("plans.ics", "old");
        QCOMPARE(planexport::ExportIcs(share.Share(), "plans.ics").result, planexport::TWriteResult::Written);
        const QByteArray exported = TScratchDir::Read("plans.ics");
        share.FailListing();
        const planexport::TExportResult result = planexport::ExportIcs(share.Share(), "plans.ics");
        QCOMPARE(result.result, planexport::TWriteResult::UnreadableFolder);
        QVERIFY(planexport::FailureText(result, "plans.ics").contains(share.Share()));
        QCOMPARE(TScratchDir::Read("plans.ics"), exported);
        QString error;
        QVERIFY(search::SameDayInOtherYears(share.Share(), QDate(2004, 4, 4), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        share.FailListing(false);
        QCOMPARE(search::SameDayInOtherYears(share.Share(), QDate(2004, 4, 4), &error).size(), 1);
    }

private:
    QTemporaryDir dataHome_;
};

QTEST_MAIN(TestHungShare)
#include "tst_hungshare.moc"
