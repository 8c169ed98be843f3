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
#include "VersionsWindow.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>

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
    Q_UNUSED(f);
    QDirIterator it(TDraftStore::DefaultBase(), {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QFileInfo(it.next()).fileName();
    names.removeAll(QStringLiteral("plans-folder.txt"));
    names.sort();
    return names;
}

// Key presses carrying the text, as a keyboard or an input method's commit delivers it (QTest::keyClicks knows
// Latin letters alone).
void TypeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Every draft on disk as "name=text", loose drafts named "loose", sorted.
QStringList DraftTexts(const TFormFixture &f)
{
    Q_UNUSED(f);
    QStringList drafts;
    QDirIterator it(TDraftStore::DefaultBase(), {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString name = QFileInfo(path).fileName();
        if (name == QStringLiteral("plans-folder.txt"))
            continue;
        if (name.startsWith(QStringLiteral("loose-")))
            name = QStringLiteral("loose");
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            drafts << name + u'=' + QString::fromUtf8(file.readAll());
    }
    drafts.sort();
    return drafts;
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

    // Whose text the editor holds, step by step as a user goes: the text belongs to the day 保存 would write it
    // to; a draft is replaced only by an editor that holds it; the plans folder holds what 保存 wrote, and
    // every text typed is in a plan, a draft or a loose draft ("loose" below). Each row is an order of steps
    // that lost or misplaced text before.
    void whoseTextTheEditorHolds_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<TFiles>("plans");
        QTest::addColumn<QStringList>("drafts");
        QTest::addColumn<QStringList>("asked");

        const TFiles four{{"20030404.txt", "four"}};
        QTest::newRow("表示 of a date that does not exist keeps the text before it")
            << QStringList{"pick 1", "type +a", "inputs 2003 04 31", "view", "type second", "save"}
            << TFiles{{"20030404.txt", "four"}, {"20030431.txt", "second"}}
            << QStringList{"20030404.txt=four+a", "loose=four+a"} << QStringList{};
        QTest::newRow("typing at start leaves the draft of an earlier run alone")
            << QStringList{"pick 1", "type +a", "restart", "type メモ", "flush"} << four
            << QStringList{"20030404.txt=four+a", "loose=メモ"} << QStringList{};
        QTest::newRow("a key and BackSpace at start leave it alone too")
            << QStringList{"pick 1", "type +a", "restart", "type x", "backspace", "flush"} << four
            << QStringList{"20030404.txt=four+a"} << QStringList{};
        QTest::newRow("composing at start leaves it alone")
            << QStringList{"pick 1", "type +a", "restart", "compose めも", "flush"} << four
            << QStringList{"20030404.txt=four+a", "loose=めも"} << QStringList{};
        QTest::newRow("a draft begun before any day was opened asks when its plan changed elsewhere")
            << QStringList{"inputs 2003 04 04", "type mine", "flush", "restart", "pick 1", "elsewhere theirs", "save"}
            << TFiles{{"20030404.txt", "theirs"}} << QStringList{"20030404.txt=mine"} << QStringList{"20030404.txt"};
        QTest::newRow("a draft begun by 表示 adding a plan asks when its plan changed elsewhere")
            << QStringList{"type mine", "inputs 2003 04 04", "view", "flush", "restart",
                           "pick 1",    "elsewhere theirs",  "save"}
            << TFiles{{"20030404.txt", "theirs"}} << QStringList{"20030404.txt=mine\nfour"}
            << QStringList{"20030404.txt"};
        QTest::newRow("保存 to the inputs' day ends that day's older draft")
            << QStringList{"pick 2", "type old", "restart", "inputs 2003 04 05", "type mine", "save", "pick 2"}
            << TFiles{{"20030404.txt", "four"}, {"20030405.txt", "mine"}} << QStringList{} << QStringList{};
        QTest::newRow("after 保存, text typed for the next date is that date's")
            << QStringList{"pick 1", "type +a", "save", "type next", "flush", "inputs 2003 04 05", "restart"}
            << TFiles{{"20030404.txt", "four+a"}} << QStringList{"20030405.txt=next"} << QStringList{};
        QTest::newRow("表示 of a day without a plan, then a pick: 保存 writes the picked day")
            << QStringList{"inputs 2003 04 06", "view", "pick 1", "type +a", "save"}
            << TFiles{{"20030404.txt", "four+a"}} << QStringList{} << QStringList{};
        QTest::newRow("text being composed is kept when the program ends")
            << QStringList{"pick 1", "compose 追記", "restart"} << four << QStringList{"20030404.txt=four追記"}
            << QStringList{};
        QTest::newRow("text being composed is lost only to kill -9 within the writer's pace")
            << QStringList{"pick 1", "compose 追記", "flush", "kill"} << four << QStringList{"20030404.txt=four追記"}
            << QStringList{};
        QTest::newRow("the day opened keeps its text when the inputs move on before 表示")
            << QStringList{"pick 1", "type +a", "inputs 2003 04 05", "view", "pick 1"} << four
            << QStringList{"20030404.txt=four+a", "20030405.txt=four+a"} << QStringList{};
    }
    void whoseTextTheEditorHolds()
    {
        QFETCH(QStringList, steps);
        QFETCH(TFiles, plans);
        QFETCH(QStringList, drafts);
        QFETCH(QStringList, asked);
        TFormFixture f(Apr4, {{"20030404.txt", "four"}});
        QStringList questions;
        ui::SetQuestionAnswer([&](const ui::TShownDialog &) {
            questions << f.form->FileName;
            return ui::TChoice::Safe;
        });
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            const QString what = words[0];
            const QString rest = step.mid(what.size() + 1);
            QPlainTextEdit *editor = f.form->RichEdit1;
            if (what == "pick") {
                f.PickColumn(words[1].toInt());
            } else if (what == "type") {
                editor->moveCursor(QTextCursor::End);
                TypeKeys(editor, rest);
            } else if (what == "backspace") {
                QTest::keyClick(editor, Qt::Key_Backspace);
            } else if (what == "compose") {
                editor->moveCursor(QTextCursor::End);
                QInputMethodEvent composing(rest, {});
                QApplication::sendEvent(editor, &composing);
            } else if (what == "inputs") {
                f.SetInputs(words[1], words[2].toInt() - 1, words[3]);
            } else if (what == "view") {
                f.Click(f.form->ButtonView);
            } else if (what == "save") {
                f.Click(f.form->ButtonRefresh);
            } else if (what == "elsewhere") {
                TScratchDir::Write("20030404.txt", rest.toUtf8());
            } else if (what == "flush") {
                // What the writer's pace writes a few seconds after the last key.
                QVERIFY(f.form->Drafts().Keep());
            } else if (what == "restart" || what == "kill") {
                f.Restart(what == "restart");
            } else {
                QFAIL(qPrintable("no such step: " + step));
            }
        }
        ui::SetQuestionAnswer(nullptr);
        f.TakeMessages();
        QCOMPARE(TFormFixture::Files(), plans);
        QCOMPARE(DraftTexts(f), drafts);
        QCOMPARE(questions, asked);
    }

    // A draft that cannot be written is told where the user looks and tried again; 終了 then asks once, and the
    // safe answer goes back to the text.
    void aDraftThatCannotBeWrittenIsTold()
    {
        TFormFixture f(Apr4, Plans);
        f.PickColumn(1);
        // A file where the data folder should be: no folder can be made in it, whoever runs the test.
        const QString data = QFileInfo(TDraftStore::DefaultBase()).path();
        QDir(data).removeRecursively();
        TScratchDir::Write(data, "in the way");
        f.form->RichEdit1->moveCursor(QTextCursor::End);
        TypeKeys(f.form->RichEdit1, u"+a"_qs);
        QVERIFY(!f.form->Drafts().Keep());
        QCOMPARE(f.form->LabelUnsaved->text(), u"下書き保存不可"_qs);
        QVERIFY(f.form->RichEdit1->accessibleDescription().contains(u"下書きを保存できません"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(f.form->TrayIcon1->ToolTip().contains(u"下書きとして保存できません"_qs), DraftWait);
        // A command that would replace the text is refused: the text stays in the editor.
        f.PickColumn(2);
        QCOMPARE(f.TakeMessages(), QStringList{u"下書きを保存できません"_qs});
        QCOMPARE(f.form->RichEdit1->toPlainText(), u"four+a"_qs);
        // 終了 asks; going back keeps the window and the text.
        f.Click(f.form->Button5);
        QCOMPARE(f.dialogs.size(), 1);
        QCOMPARE(f.dialogs[0].kind, ui::TShownDialog::TKind::Question);
        QCOMPARE(f.dialogs[0].buttons, (QStringList{u"戻る"_qs, u"終了する"_qs}));
        f.dialogs.clear();
        QVERIFY(f.form->isVisible());
        // Room again: the next try keeps the text, the warning goes, and 終了 asks nothing.
        QFile::remove(data);
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->Drafts().Failing(), DraftWait);
        QCOMPARE(f.form->LabelUnsaved->text(), u"未保存"_qs);
        QCOMPARE(DraftTexts(f), QStringList{u"20030404.txt=four+a"_qs});
        QVERIFY(f.form->close());
        QCOMPARE(f.dialogs.size(), 0);
    }

    // What 保存 replaced and 削除 removed, and a draft either ended unsaved, is listed by 以前の版…; the one chosen
    // comes into the editor as the day's draft, and 保存 then brings the plan back byte for byte.
    void aPlanReplacedOrRemovedComesBack_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::newRow("削除") << "削除"
                              << "削除";
        QTest::newRow("保存") << "保存"
                              << "保存";
    }
    void aPlanReplacedOrRemovedComesBack()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        const QByteArray plan = "\x89\xef\x8b\x63 10\x8e\x9e\r\n\x8e\x91\x97\xbf"; // 会議 10時, 資料 in CP932
        TFormFixture f(Apr4, {{"20030404.txt", plan}});
        f.PickColumn(1);
        if (command == "保存")
            f.form->RichEdit1->setPlainText(u"new"_qs);
        f.Click(command == "保存" ? f.form->ButtonRefresh : f.form->ButtonDel);
        QCOMPARE(TScratchDir::Read("20030404.txt"), command == "保存" ? QByteArray("new") : QByteArray("<missing>"));
        f.form->OpenVersions(Apr4);
        QListWidget *rows = f.form->findChild<TVersionsWindow *>()->Rows();
        QCOMPARE(rows->count(), 1);
        QVERIFY2(rows->item(0)->text().contains(kind) && rows->item(0)->text().contains(u"会議 10時"_qs),
                 qPrintable(rows->item(0)->text()));
        rows->setCurrentRow(0);
        QTest::keyClick(rows, Qt::Key_Return);
        QCOMPARE(f.form->RichEdit1->toPlainText(), u"会議 10時\n資料"_qs);
        QVERIFY(f.form->LabelUnsaved->isVisible());
        // Nothing is written into the plans folder until 保存.
        QCOMPARE(TScratchDir::Read("20030404.txt"), command == "保存" ? QByteArray("new") : QByteArray("<missing>"));
        f.TakeMessages();
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(f.TakeMessages(), QStringList());
        QCOMPARE(TScratchDir::Read("20030404.txt"), plan);
    }

    // A draft 保存 ends without having shown it, and one 下書きを破棄 ends, are listed as 下書き.
    void draftsEndedUnsavedAreListed()
    {
        TFormFixture f(Apr4, Plans);
        f.PickColumn(2);
        f.form->RichEdit1->setPlainText(u"five, draft of an earlier run"_qs);
        f.Restart(true);
        f.SetInputs(u"2003"_qs, April, u"05"_qs);
        f.form->RichEdit1->setPlainText(u"five, saved"_qs);
        f.Click(f.form->ButtonRefresh);
        f.PickColumn(1);
        f.form->RichEdit1->setPlainText(u"four, discarded"_qs);
        f.form->RichEdit1->findChild<QAction *>()->trigger();
        f.TakeMessages();
        const auto listed = [&](QDate day) {
            f.form->OpenVersions(day);
            QStringList texts;
            QListWidget *rows = f.form->findChild<TVersionsWindow *>()->Rows();
            for (int k = 0; k < rows->count(); ++k)
                texts << rows->item(k)->text();
            return texts;
        };
        const QStringList five = listed(Apr5);
        QCOMPARE(five.size(), 2);
        QVERIFY2(five.filter(u"下書き"_qs).filter(u"five, draft of an earlier run"_qs).size() == 1,
                 qPrintable(five.join('|')));
        QVERIFY2(five.filter(u"保存"_qs).filter(u"five"_qs).size() == 1, qPrintable(five.join('|')));
        const QStringList four = listed(Apr4);
        QVERIFY2(four.filter(u"下書き"_qs).filter(u"four, discarded"_qs).size() == 1, qPrintable(four.join('|')));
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
