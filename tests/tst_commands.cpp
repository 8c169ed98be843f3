// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "ChildProcess.h"
#include "FormFixture.h"
#include "PlanTestHelpers.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QSignalSpy>

#include <csignal>
#include <sys/resource.h>

// Registers TFiles so it can be a QTest data column, as in keysPressAFocusedButton_data's after
// column.
Q_DECLARE_METATYPE(TFiles)

namespace {

// Marks strings hold one character per strip day, from index 0 for 4 April to index 6 for 10
// April, so 5 April's mark gives .○......
const QDate Apr4(2003, 4, 4); // the strip shows 4 to 10 April 2003
// The index is the month number minus one; TInputs uses -1 to leave no month chosen.
constexpr int April = 3;      // the month choice's index of "04"
constexpr int May = 4;

QString FocusName()
{
    // Gives an empty name when no widget has focus, so a focus comparison fails instead of
    // dereferencing null.
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// Types text key by key, as a keyboard layout that has each character on a key would: QTest's own typing
// knows only ASCII.
void TypeKeys(QWidget *widget, const QString &text)
{
    // Each character goes as its own press and release carrying the character as text with an
    // unknown key code, so the widget receives it as typed text; sendEvent delivers synchronously.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

QPoint CellCentre(QTableWidget *grid, int column)
{
    // The centre of the cell in model row 0 at that column, in viewport coordinates, which is what
    // visualRect returns.
    return grid->visualRect(grid->model()->index(0, column)).center();
}

// Presses the left button on one cell of the strip's day row, moves over the next ones to another and
// releases it there.
void Drag(QTableWidget *grid, int from, int to)
{
    // Mouse events go to the viewport because a scroll-area view like the table takes its mouse
    // input there, not on the table widget itself.
    QWidget *viewport = grid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCentre(grid, from));
    // One move per column from the first to the last, inclusive, with the left button held in the
    // buttons mask; a drag from 1 to 7 sends seven moves, the first over the pressed cell.
    for (int column = from; column <= to; ++column) {
        const QPoint at = CellCentre(grid, column);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    // The release lands on the last column, which is where picksByMouseAndKeys expects the drag's
    // only pick.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(grid, to));
}

// A click, then the second press of a double click as a window system reports it, and its release.
void DoubleClick(QTableWidget *grid, int column)
{
    QWidget *viewport = grid->viewport();
    const QPoint at = CellCentre(grid, column);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    // QTest's click already sent one press and release; this event stands for the second press,
    // and the release below completes it, four events in all.
    QApplication::sendEvent(viewport, &second);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// A date as typed into the three inputs; month is the month choice's index, -1 for none.
struct TInputs {
    // Year and day are text so rows can give malformed values such as 5, 00, 32, 4a or a path.
    QString year{};
    // Defaults to April's index, so rows spell out the month only when it differs.
    int month = April;
    QString day{};
};

// Unpacks TInputs into the fixture's three-argument SetInputs, so case tables can hold a date as
// one value.
void SetInputs(TFormFixture &f, const TInputs &inputs)
{
    f.SetInputs(inputs.year, inputs.month, inputs.day);
}

// One row for view; an empty focus skips the focus check, and clicks above one shows that repeated
// Views add to the editor.
struct TViewCase {
    const char *why = "";
    TFiles before{};
    TInputs inputs{};
    QString editor{}; // what the editor holds before
    int clicks = 1;
    QStringList messages{};
    QString editorAfter{};
    QByteArray fileName{}; // the pending name afterwards
    TFiles after{};
    QString focus{}; // the control with the focus afterwards, where that matters
};

// One row for save; pending presets the form's FileName before Save, so a row can show a name left
// by View overriding the inputs, and marks is the whole strip's mark string afterwards.
struct TSaveCase {
    const char *why = "";
    TFiles before{};
    QByteArray pending{}; // the pending name before
    TInputs inputs{};
    QString editor{};
    QStringList messages{};
    TFiles after{};
    QString editorAfter{};
    QByteArray fileName{};
    QString marks{};
};

// One row for del; del always sets a pending name and the editor text x first, so editorAfter is x
// when the delete is refused and empty when it runs.
struct TDeleteCase {
    const char *why = "";
    TFiles before{};
    TInputs inputs{};
    QStringList messages{};
    TFiles after{};
    QString editorAfter{}; // the editor held "x"
    QString marks{};
    QString focus{};
};

// One row for pick; today fixes which day each strip column shows, and column 0 is the header
// column.
struct TPickCase {
    const char *why = "";
    QDate today{};
    TFiles before{};
    int column{};
    QStringList inputsAfter{}; // year, month and day as the inputs show them
    QStringList messages{};
    QString editorAfter{}; // the editor held "old"
    TFiles after{};
};

} // namespace

// Registers the case structs as meta-types so each whole struct can be a single QTest column, one
// struct per row.
Q_DECLARE_METATYPE(TViewCase)
Q_DECLARE_METATYPE(TSaveCase)
Q_DECLARE_METATYPE(TDeleteCase)
Q_DECLARE_METATYPE(TPickCase)

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any test builds a form.
    void initTestCase() { SetUpApplication(); }

    void view_data()
    {
        QTest::addColumn<TViewCase>("c");
        // Files are given as name and raw bytes; the plan uses a CRLF line end, which the
        // editorAfter rows expect as a single line break once loaded.
        const TFiles plan{{"20030405.txt", "a\r\n\x97\x5C\x92\xE8"}};
        // Most rows name 5 April 2003 with a two-digit day, and each failing row changes one input
        // at a time.
        const TInputs apr5{"2003", April, "05"};
        // clang-format off
        const TViewCase cases[] = {
            {.why = "loads the date's plan", .before = plan, .inputs = apr5, .editorAfter = "a\n予定", .after = plan},
            {.why = "adds to what the editor holds", .before = plan, .inputs = apr5, .editor = "x",
             .editorAfter = "x\na\n予定", .after = plan},
            {.why = "twice shows it twice", .before = plan, .inputs = apr5, .clicks = 2,
             .editorAfter = "a\n予定\na\n予定", .after = plan},
            {.why = "no month", .before = plan, .inputs = {"2003", -1, "05"}, .editor = "x",
             .messages = {"月を選択してください"}, .editorAfter = "x", .after = plan, .focus = "ComboMonth"},
            {.why = "one-digit day", .before = plan, .inputs = {"2003", April, "5"}, .editor = "x",
             .messages = {"入力した日が間違っています"}, .editorAfter = "x", .after = plan, .focus = "EditDate"},
            {.why = "day 00", .before = plan, .inputs = {"2003", April, "00"}, .editor = "x",
             .messages = {"入力した日が間違っています"}, .editorAfter = "x", .after = plan, .focus = "EditDate"},
            // What was typed belongs to the day the inputs name, and stays as its draft.
            {.why = "no file: none created, name pending", .inputs = apr5, .editor = "x",
             .messages = {"予定が登録されていません"}, .editorAfter = "x", .fileName = "20030405.txt"},
            {.why = "day 32 is not checked further", .inputs = {"2003", April, "32"},
             .messages = {"予定が登録されていません"}, .fileName = "20030432.txt"},
            {.why = "only CRs count as no plan", .before = {{"20030405.txt", "\r\r"}}, .inputs = apr5, .editor = "x",
             .messages = {"予定が登録されていません"}, .editorAfter = "x", .fileName = "20030405.txt",
             .after = {{"20030405.txt", "\r\r"}}},
            {.why = "a year with a path", .inputs = {"../x", April, "05"}, .editor = "x", .messages = {"開けません"},
             .fileName = "../x0405.txt"},
            {.why = "a character CP932 lacks", .inputs = {"20😀", April, "05"}, .editor = "x",
             .messages = {"開けません"}, .fileName = "20\xFF" "0405.txt"},
        };
        // clang-format on
        for (const TViewCase &c : cases)
            QTest::newRow(c.why) << c;
    }
    // Builds a fixture dated 4 April with the row's files, presses View clicks times, then checks
    // messages, editor, pending name, files and, where named, focus.
    void view()
    {
        QFETCH(TViewCase, c);
        TFormFixture f(Apr4, c.before);
        SetInputs(f, c.inputs);
        f.form->RichEdit1->setPlainText(c.editor);
        // Marks are recorded before the clicks so the last check shows View leaves them as they
        // were, even when it finds no file.
        const QString marks = f.Marks();
        for (int i = 0; i < c.clicks; ++i)
            f.Click(f.form->ButtonView);
        QCOMPARE(f.TakeMessages(), c.messages);
        QCOMPARE(f.form->RichEdit1->toPlainText(), c.editorAfter);
        QCOMPARE(f.form->FileName, c.fileName);
        QCOMPARE(TFormFixture::Files(), c.after);
        // Focus is checked only in rows that name a control, the ones where a bad input should
        // receive it.
        if (!c.focus.isEmpty())
            QCOMPARE(FocusName(), c.focus);
        QCOMPARE(f.Marks(), marks);
    }

    // With the permissions set to ReadOnlyBits, View reports the open failure and leaves both the
    // editor and the file untouched.
    void viewOfReadOnlyFile()
    {
        TFormFixture f(Apr4, {{"20030405.txt", "keep"}});
        // QVERIFY stops the test if the permissions cannot be set, so the checks below never run
        // against the file's usual permissions.
        QVERIFY(QFile::setPermissions("20030405.txt", ReadOnlyBits));
        f.SetInputs("2003", April, "05");
        f.form->RichEdit1->setPlainText("x");
        f.Click(f.form->ButtonView);
        QCOMPARE(f.TakeMessages(), QStringList{"開けません"});
        // What was typed for the day stays, as its draft.
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("x"));
        QCOMPARE(TFormFixture::Files(), (TFiles{{"20030405.txt", "keep"}}));
    }

    void save_data()
    {
        QTest::addColumn<TSaveCase>("c");
        // Rows check the bytes on disk after Save: editor line breaks become CRLF, and the marks
        // show the saved day, 5 April at index 1 and 10 April at index 6.
        const TInputs apr5{"2003", April, "05"};
        // clang-format off
        const TSaveCase cases[] = {
            {.why = "writes the date's file and marks it", .inputs = apr5, .editor = "a\nb",
             .after = {{"20030405.txt", "a\r\nb"}}, .marks = ".○....."},
            {.why = "Japanese text in CP932", .inputs = {"2003", April, "10"}, .editor = "予定表\nｱ～①",
             .after = {{"20030410.txt", "\x97\x5C\x92\xE8\x95\x5C\r\n\xB1\x81\x60\x87\x40"}}, .marks = "......○"},
            {.why = "a shorter plan leaves nothing of the old one", .before = {{"20030405.txt", "a long old plan"}},
             .inputs = apr5, .editor = "new", .after = {{"20030405.txt", "new"}}, .marks = ".○....."},
            {.why = "empty editor", .inputs = apr5, .messages = {"予定を入力してください"}, .marks = "......."},
            {.why = "no month: no name is kept", .inputs = {"2003", -1, "05"}, .editor = "a",
             .messages = {"月を入力してください"}, .editorAfter = "a", .marks = "......."},
            {.why = "one-digit day", .inputs = {"2003", April, "5"}, .editor = "a",
             .messages = {"入力した日が間違っています"}, .editorAfter = "a", .marks = "......."},
            {.why = "day 00", .inputs = {"2003", April, "00"}, .editor = "a",
             .messages = {"入力した日が間違っています"}, .editorAfter = "a", .marks = "......."},
            {.why = "pending name wins over changed inputs", .before = {{"20030406.txt", ""}},
             .pending = "20030406.txt", .inputs = {"2004", May, "09"}, .editor = "p",
             .after = {{"20030406.txt", "p"}}, .marks = "..○...."},
            {.why = "outside the strip: no mark changes", .before = {{"20030404.txt", "x"}},
             .inputs = {"2003", April, "20"}, .editor = "a", .after = {{"20030404.txt", "x"}, {"20030420.txt", "a"}},
             .marks = "○......"},
            {.why = "6 May is not 6 April", .inputs = {"2003", May, "06"}, .editor = "a",
             .after = {{"20030506.txt", "a"}}, .marks = "......."},
            {.why = "a stored empty line is no plan", .before = {{"20030405.txt", "x"}}, .inputs = apr5,
             .editor = "\n", .after = {{"20030405.txt", "\r\n"}}, .marks = ".○....."},
            {.why = "a day text that is no number", .inputs = {"2003", April, "4a"}, .editor = "a",
             .after = {{"200304" "4a.txt", "a"}}, .marks = "......."},
            {.why = "a character CP932 lacks changes nothing", .before = {{"20030405.txt", "old"}}, .inputs = apr5,
             .editor = "café 😀", .messages = {"保存できない文字が含まれています"},
             .after = {{"20030405.txt", "old"}}, .editorAfter = "café 😀", .marks = ".○....."},
            {.why = "a SUB would cut the plan when read back", .inputs = apr5, .editor = QString("a\x1A" "b"),
             .messages = {"保存できない文字が含まれています"}, .editorAfter = QString("a\x1A" "b"), .marks = "......."},
            {.why = "a year with a path", .inputs = {"/tmp", April, "05"}, .editor = "a", .messages = {"開けません"},
             .editorAfter = "a", .fileName = "/tmp0405.txt", .marks = "......."},
        };
        // clang-format on
        for (const TSaveCase &c : cases)
            QTest::newRow(c.why) << c;
    }
    // Presets FileName with the row's pending name, empty in most rows, then fills the inputs and
    // the editor and presses ButtonRefresh, the button these tests call Save.
    void save()
    {
        QFETCH(TSaveCase, c);
        TFormFixture f(Apr4, c.before);
        // Set before the inputs, so the pending-name row shows the name winning over inputs that
        // now say 9 May 2004; its file and mark land on 6 April.
        f.form->FileName = c.pending;
        SetInputs(f, c.inputs);
        f.form->RichEdit1->setPlainText(c.editor);
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(f.TakeMessages(), c.messages);
        QCOMPARE(TFormFixture::Files(), c.after);
        QCOMPARE(f.form->RichEdit1->toPlainText(), c.editorAfter);
        QCOMPARE(f.form->FileName, c.fileName);
        QCOMPARE(f.Marks(), c.marks);
    }

    // A successful Save empties the editor, so the second press finds no text and only asks for
    // some, and the file keeps the first save.
    void saveTwiceAsksForText()
    {
        TFormFixture f(Apr4);
        f.SetInputs("2003", April, "05");
        f.form->RichEdit1->setPlainText("a");
        f.Click(f.form->ButtonRefresh);
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(f.TakeMessages(), QStringList{"予定を入力してください"});
        QCOMPARE(TFormFixture::Files(), (TFiles{{"20030405.txt", "a"}}));
    }

    // After a View that found no file, Save writes the viewed date even when the inputs changed; after a
    // View that loaded, Save names the file from the inputs as they are then.
    void viewThenSave()
    {
        TFormFixture f(Apr4, {{"20030407.txt", "seven"}});
        f.SetInputs("2003", April, "05");
        f.Click(f.form->ButtonView);
        f.SetInputs("2003", April, "06");
        f.form->RichEdit1->setPlainText("five");
        // This Save writes 20030405.txt, the name the first View left pending, although the inputs
        // now say 6 April.
        f.Click(f.form->ButtonRefresh);

        // Save emptied the editor, so this View loads seven alone and leaves no pending name.
        f.SetInputs("2003", April, "07");
        f.Click(f.form->ButtonView);
        QCOMPARE(f.form->FileName, QByteArray());
        f.SetInputs("2003", April, "08");
        // With no pending name the inputs decide: 8 April gets the editor's seven, so the marks
        // end on 5, 7 and 8 April, indexes 1, 3 and 4.
        f.Click(f.form->ButtonRefresh);

        // Only the first View, which found no file, gives a message.
        QCOMPARE(f.TakeMessages(), QStringList{"予定が登録されていません"});
        QCOMPARE(TFormFixture::Files(),
                 (TFiles{{"20030405.txt", "five"}, {"20030407.txt", "seven"}, {"20030408.txt", "seven"}}));
        QCOMPARE(f.Marks(), QStringLiteral(".○.○○.."));
    }

    // A refused open leaves the file, the editor's text and the existing mark on 5 April as they
    // were.
    void saveOverReadOnlyFile()
    {
        TFormFixture f(Apr4, {{"20030405.txt", "keep"}});
        QVERIFY(QFile::setPermissions("20030405.txt", ReadOnlyBits));
        f.SetInputs("2003", April, "05");
        f.form->RichEdit1->setPlainText("new");
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(f.TakeMessages(), QStringList{"開けません"});
        QCOMPARE(TFormFixture::Files(), (TFiles{{"20030405.txt", "keep"}}));
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("new"));
        QCOMPARE(f.Marks(), QStringLiteral(".○....."));
    }

