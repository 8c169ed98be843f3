// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// Nothing typed is lost: text typed for a day and not saved is kept as that day's draft whenever the editor
// would be replaced, and comes back when the day is opened again, by any way into a day; Save, Delete and
// 下書きを破棄 end it; the plans folder never sees it.

#include "EditorDrafts.h"
#include "FormFixture.h"
#include "PlanFiles.h"
#include "SearchWindow.h"
#include "TrayIcon.h"

#include <QAction>
#include <QDirIterator>

namespace {

constexpr int April = 3; // the month choice's index
const QDate Apr4(2003, 4, 4);
const QDate Apr5(2003, 4, 5);
const TFiles Plans{{"20030404.txt", "four"}, {"20030405.txt", "five"}};
constexpr int DraftWait = 10000; // ms: a draft is written within the writer's longest wait (5 s)

// The drafts on disk under the fixture's data folder, by file name.
QStringList DraftFiles(const TFormFixture &f)
{
    QStringList names;
    QDirIterator it(f.dataHome.path(), {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QFileInfo(it.next()).fileName();
    names.removeAll(QStringLiteral("plans-folder.txt"));
    names.sort();
    return names;
}

// Leaves the day the editor shows for 5 April, as the user would in that way.
void LeaveFor5April(TFormFixture &f, const QString &way)
{
    TForm1 &form = *f.form;
    if (way == "strip pick") {
        f.PickColumn(2);
    } else if (way == "calendar Return") {
        form.MonthCalendar1->setSelectedDate(Apr5);
        QTest::keyClick(form.MonthCalendar1->DayView(), Qt::Key_Return);
    } else if (way == "Alt+Right") {
        QTest::keyClick(&form, Qt::Key_Right, Qt::AltModifier);
    } else if (way == "Ctrl+PageDown") {
        QTest::keyClick(&form, Qt::Key_PageDown, Qt::ControlModifier);
    } else if (way == "search result") {
        form.OpenSearch();
        emit form.SearchWindow1->DayChosen(Apr5);
    } else if (way == "View") {
        f.SetInputs("2003", April, "05");
        f.Click(form.ButtonView);
    } else {
        QFAIL(qPrintable("no such way: " + way));
    }
}

} // namespace

class TestEditorDrafts : public QObject {
    Q_OBJECT

private slots:
    // Every way into a day, after typing and without: the day opened again shows what was typed, or its plan
    // when nothing was; the plans folder is byte for byte as it was.
    void waysIntoADayKeepWhatWasTyped_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("typed");
        for (const char *way :
             {"strip pick", "calendar Return", "Alt+Right", "Ctrl+PageDown", "search result", "View"}) {
            QTest::addRow("%s, typed", way) << QString::fromLatin1(way) << true;
            QTest::addRow("%s, nothing typed", way) << QString::fromLatin1(way) << false;
        }
    }
    void waysIntoADayKeepWhatWasTyped()
    {
        QFETCH(QString, way);
        QFETCH(bool, typed);
        TFormFixture f(Apr4, Plans);
        f.PickColumn(1);
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("four"));
        if (typed)
            f.form->RichEdit1->setPlainText(QStringLiteral("four\nと追記"));
        LeaveFor5April(f, way);
        QCOMPARE(f.form->MonthCalendar1->selectedDate(), Apr5);
        QCOMPARE(f.form->SGToDo->currentColumn(), 2);
        f.PickColumn(1);
        QCOMPARE(f.form->RichEdit1->toPlainText(), typed ? QStringLiteral("four\nと追記") : QStringLiteral("four"));
        QCOMPARE(f.form->LabelUnsaved->isVisible(), typed);
        QCOMPARE(f.form->RichEdit1->accessibleDescription(), typed ? QStringLiteral("未保存") : QString());
        QCOMPARE(DraftFiles(f).contains("20030404.txt"), typed);
        QCOMPARE(TFormFixture::Files(), Plans);
        f.TakeMessages();
    }