    // A write that fails part way (here: a file size limit) is reported, and nothing changes.
    void saveThatFailsToWrite()
    {
        TFormFixture f(Apr4, {{"20030405.txt", "old plan"}});
        f.SetInputs("2003", April, "05");
        const QString big(1000, u'n');
        f.form->RichEdit1->setPlainText(big);
        // setrlimit and signal apply to the whole process, so they are set inside InChild's
        // callback rather than in the test itself; the callback folds its checks into the 0 or 1
        // it returns.
        const int code = InChild("save under a file size limit", [&f, &big] {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
            // the process, so the form gets to report it.
            std::signal(SIGXFSZ, SIG_IGN);
            // A 100-byte limit against 1000 characters makes the write fail part way through.
            const rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            f.Click(f.form->ButtonRefresh);
            const bool ok = f.TakeMessages() == QStringList{"保存できません"} && f.form->RichEdit1->toPlainText() == big
                && f.form->FileName == "20030405.txt" && f.Marks() == QStringLiteral(".○.....");
            return ok ? 0 : 1;
        });
        QCOMPARE(code, 0);
        // Checked outside the callback: the file still holds the old plan, so the failed write
        // left nothing behind.
        QCOMPARE(TFormFixture::Files(), (TFiles{{"20030405.txt", "old plan"}}));
    }

    void del_data()
    {
        QTest::addColumn<TDeleteCase>("c");
        // Plans on 5 and 6 April give the marks .○○...., which every refused row expects
        // unchanged; a one-digit day names 2003045.txt, which does not exist.
        const TFiles two{{"20030405.txt", "a"}, {"20030406.txt", "b"}};
        const TInputs apr5{"2003", April, "05"};
        // clang-format off
        const TDeleteCase cases[] = {
            {.why = "removes the file and its mark", .before = two, .inputs = apr5,
             .after = {{"20030406.txt", "b"}}, .marks = "..○...."},
            {.why = "no month", .before = two, .inputs = {"2003", -1, "05"}, .messages = {"月が選択されていません"},
             .after = two, .editorAfter = "x", .marks = ".○○....", .focus = "ComboMonth"},
            {.why = "no file", .before = two, .inputs = {"2003", April, "07"}, .messages = {"削除できません"},
             .after = two, .editorAfter = "x", .marks = ".○○...."},
            {.why = "one-digit day names another file", .before = two, .inputs = {"2003", April, "5"},
             .messages = {"削除できません"}, .after = two, .editorAfter = "x", .marks = ".○○...."},
            {.why = "outside the strip", .before = {{"20030420.txt", "a"}, {"20030405.txt", "b"}},
             .inputs = {"2003", April, "20"}, .after = {{"20030405.txt", "b"}}, .marks = ".○....."},
            {.why = "6 May is not 6 April", .before = {{"20030506.txt", "a"}, {"20030406.txt", "b"}},
             .inputs = {"2003", May, "06"}, .after = {{"20030406.txt", "b"}}, .marks = "..○...."},
            {.why = "a zero-length file", .before = {{"20030405.txt", ""}}, .inputs = apr5, .marks = "......."},
            {.why = "a year with a path", .before = two, .inputs = {"../", April, "05"},
             .messages = {"削除できません"}, .after = two, .editorAfter = "x", .marks = ".○○...."},
        };
        // clang-format on
        for (const TDeleteCase &c : cases)
            QTest::newRow(c.why) << c;
    }
    // Presets pending.txt and the editor text x, so each row shows what a removal clears and what
    // a refusal keeps.
    void del()
    {
        QFETCH(TDeleteCase, c);
        TFormFixture f(Apr4, c.before);
        f.form->FileName = "pending.txt";
        SetInputs(f, c.inputs);
        f.form->RichEdit1->setPlainText("x");
        f.Click(f.form->ButtonDel);
        QCOMPARE(f.TakeMessages(), c.messages);
        QCOMPARE(TFormFixture::Files(), c.after);
        QCOMPARE(f.form->RichEdit1->toPlainText(), c.editorAfter);
        QCOMPARE(f.Marks(), c.marks);
        // Only a removal empties the pending name.
        QCOMPARE(f.form->FileName, c.messages.isEmpty() ? QByteArray() : QByteArray("pending.txt"));
        if (!c.focus.isEmpty())
            QCOMPARE(FocusName(), c.focus);
    }