    // A pick of the very day the editor shows keeps what was typed; 下書きを破棄 goes back to the plan.
    void discardShowsThePlanAgain()
    {
        TFormFixture f(Apr4, Plans);
        f.PickColumn(1);
        f.form->RichEdit1->setPlainText(QStringLiteral("changed"));
        f.PickColumn(1);
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("changed"));
        auto *discard = f.form->RichEdit1->findChild<QAction *>();
        QVERIFY(discard);
        QCOMPARE(discard->text(), QStringLiteral("下書きを破棄"));
        QVERIFY(discard->isEnabled());
        discard->trigger();
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("four"));
        QVERIFY(!discard->isEnabled());
        QVERIFY(!f.form->LabelUnsaved->isVisible());
        QCOMPARE(DraftFiles(f), QStringList());
        QCOMPARE(TFormFixture::Files(), Plans);
    }

    // Save stores the draft and ends it; Delete ends the day's draft with its plan.
    void saveAndDeleteEndTheDraft_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<TFiles>("after");
        QTest::newRow("保存") << "保存" << TFiles{{"20030404.txt", "four\r\nmore"}, {"20030405.txt", "five"}};
        QTest::newRow("削除") << "削除" << TFiles{{"20030405.txt", "five"}};
    }
    void saveAndDeleteEndTheDraft()
    {
        QFETCH(QString, command);
        QFETCH(TFiles, after);
        TFormFixture f(Apr4, Plans);
        f.PickColumn(1);
        f.form->RichEdit1->setPlainText(QStringLiteral("four\nmore"));
        f.PickColumn(2);
        f.PickColumn(1);
        QCOMPARE(DraftFiles(f), QStringList{"20030404.txt"});
        f.Click(command == "保存" ? f.form->ButtonRefresh : f.form->ButtonDel);
        QCOMPARE(TFormFixture::Files(), after);
        QCOMPARE(DraftFiles(f), QStringList());
        QCOMPARE(f.form->RichEdit1->toPlainText(), QString());
        QVERIFY(!f.form->LabelUnsaved->isVisible());
        f.TakeMessages();
        f.PickColumn(1);
        QCOMPARE(f.form->RichEdit1->toPlainText(), command == "保存" ? QStringLiteral("four\nmore") : QString());
    }

    // A draft whose plan changed elsewhere since it began is still shown, and Save asks before replacing it.
    void aDraftOfAPlanChangedElsewhereAsks()
    {
        TFormFixture f(Apr4, Plans);
        f.PickColumn(1);
        f.form->RichEdit1->setPlainText(QStringLiteral("mine"));
        f.PickColumn(2);
        TScratchDir::Write("20030404.txt", "theirs");
        f.PickColumn(1);
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("mine"));
        f.TakeMessages();
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(f.dialogs.size(), 1);
        QCOMPARE(f.dialogs[0].kind, ui::TShownDialog::TKind::Question);
        QCOMPARE(TScratchDir::Read("20030404.txt"), QByteArray("theirs"));
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("mine\ntheirs"));
    }

    // Text typed before any day was opened belongs to the day the inputs name, or to today.
    void textTypedBeforeAnyDay_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("draft");
        QTest::newRow("the inputs name 5 April") << April << "20030405.txt";
        QTest::newRow("the inputs name no day: today") << -1 << "20030404.txt";
    }
    void textTypedBeforeAnyDay()
    {
        QFETCH(int, month);
        QFETCH(QString, draft);
        TFormFixture f(Apr4, Plans);
        f.SetInputs("2003", month, "05");
        f.form->RichEdit1->setPlainText(QStringLiteral("early"));
        f.PickColumn(3);
        QCOMPARE(DraftFiles(f), QStringList{draft});
        f.TakeMessages();
    }

    // Without a day switch, the draft is written within seconds of the last key, and the day is told apart on
    // the strip, the calendar and the tray's tooltip (today).
    void aDraftIsWrittenAndToldApart()
    {
        TFormFixture f(Apr4, Plans);
        f.PickColumn(1);
        f.form->RichEdit1->setPlainText(QStringLiteral("four\n追記"));
        QTRY_COMPARE_WITH_TIMEOUT(DraftFiles(f), QStringList{"20030404.txt"}, DraftWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.Marks(), QStringLiteral("○＊○....."), DraftWait);
        QVERIFY(f.form->MonthCalendar1->SpokenDay(Apr4).endsWith(QStringLiteral("予定あり 下書きあり")));
        QVERIFY(f.form->TrayIcon1->ToolTip().contains(QStringLiteral("下書き")));
        QCOMPARE(TFormFixture::Files(), Plans);
    }
};

QTEST_MAIN(TestEditorDrafts)
#include "tst_editordrafts.moc"