    // The delete is refused once the file's permissions are set to ReadOnlyBits, and the file
    // keeps its content.
    void deleteReadOnlyFile()
    {
        TFormFixture f(Apr4, {{"20030405.txt", "keep"}});
        QVERIFY(QFile::setPermissions("20030405.txt", ReadOnlyBits));
        f.SetInputs("2003", April, "05");
        f.Click(f.form->ButtonDel);
        QCOMPARE(f.TakeMessages(), QStringList{"削除できません"});
        QCOMPARE(TFormFixture::Files(), (TFiles{{"20030405.txt", "keep"}}));
    }

    void pick_data()
    {
        QTest::addColumn<TPickCase>("c");
        // With today as 4 April, these plans fill the first and the last day column.
        const TFiles plans{{"20030404.txt", "four"}, {"20030410.txt", "ten\r\n\x97\x5C"}};
        // clang-format off
        const TPickCase cases[] = {
            // The text typed before any day was opened belongs to no day: today's plan replaces it (it is kept as a
            // loose draft).
            {.why = "first column", .today = Apr4, .before = plans, .column = 1, .inputsAfter = {"2003", "04", "04"},
             .editorAfter = "four", .after = plans},
            {.why = "last column", .today = Apr4, .before = plans, .column = 7, .inputsAfter = {"2003", "04", "10"},
             .editorAfter = "ten\n予", .after = plans},
            {.why = "across a month end", .today = QDate(2003, 4, 28), .before = {{"20030504.txt", "may"}},
             .column = 7, .inputsAfter = {"2003", "05", "04"}, .editorAfter = "may",
             .after = {{"20030504.txt", "may"}}},
            {.why = "across a year end: no file yet, none created", .today = QDate(2003, 12, 29), .column = 7,
             .inputsAfter = {"2004", "01", "04"}, .messages = {"予定が登録されていません"}},
            {.why = "header column is refused", .today = Apr4, .before = plans, .column = 0,
             .inputsAfter = {"2003", "", "00"}, .messages = {"選択できません"}, .editorAfter = "old", .after = plans},
        };
        // clang-format on
        for (const TPickCase &c : cases)
            QTest::newRow(c.why) << c;
    }
    // The editor starts as old; a row's editorAfter shows whether the pick replaced it.
    void pick()
    {
        QFETCH(TPickCase, c);
        TFormFixture f(c.today, c.before);
        f.form->RichEdit1->setPlainText("old");
        f.PickColumn(c.column);
        // A header pick must show exactly one system error box, with the caption checked, besides
        // the message.
        if (c.column == 0) {
            QCOMPARE(f.dialogs.size(), 1);
            QCOMPARE(f.dialogs[0].kind, ui::TShownDialog::TKind::SystemBox);
            QCOMPARE(f.dialogs[0].caption, QStringLiteral("エラー"));
        }
        QCOMPARE(f.TakeMessages(), c.messages);
        const QStringList inputs{f.form->EditYear->text(), f.form->ComboMonth->currentText(), f.form->EditDate->text()};
        QCOMPARE(inputs, c.inputsAfter);
        QCOMPARE(f.form->RichEdit1->toPlainText(), c.editorAfter);
        QCOMPARE(TFormFixture::Files(), c.after);
        // Every pick leaves no pending name, whether it loaded a file, found none or was refused.
        QCOMPARE(f.form->FileName, QByteArray());
    }

    // The strip fills the inputs in their two-digit forms, so View then names the same file.
    void pickThenView()
    {
        // Column 2 is 5 April: the pick loads p and View appends p again, with no message, which
        // holds only because both name the same file.
        TFormFixture f(Apr4, {{"20030405.txt", "p"}});
        f.PickColumn(2);
        f.Click(f.form->ButtonView);
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("p\np"));
        QCOMPARE(f.TakeMessages(), QStringList{});
    }

    // Unlike viewOfReadOnlyFile, which kept the editor, a pick that cannot open the file has still
    // set the day to 05 and emptied the editor.
    void pickReadOnlyFile()
    {
        TFormFixture f(Apr4, {{"20030405.txt", "p"}});
        QVERIFY(QFile::setPermissions("20030405.txt", ReadOnlyBits));
        f.form->RichEdit1->setPlainText("old");
        f.PickColumn(2);
        QCOMPARE(f.TakeMessages(), QStringList{"開けません"});
        QCOMPARE(f.form->EditDate->text(), QStringLiteral("05"));
        QCOMPARE(f.form->RichEdit1->toPlainText(), QString());
    }

    // Every pick of a strip cell runs the strip selection once: a press on a cell, also the current one, and
    // a key that moves the current cell. Steps: "click N" presses on the day row's cell N, "key K" presses
    // a key in the strip, "edit" types over the editor.
    void picksByMouseAndKeys_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("picks");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("editorAfter");

        // The header cell is current from the start, so clicking it again still fires a pick each
        // time, and each one is refused.
        QTest::newRow("the header cell, current from the start, on every click")
            << QStringList{"click 0", "click 0"} << QList<int>{0, 0} << QStringList{"選択できません", "選択できません"}
            << "old";
        // What was typed before is today's draft, and so is what is typed after the pick.
        QTest::newRow("the current day again keeps what was typed")
            << QStringList{"click 1", "edit", "click 1"} << QList<int>{1, 1} << QStringList{} << "typed";
        // From the header: Right picks 1 (4 April), Right picks 2 (5 April, no file, hence the
        // first message), Left picks 1, Home picks the header (refused) and End picks 10 April,
        // whose plan ends in the editor.
        QTest::newRow("arrow keys, Home and End pick once per move")
            << QStringList{"key Right", "key Right", "key Left", "key Home", "key End"} << QList<int>{1, 2, 1, 0, 7}
            << QStringList{"予定が登録されていません", "選択できません"} << "ten\n予";
        QTest::newRow("a drag along the strip picks where it ends")
            << QStringList{"drag 1 7"} << QList<int>{7} << QStringList{} << "ten\n予";
        QTest::newRow("a double click picks twice")
            << QStringList{"double-click 1"} << QList<int>{1, 1} << QStringList{} << "four";
        // None of these four keys changes the current cell here, so the spy records nothing and
        // the editor keeps old.
        QTest::newRow("a key that moves nothing picks nothing")
            << QStringList{"key Left", "key Up", "key Down", "key Tab"} << QList<int>{} << QStringList{} << "old";
    }
    void picksByMouseAndKeys()
    {
        QFETCH(QStringList, steps);
        const TFiles plans{{"20030404.txt", "four"}, {"20030410.txt", "ten\r\n\x97\x5C"}};
        TFormFixture f(Apr4, plans);
        // The spy records every SelectCell emission with its arguments, column first and row
        // second, which is how picks are counted below.
        QSignalSpy picks(f.form->SGToDo, &TStringGrid::SelectCell);
        f.form->RichEdit1->setPlainText("old");
        // The strip gets focus first, as a user tabbing into it would, before any key step is
        // sent.
        f.form->SGToDo->setFocus(Qt::TabFocusReason);
        const QMap<QString, Qt::Key> keys{{"Right", Qt::Key_Right}, {"Left", Qt::Key_Left}, {"Home", Qt::Key_Home},
                                          {"End", Qt::Key_End},     {"Up", Qt::Key_Up},     {"Down", Qt::Key_Down},
                                          {"Tab", Qt::Key_Tab}};
        // Each step is split at spaces; a step that is not a click, drag, double-click or key is
        // the edit step, which replaces the editor's text.
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            if (words[0] == "click")
                f.PickColumn(words[1].toInt());
            else if (words[0] == "drag")
                Drag(f.form->SGToDo, words[1].toInt(), words[2].toInt());
            else if (words[0] == "double-click")
                DoubleClick(f.form->SGToDo, words[1].toInt());
            else if (words[0] == "key")
                QTest::keyClick(f.form->SGToDo, keys.value(words[1]));
            else
                f.form->RichEdit1->setPlainText("typed");
        }
        QList<int> columns;
        // Every recorded pick must be on row 1, the day row; the columns are then compared in
        // order with the row's list.
        for (const QList<QVariant> &pick : picks) {
            QCOMPARE(pick.at(1).toInt(), 1); // the day row
            columns << pick.at(0).toInt();
        }
        QTEST(columns, "picks");
        QTEST(f.TakeMessages(), "messages");
        QTEST(f.form->RichEdit1->toPlainText(), "editorAfter");
    }

    // A focused button is pressed by Return, by Enter and by Space, once per key press.
    void keysPressAFocusedButton_data()
    {
        // Each row focuses one button by object name and presses one key; editorAfter and after
        // show what that button did, or that Escape did nothing.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("editorAfter");
        QTest::addColumn<TFiles>("after");

        const TFiles plan{{"20030405.txt", "p"}};
        QTest::newRow("Return on 表示") << "ButtonView" << int(Qt::Key_Return) << "x\np" << plan;
        QTest::newRow("Enter on 表示") << "ButtonView" << int(Qt::Key_Enter) << "x\np" << plan;
        QTest::newRow("Space on 表示") << "ButtonView" << int(Qt::Key_Space) << "x\np" << plan;
        QTest::newRow("Return on 保存") << "ButtonRefresh" << int(Qt::Key_Return) << ""
                                        << TFiles{{"20030405.txt", "x"}};
        QTest::newRow("Return on 削除") << "ButtonDel" << int(Qt::Key_Return) << "" << TFiles{};
        QTest::newRow("Escape presses nothing") << "ButtonDel" << int(Qt::Key_Escape) << "x" << plan;
    }
    void keysPressAFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        TFormFixture f(Apr4, {{"20030405.txt", "p"}});
        f.SetInputs("2003", April, "05");
        f.form->RichEdit1->setPlainText("x");
        auto *target = f.form->findChild<QPushButton *>(button);
        target->setFocus(Qt::TabFocusReason);
        // keyClick sends one press and one release, so View appends p to x only once, Save writes
        // x and empties the editor, and Delete removes the file.
        QTest::keyClick(target, Qt::Key(key));
        QTEST(f.form->RichEdit1->toPlainText(), "editorAfter");
        QTEST(TFormFixture::Files(), "after");
        QCOMPARE(f.TakeMessages(), QStringList{});
    }

    // What an input method in full-width mode types into the year and day inputs becomes ASCII digits as
    // it arrives; any other character stays as typed.
    void fullWidthDigits_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("committed"); // by an input method, else typed key by key
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");

        // clang-format off
        QTest::newRow("year, committed") << "EditYear" << true << "２００３" << "2003";
        QTest::newRow("year, typed") << "EditYear" << false << "２００３" << "2003";
        QTest::newRow("day, committed") << "EditDate" << true << "０１" << "01";
        QTest::newRow("day, typed") << "EditDate" << false << "０９" << "09";
        // Conversion happens per character, so full-width digits among ASCII ones still come out
        // as 2003.
        QTest::newRow("mixed with ASCII") << "EditYear" << false << "2０0３" << "2003";
        // Only full-width digits are converted; the full-width letter after them is kept as typed.
        QTest::newRow("other full-width characters stay") << "EditDate" << true << "０ａ" << "0ａ";
        QTest::newRow("kanji numbers stay") << "EditDate" << true << "一二" << "一二";
        // clang-format on
    }
    // Either commits the whole string in one input-method event or sends it one key at a time
    // through TypeKeys; both paths must give the shown text.
    void fullWidthDigits()
    {
        QFETCH(QString, input);
        QFETCH(bool, committed);
        QFETCH(QString, typed);
        TFormFixture f(Apr4);
        auto *edit = f.form->findChild<QLineEdit *>(input);
        edit->setFocus(Qt::TabFocusReason);
        // The check compares the field's whole text, so anything already in it is removed first.
        edit->clear();
        if (committed) {
            QInputMethodEvent event;
            event.setCommitString(typed);
            QApplication::sendEvent(edit, &event);
        } else {
            TypeKeys(edit, typed);
        }
        QTEST(edit->text(), "shown");
    }

    // The three commands work on the file of the date typed in full-width digits.
    void commandsOnFullWidthDate()
    {
        // The year and day are typed in full-width digits and must still name 20030405.txt for all
        // three buttons: View loads p, Save writes p back unchanged and Delete removes the file,
        // with no message.
        TFormFixture f(Apr4, {{"20030405.txt", "p"}});
        for (QLineEdit *edit : {f.form->EditYear, f.form->EditDate})
            edit->clear();
        TypeKeys(f.form->EditYear, "２００３");
        f.form->ComboMonth->setCurrentIndex(April);
        TypeKeys(f.form->EditDate, "０５");
        f.Click(f.form->ButtonView);
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("p"));
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(TFormFixture::Files(), (TFiles{{"20030405.txt", "p"}}));
        f.Click(f.form->ButtonDel);
        QCOMPARE(TFormFixture::Files(), TFiles{});
        QCOMPARE(f.TakeMessages(), QStringList{});
    }

    // Tab leaves the editor, but a plan that holds tab characters keeps them through View and Save.
    void tabCharactersInAPlan()
    {
        // The file's tabs survive View as tab characters, and Save writes them back with the CRLF
        // restored, so the bytes match exactly.
        const QByteArray plan = "\t9:00\tmeeting\r\na\tb";
        TFormFixture f(Apr4, {{"20030405.txt", plan}});
        f.SetInputs("2003", April, "05");
        f.Click(f.form->ButtonView);
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("\t9:00\tmeeting\na\tb"));
        f.form->RichEdit1->setFocus(Qt::TabFocusReason);
        // Tab in the editor moves focus to the Save button instead of inserting a tab character.
        QTest::keyClick(f.form->RichEdit1, Qt::Key_Tab);
        QCOMPARE(FocusName(), QStringLiteral("ButtonRefresh"));
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(TFormFixture::Files(), (TFiles{{"20030405.txt", plan}}));
        QCOMPARE(f.TakeMessages(), QStringList{});
    }

    // A strip day's plan through View, Save and Delete: the mark follows the file.
    void markFollowsTheFile()
    {
        // 6 April is index 2: a View that finds nothing leaves no mark, Save adds it, Delete
        // removes it along with the file, and the only message is View's.
        TFormFixture f(Apr4);
        f.SetInputs("2003", April, "06");
        f.Click(f.form->ButtonView); // no plan, and no file made for it
        QCOMPARE(f.Marks(), QStringLiteral("......."));
        f.form->RichEdit1->setPlainText("plan");
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(f.Marks(), QStringLiteral("..○...."));
        f.Click(f.form->ButtonDel);
        QCOMPARE(f.Marks(), QStringLiteral("......."));
        QCOMPARE(TFormFixture::Files(), TFiles{});
        QCOMPARE(f.TakeMessages(), QStringList{"予定が登録されていません"});
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
