// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The window with a plans folder that other programs change too: a sync tool, an editor, another planner.

#include "FormFixture.h"
#include "PlanFiles.h"
#include "PlanFolder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

namespace {

const QDate Apr4(2003, 4, 4); // the strip shows 4 to 10 April 2003
constexpr int April = 3;      // the month choice's index of "04"
constexpr int Timeout = 5000; // for what the folder's notifications bring, in ms

// The questions name the day they are about: the target of a Save may be a day the inputs no longer show.
const QString SaveText = "2003年4月5日の予定はほかの場所で変更されています。\n"
                         "「両方残す」: 保存せず、ほかの場所の予定を編集欄の末尾に加えます。\n"
                         "「上書き保存」: ほかの場所の変更を消して保存します。";
const QStringList SaveButtons{"両方残す", "上書き保存"};
const QString DeleteText = "2003年4月5日の予定はほかの場所で変更されています。\n"
                           "「削除しない」: 削除せず、ほかの場所の予定を編集欄の末尾に加えます。\n"
                           "「削除」: ほかの場所の変更ごと削除します。";
const QStringList DeleteButtons{"削除しない", "削除"};
const QString ConflictText = "この日の予定には、同期ツールが残した別の版があります:\n";

const QByteArray Kaigi = "\xE4\xBC\x9A\xE8\xAD\xB0"; // 会議 in UTF-8

QTimer *Timer(TFormFixture &f, const char *name)
{
    return f.form->findChild<QTimer *>(QString::fromLatin1(name));
}

// Waits until the window has no check pending, running or about to be applied, so that what a test counts
// starts from a quiet window.
bool Quiet(TFormFixture &f)
{
    return QTest::qWaitFor([&f] { return f.form->Folder().Quiet(); }, Timeout);
}

// What another program does in the folder, one step at a time:
// "write NAME TEXT" writes in place (the file keeps its inode), "remove NAME", "rename FROM TO" (over what
// is there, as a sync tool's rename does), "mkdir NAME".
void Do(const QString &step)
{
    const QStringList words = step.split(u' ');
    if (words[0] == "write")
        TScratchDir::Write(words[1], words.mid(2).join(u' ').toUtf8());
    else if (words[0] == "remove")
        QFile::remove(words[1]);
    else if (words[0] == "rename")
        QVERIFY(std::rename(qPrintable(words[1]), qPrintable(words[2])) == 0);
    else if (words[0] == "mkdir")
        QVERIFY(QDir().mkdir(words[1]));
    else
        QFAIL(qPrintable("unknown step " + step));
}

// The version another machine sends: other bytes, with a time older than the one they replace.
void WriteElsewhere(const QString &name, const QByteArray &bytes)
{
    TScratchDir::Write(name, bytes);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
}

QStringList Labels(TFormFixture &f)
{
    QStringList labels;
    for (int k = 1; k <= 7; ++k)
        labels << f.form->SGToDo->horizontalHeaderItem(k)->text();
    return labels;
}

// How the window came to know the plan of 5 April before the change elsewhere.
enum class TSeen { View, Pick, Save, Delete, Never };

void SeePlan(TFormFixture &f, TSeen seen)
{
    f.SetInputs("2003", April, "05");
    switch (seen) {
    case TSeen::View:
        f.Click(f.form->ButtonView);
        break;
    case TSeen::Pick:
        f.PickColumn(2);
        break;
    case TSeen::Save:
        f.form->RichEdit1->setPlainText("our1");
        f.Click(f.form->ButtonRefresh);
        break;
    case TSeen::Delete:
        f.Click(f.form->ButtonDel);
        break;
    case TSeen::Never:
        break;
    }
    f.form->RichEdit1->setPlainText("mine");
}

constexpr int NoAnswer = -1; // the question is left to its default

struct TChangeCase {
    const char *why = "";
    TSeen seen = TSeen::View;
    QByteArray elsewhere{}; // what 20030405.txt holds then; "<missing>": removed
    int answer = NoAnswer;  // a ui::TChoice
    bool asked = false;
    QByteArray fileAfter{};
    QString editorAfter{};
};

// A user's way through the days, with another program's writes in between, one step a word group:
// "view DD" (View of April DD), "pick K" (strip column K), "inputs DD", "type TEXT", "save", "delete",
// "elsewhere NAME TEXT" (another machine's version of the file).
void Act(TFormFixture &f, const QString &step)
{
    const QStringList words = step.split(u' ');
    const QString rest = words.mid(1).join(u' ');
    if (words[0] == "view") {
        f.SetInputs("2003", April, rest);
        f.Click(f.form->ButtonView);
    } else if (words[0] == "pick") {
        f.PickColumn(rest.toInt());
    } else if (words[0] == "inputs") {
        f.SetInputs("2003", April, rest);
    } else if (words[0] == "type") {
        f.form->RichEdit1->setPlainText(rest);
    } else if (words[0] == "save") {
        f.Click(f.form->ButtonRefresh);
    } else if (words[0] == "delete") {
        f.Click(f.form->ButtonDel);
    } else if (words[0] == "elsewhere") {
        WriteElsewhere(words[1], words.mid(2).join(u' ').toUtf8());
    } else {
        QFAIL(qPrintable("unknown step " + step));
    }
}

// The texts of the questions asked so far, up to their first line's "の予定", and forgets all dialogs.
QStringList TakeQuestionDays(TFormFixture &f)
{
    QStringList days;
    for (const ui::TShownDialog &d : f.dialogs) {
        if (d.kind == ui::TShownDialog::TKind::Question)
            days.append(d.text.left(d.text.indexOf(QStringLiteral("の予定"))));
    }
    f.dialogs.clear();
    return days;
}

struct TConflictCase {
    const char *why = "";
    TFiles before{};
    bool pick = false; // else View
    QStringList messages{};
    QString editorAfter{};
};

} // namespace

Q_DECLARE_METATYPE(TChangeCase)
Q_DECLARE_METATYPE(TConflictCase)

class TestSharedPlans : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }
    void cleanup()
    {
        ui::SetQuestionAnswer(nullptr);
        SetBeforeReplaceHook(nullptr);
    }

    // Another program adds, replaces, empties and removes plans; the marks follow without a click.
    void marksFollowTheFolder_data()
    {
        QTest::addColumn<TFiles>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("marks");

        QTest::newRow("a plan arrives as Syncthing writes it")
            << TFiles{}
            << QStringList{"write .syncthing.20030406.txt.tmp new", "rename .syncthing.20030406.txt.tmp 20030406.txt"}
            << "..○....";
        QTest::newRow("a plan replaced, by remove and rename, with an empty one")
            << TFiles{{"20030405.txt", "old"}}
            << QStringList{"write .syncthing.20030405.txt.tmp", "remove 20030405.txt",
                           "rename .syncthing.20030405.txt.tmp 20030405.txt"}
            << ".......";
        QTest::newRow("a plan removed") << TFiles{{"20030405.txt", "old"}} << QStringList{"remove 20030405.txt"}
                                        << ".......";
        QTest::newRow("a plan emptied in place")
            << TFiles{{"20030405.txt", "old"}} << QStringList{"write 20030405.txt"} << ".......";
        QTest::newRow("an empty file written in place")
            << TFiles{{"20030405.txt", ""}} << QStringList{"write 20030405.txt x"} << ".○.....";
        QTest::newRow("a plan renamed to another day")
            << TFiles{{"20030405.txt", "p"}} << QStringList{"rename 20030405.txt 20030410.txt"} << "......○";
    }
    void marksFollowTheFolder()
    {
        QFETCH(TFiles, before);
        QFETCH(QStringList, steps);
        QFETCH(QString, marks);
        TFormFixture f(Apr4, before);
        for (const QString &step : steps)
            Do(step);
        QTRY_COMPARE_WITH_TIMEOUT(f.Marks(), marks, Timeout);
    }

    // A rename puts a new file under the plan's name: its watch is set again, so that a later write in
    // place, which tells the folder nothing, is seen too.
    void watchIsSetAgainAfterARename()
    {
        TFormFixture f(Apr4, {{"20030405.txt", "a"}});
        QVERIFY(Quiet(f));
        QSignalSpy checks(Timer(f, "settle"), &QTimer::timeout);
        for (const char *step : {"write .syncthing.20030405.txt.tmp b", "remove 20030405.txt",
                                 "rename .syncthing.20030405.txt.tmp 20030405.txt"})
            Do(step);
        QTRY_VERIFY_WITH_TIMEOUT(checks.count() >= 1, Timeout);
        QVERIFY(Quiet(f));
        QCOMPARE(f.Marks(), QStringLiteral(".○....."));
        Do("write 20030405.txt");
        QTRY_COMPARE_WITH_TIMEOUT(f.Marks(), QStringLiteral("......."), Timeout);
    }

    // A burst of notifications waits until it settles and is checked once; only the day's own cell changes,
    // and the check itself (which sets the watches again) causes no further one.
    void aBurstIsCheckedOnceSettled()
    {
        TFormFixture f(Apr4);
        QVERIFY(Quiet(f));
        QTimer *settle = Timer(f, "settle");
        QSignalSpy checks(settle, &QTimer::timeout);
        QSignalSpy cells(f.form->SGToDo->model(), &QAbstractItemModel::dataChanged);
        for (const char *step : {"write .syncthing.20030406.txt.tmp a", "remove 20030406.txt",
                                 "rename .syncthing.20030406.txt.tmp 20030406.txt", "write 20030406.txt ab"})
            Do(step);
        QTRY_VERIFY_WITH_TIMEOUT(settle->isActive(), Timeout);
        QCOMPARE(f.Marks(), QStringLiteral(".......")); // not before the changes settle
        QTRY_COMPARE_WITH_TIMEOUT(f.Marks(), QStringLiteral("..○...."), Timeout);
        QTest::qWait(3 * settle->interval());
        QCOMPARE(checks.count(), 1);
        QVERIFY(!cells.isEmpty());
        for (const QList<QVariant> &changed : cells) // the day's cell alone
            QCOMPARE(changed.at(0).toModelIndex().column(), 3);
    }

    // A sync tool's own files and folders are no plans: they change no mark, make no cell flicker and are
    // left as they are.
    void syncToolFilesAreLeftAlone()
    {
        TFormFixture f(Apr4, {{"20030405.txt", "p"}});
        QVERIFY(Quiet(f));
        QSignalSpy checks(Timer(f, "settle"), &QTimer::timeout);
        QSignalSpy cells(f.form->SGToDo->model(), &QAbstractItemModel::dataChanged);
        for (const char *step : {"write .syncthing.20030406.txt.tmp x", "write ~syncthing~20030407.txt.tmp y",
                                 "mkdir .stfolder", "mkdir .stversions", "remove .syncthing.20030406.txt.tmp"})
            Do(step);
        QTRY_VERIFY_WITH_TIMEOUT(checks.count() >= 1, Timeout);
        QVERIFY(Quiet(f));
        QCOMPARE(cells.count(), 0);
        QCOMPARE(f.Marks(), QStringLiteral(".○....."));
        QCOMPARE(f.dir.Entries(),
                 (QStringList{".stfolder", ".stversions", "20030405.txt", "~syncthing~20030407.txt.tmp"}));
        QCOMPARE(TScratchDir::Read("~syncthing~20030407.txt.tmp"), QByteArray("y"));
    }

    // Without any notification (a network share), the strip is right after the next check: the one every
    // minute, the one when the window is activated, or one asked for directly.
    void checksWithoutNotifications_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("the check itself") << "direct";
        QTest::newRow("the minute's check") << "minute";
        QTest::newRow("activation") << "activation";
    }
    void checksWithoutNotifications()
    {
        QFETCH(QString, by);
        TFormFixture f(Apr4, {{"20030405.txt", "p"}});
        QVERIFY(Quiet(f));
        f.form->findChild<QFileSystemWatcher *>()->blockSignals(true);
        QTimer *minute = Timer(f, "recheck");
        QVERIFY(minute->isActive());
        QVERIFY(minute->interval() <= 60 * 1000);
        Do("remove 20030405.txt");
        Do("write 20030406.txt q");
        if (by == "direct") {
            f.form->RecheckStrip();
            QCOMPARE(f.Marks(), QStringLiteral("..○...."));
            return;
        }
        if (by == "minute") {
            minute->setInterval(10);
        } else {
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(f.form.get(), &activate);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.Marks(), QStringLiteral("..○...."), Timeout);
    }

    // The strip moves to the clock's new today; what the user has in the inputs and the editor stays.
    void stripFollowsTheDate_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("marks"); // plans on 4 April and 11 April

        QTest::newRow("midnight") << Apr4 << QDate(2003, 4, 5)
                                  << QStringList{"土 4/5", "日 4/6", "月 4/7", "火 4/8", "水 4/9", "木 4/10", "金 4/11"}
                                  << "......○";
        QTest::newRow("woken after the weekend")
            << Apr4 << QDate(2003, 4, 7)
            << QStringList{"月 4/7", "火 4/8", "水 4/9", "木 4/10", "金 4/11", "土 4/12", "日 4/13"} << "....○..";
        QTest::newRow("the clock set back a day")
            << QDate(2003, 4, 5) << Apr4
            << QStringList{"金 4/4", "土 4/5", "日 4/6", "月 4/7", "火 4/8", "水 4/9", "木 4/10"} << "○......";
        QTest::newRow("into a new year") << QDate(2003, 12, 31) << QDate(2004, 1, 1)
                                         << QStringList{"木 1/1", "金 1/2", "土 1/3", "日 1/4",
                                                        "月 1/5", "火 1/6", "水 1/7"}
                                         << ".......";
    }
    void stripFollowsTheDate()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QDate today = from;
        TFormFixture f([&today] { return today; }, {{"20030404.txt", "four"}, {"20030411.txt", "eleven"}});
        f.SetInputs("2002", 0, "31");
        f.form->RichEdit1->setPlainText("typed");
        f.form->FollowTheDate(); // the clock has not moved: nothing changes
        QCOMPARE(f.form->StartDate, from);

        today = to;
        f.form->FollowTheDate();
        QCOMPARE(f.form->StartDate, to);
        QTEST(Labels(f), "labels");
        QTEST(f.Marks(), "marks");
        QCOMPARE(f.form->MonthCalendar1->selectedDate(), to);
        const QStringList inputs{f.form->EditYear->text(), f.form->ComboMonth->currentText(), f.form->EditDate->text()};
        QCOMPARE(inputs, (QStringList{"2002", "01", "31"}));
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("typed"));
        QCOMPARE(f.form->StripColumnOfFile(PlanFileName(to.addDays(6))), std::optional<int>(7));
        QCOMPARE(f.form->StripColumnOfFile(PlanFileName(to.addDays(-1))), std::nullopt);
        QCOMPARE(f.TakeMessages(), QStringList{});
    }

    // A new day's holidays come with it: the strip's names and colours and the calendar's formats are those
    // of the days it shows now, not of the days it started with.
    void holidaysFollowTheDate()
    {
        QDate today(2019, 4, 23);
        TFormFixture f([&today] { return today; });
        const QColor plain = f.form->SGToDo->horizontalHeaderItem(1)->data(Qt::ForegroundRole).value<QColor>();
        today = QDate(2019, 4, 30);
        f.form->FollowTheDate();
        QStringList names;
        for (int k = 1; k <= 7; ++k)
            names << f.form->SGToDo->horizontalHeaderItem(k)->toolTip();
        QCOMPARE(names,
                 (QStringList{"国民の休日", "天皇の即位の日", "国民の休日", "憲法記念日", "みどりの日", "こどもの日",
                              "振替休日"}));
        const QColor red = f.form->SGToDo->horizontalHeaderItem(1)->data(Qt::ForegroundRole).value<QColor>();
        QVERIFY(red != plain);
        QCOMPARE(f.form->MonthCalendar1->dateTextFormat(QDate(2019, 5, 6)).toolTip(), QStringLiteral("振替休日"));
    }

    // Nothing has to press anything: the window asks the clock at midnight (one wake-up a day, not one every
    // few seconds while idle), at every minute's check (a machine woken from sleep) and whenever it is
    // activated.
    void dateIsCheckedAtMidnightAndActivation_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("midnight") << "midnight";
        QTest::newRow("the minute's check") << "recheck";
    }
    void dateIsCheckedAtMidnightAndActivation()
    {
        QFETCH(QString, by);
        QDate today = Apr4;
        TFormFixture f([&today] { return today; });
        QTimer *midnight = Timer(f, "midnight");
        QTRY_VERIFY_WITH_TIMEOUT(midnight->isActive(), Timeout); // set once the first frame is shown
        QVERIFY(midnight->isSingleShot());
        const qint64 untilMidnight =
            QDateTime::currentDateTime().msecsTo(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
        QVERIFY2(
            qAbs(midnight->remainingTime() - untilMidnight) < 2000,
            qPrintable(
                QStringLiteral("%1 ms left, %2 ms to midnight").arg(midnight->remainingTime()).arg(untilMidnight)));

        today = QDate(2003, 4, 5);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(f.form.get(), &activate);
        QCOMPARE(f.form->StartDate, today);

        today = QDate(2003, 4, 6);
        Timer(f, qPrintable(by))->start(10);
        QTRY_COMPARE_WITH_TIMEOUT(f.form->StartDate, today, Timeout);
        QCOMPARE(Labels(f).first(), QStringLiteral("日 4/6"));
        QVERIFY(midnight->isActive()); // set again for the next midnight
        QVERIFY(midnight->remainingTime() > 1000);
    }

    // A plans folder removed and made again at its path (a restore, a sync tool, a script): while it is gone
    // the strip has no marks and the commands say they cannot reach it; once it is back, the window works in
    // the new folder, marks and commands alike.
    void aFolderMadeAgainIsFollowed()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps a program's working folder from being removed");
#endif
        TFormFixture f(Apr4, {{"20030404.txt", "four"}});
        QVERIFY(Quiet(f));
        const QString path = f.dir.Path();
        QVERIFY(QDir(path).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(f.Marks(), QStringLiteral("......."), Timeout);

        f.SetInputs("2003", April, "05");
        f.form->RichEdit1->setPlainText("mine");
        f.Click(f.form->ButtonRefresh);
        f.Click(f.form->ButtonView);
        f.Click(f.form->ButtonDel);
        f.PickColumn(1);
        QCOMPARE(f.TakeMessages(), (QStringList{"開けません", "開けません", "削除できません", "開けません"}));
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("mine"));
        QVERIFY(!QFileInfo::exists(path));

        QVERIFY(QDir().mkpath(path));
        TScratchDir::Write(path + "/20030406.txt", "six");
        QTRY_COMPARE_WITH_TIMEOUT(f.Marks(), QStringLiteral("..○...."), Timeout);
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(f.TakeMessages(), QStringList{});
        QCOMPARE(TScratchDir::Read(path + "/20030405.txt"), QByteArray("mine"));
        QCOMPARE(f.Marks(), QStringLiteral(".○○...."));
    }

    // After the date moved, the commands and the watches work on the new seven days.
    void newDaysAreWatchedAndMarked()
    {
        QDate today = Apr4;
        TFormFixture f([&today] { return today; }, {{"20030411.txt", ""}, {"20030405.txt", "five"}});
        today = QDate(2003, 4, 5);
        f.form->FollowTheDate();
        QVERIFY(Quiet(f));
        Do("write 20030411.txt now"); // in place: only a watch on the file itself tells of it
        QTRY_COMPARE_WITH_TIMEOUT(f.Marks(), QStringLiteral("○.....○"), Timeout);

        f.PickColumn(1);
        QCOMPARE(f.form->RichEdit1->toPlainText(), QStringLiteral("five"));
        f.SetInputs("2003", April, "10");
        f.form->RichEdit1->setPlainText("ten");
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(f.Marks(), QStringLiteral("○....○○"));
        QCOMPARE(f.TakeMessages(), QStringList{});
    }

    // Save over a plan that another machine changed since this window read or wrote it asks first; the
    // other version is newer in content but older in time, and of the same size.
    void saveChecksForChangesElsewhere_data()
    {
        QTest::addColumn<TChangeCase>("c");
        const int Keep = int(ui::TChoice::Safe);
        const int Overwrite = int(ui::TChoice::Risky);
        // clang-format off
        const TChangeCase cases[] = {
            {.why = "viewed, changed: the default keeps both", .elsewhere = "new1", .asked = true,
             .fileAfter = "new1", .editorAfter = "mine\nnew1"},
            {.why = "viewed, changed: keep both", .elsewhere = "new1", .answer = Keep, .asked = true,
             .fileAfter = "new1", .editorAfter = "mine\nnew1"},
            {.why = "viewed, changed: overwrite", .elsewhere = "new1", .answer = Overwrite, .asked = true,
             .fileAfter = "mine"},
            {.why = "picked, changed", .seen = TSeen::Pick, .elsewhere = "new1", .asked = true, .fileAfter = "new1",
             .editorAfter = "mine\nnew1"},
            {.why = "saved here, changed", .seen = TSeen::Save, .elsewhere = "new1", .asked = true,
             .fileAfter = "new1", .editorAfter = "mine\nnew1"},
            {.why = "deleted here, written again elsewhere", .seen = TSeen::Delete, .elsewhere = "new1", .asked = true,
             .fileAfter = "new1", .editorAfter = "mine\nnew1"},
            {.why = "a UTF-8 version arrives", .elsewhere = Kaigi, .asked = true, .fileAfter = Kaigi,
             .editorAfter = "mine\n会議"},
            {.why = "deleted here, still missing", .seen = TSeen::Delete, .elsewhere = "<missing>",
             .fileAfter = "mine"},
            {.why = "viewed, removed elsewhere", .elsewhere = "<missing>", .fileAfter = "mine"},
            {.why = "viewed, emptied elsewhere", .elsewhere = "", .fileAfter = "mine"},
            {.why = "viewed, only its time changed", .elsewhere = "old1", .fileAfter = "mine"},
            {.why = "saved here, only its time changed", .seen = TSeen::Save, .elsewhere = "our1", .fileAfter = "mine"},
            {.why = "never read here", .seen = TSeen::Never, .elsewhere = "new1", .fileAfter = "mine"},
        };
        // clang-format on
        for (const TChangeCase &c : cases)
            QTest::newRow(c.why) << c;
    }
    void saveChecksForChangesElsewhere()
    {
        QFETCH(TChangeCase, c);
        TFormFixture f(Apr4, {{"20030405.txt", "old1"}});
        SeePlan(f, c.seen);
        f.dialogs.clear();
        if (c.elsewhere == "<missing>")
            QFile::remove("20030405.txt");
        else
            WriteElsewhere("20030405.txt", c.elsewhere);
        if (c.answer != NoAnswer)
            ui::SetQuestionAnswer([&c](const ui::TShownDialog &) { return ui::TChoice(c.answer); });
        f.Click(f.form->ButtonRefresh);

        QCOMPARE(f.dialogs.size(), c.asked ? 1 : 0);
        if (c.asked) {
            QCOMPARE(f.dialogs[0].kind, ui::TShownDialog::TKind::Question);
            QCOMPARE(f.dialogs[0].caption, QStringLiteral("カレンダー"));
            QCOMPARE(f.dialogs[0].text, SaveText);
            QCOMPARE(f.dialogs[0].buttons, SaveButtons);
        }
        QCOMPARE(TScratchDir::Read("20030405.txt"), c.fileAfter);
        QCOMPARE(f.form->RichEdit1->toPlainText(), c.editorAfter);
        QCOMPARE(f.Marks(), QStringLiteral(".○....."));
        if (c.editorAfter.isEmpty())
            return;
        // Both versions are in the editor now: once merged, Save goes through without a second question.
        f.dialogs.clear();
        f.Click(f.form->ButtonRefresh);
        QCOMPARE(f.form->RichEdit1->toPlainText(), QString());
        f.Click(f.form->ButtonView);
        QCOMPARE(f.form->RichEdit1->toPlainText(), c.editorAfter);
        QCOMPARE(f.TakeMessages(), QStringList{});
    }

    void deleteChecksForChangesElsewhere_data()
    {
        QTest::addColumn<TChangeCase>("c");
        const int Keep = int(ui::TChoice::Safe);
        const int Delete = int(ui::TChoice::Risky);
        // clang-format off
        const TChangeCase cases[] = {
            {.why = "viewed, changed: the default keeps it", .elsewhere = "new1", .asked = true, .fileAfter = "new1",
             .editorAfter = "mine\nnew1"},
            {.why = "viewed, changed: keep it", .elsewhere = "new1", .answer = Keep, .asked = true,
             .fileAfter = "new1", .editorAfter = "mine\nnew1"},
            {.why = "viewed, changed: delete", .elsewhere = "new1", .answer = Delete, .asked = true,
             .fileAfter = "<missing>"},
            {.why = "saved here, changed", .seen = TSeen::Save, .elsewhere = "new1", .asked = true,
             .fileAfter = "new1", .editorAfter = "mine\nnew1"},
            {.why = "viewed, only its time changed", .elsewhere = "old1", .fileAfter = "<missing>"},
            {.why = "viewed, emptied elsewhere", .elsewhere = "", .fileAfter = "<missing>"},
            {.why = "never read here", .seen = TSeen::Never, .elsewhere = "new1", .fileAfter = "<missing>"},
        };
        // clang-format on
        for (const TChangeCase &c : cases)
            QTest::newRow(c.why) << c;
    }
    void deleteChecksForChangesElsewhere()
    {
        QFETCH(TChangeCase, c);
        TFormFixture f(Apr4, {{"20030405.txt", "old1"}});
        SeePlan(f, c.seen);
        f.dialogs.clear();
        WriteElsewhere("20030405.txt", c.elsewhere);
        if (c.answer != NoAnswer)
            ui::SetQuestionAnswer([&c](const ui::TShownDialog &) { return ui::TChoice(c.answer); });
        f.Click(f.form->ButtonDel);

        QCOMPARE(f.dialogs.size(), c.asked ? 1 : 0);
        if (c.asked) {
            QCOMPARE(f.dialogs[0].kind, ui::TShownDialog::TKind::Question);
            QCOMPARE(f.dialogs[0].text, DeleteText);
            QCOMPARE(f.dialogs[0].buttons, DeleteButtons);
        }
        QCOMPARE(TScratchDir::Read("20030405.txt"), c.fileAfter);
        QCOMPARE(f.form->RichEdit1->toPlainText(), c.editorAfter);
        QCOMPARE(f.Marks(), c.fileAfter == "<missing>" ? QStringLiteral(".......") : QStringLiteral(".○....."));
    }

    // The real dialog: the safe button is the default and the escape button, so Return, Escape and closing
    // the dialog choose it; only a click on the other one goes on.
    void questionDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("choice");
        QTest::newRow("Escape") << "Escape" << int(ui::TChoice::Safe);
        QTest::newRow("Return") << "Return" << int(ui::TChoice::Safe);
        QTest::newRow("closing it") << "close" << int(ui::TChoice::Safe);
        QTest::newRow("the safe button") << "両方残す" << int(ui::TChoice::Safe);
        QTest::newRow("the other button") << "上書き保存" << int(ui::TChoice::Risky);
    }
    void questionDialog()
    {
        QFETCH(QString, action);
        ui::SetDialogSink(nullptr);
        QString title, text, defaultButton, escapeButton;
        QStringList names;
        bool acted = false;
        bool forced = false;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (waited.elapsed() > 10000) { // the action did not end the dialog: end it and fail
                forced = true;
                box->done(0);
                return;
            }
            if (acted)
                return;
            acted = true;
            title = box->windowTitle();
            text = box->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
            for (QAbstractButton *button : box->buttons())
                names << button->accessibleName();
            if (action == "Escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else if (action == "Return")
                QTest::keyClick(box, Qt::Key_Return);
            else if (action == "close")
                box->close();
            else
                for (QAbstractButton *button : box->buttons())
                    if (button->text() == action)
                        button->click();
        });
        poll.start();
        const ui::TChoice choice = ui::Ask(SaveText, SaveButtons[0], SaveButtons[1]);
        poll.stop();
        QVERIFY(!forced);
        QTEST(int(choice), "choice");
        QCOMPARE(title, QStringLiteral("カレンダー"));
        QCOMPARE(text, SaveText);
        QCOMPARE(defaultButton, SaveButtons[0]);
        QCOMPARE(escapeButton, SaveButtons[0]);
        names.sort();
        QStringList buttons = SaveButtons;
        buttons.sort();
        QCOMPARE(names, buttons);
    }

    // Viewing or picking a day names the versions a sync tool set aside for it, in one message after the
    // load's own, and leaves them as they are.
    // The window remembers every plan it read, wrote or found missing, whatever days came in between: a Save
    // or Delete asks whenever the file holds something other than what the window last saw of it. Looking at
    // a day without a plan writes nothing.
    void everyPlanSeenIsRemembered_data()
    {
        QTest::addColumn<TFiles>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("asked"); // the days the questions named
        QTest::addColumn<TFiles>("after");
        QTest::addColumn<QString>("editor");
        const TFiles five{{"20030405.txt", "old"}};
        const TFiles fiveSix{{"20030405.txt", "old"}, {"20030406.txt", "six"}};
        // clang-format off
        QTest::newRow("View, View of another day, back, Save")
            << fiveSix << QStringList{"view 05", "elsewhere 20030405.txt new", "view 06", "inputs 05", "type mine", "save"}
            << QStringList{"2003年4月5日"} << TFiles{{"20030405.txt", "new"}, {"20030406.txt", "six"}} << "mine\nnew";
        QTest::newRow("View, picks of other days, Delete")
            << fiveSix << QStringList{"view 05", "pick 3", "pick 4", "elsewhere 20030405.txt new", "inputs 05", "delete"}
            << QStringList{"2003年4月5日"} << TFiles{{"20030405.txt", "new"}, {"20030406.txt", "six"}} << "new";
        // The pick ends the name the View left pending: Save writes the day the editor shows.
        QTest::newRow("View of a day without a plan, a pick, a plan arrives, Save to the picked day")
            << TFiles{} << QStringList{"view 05", "pick 3", "elsewhere 20030405.txt new", "type mine", "save"}
            << QStringList{} << TFiles{{"20030405.txt", "new"}, {"20030406.txt", "mine"}} << "";
        QTest::newRow("a pick of a day without a plan, another pick, a plan arrives, Save")
            << TFiles{} << QStringList{"pick 2", "pick 5", "elsewhere 20030405.txt new", "inputs 05", "type mine",
                                       "save"}
            << QStringList{"2003年4月5日"} << TFiles{{"20030405.txt", "new"}} << "mine\nnew";
        QTest::newRow("Save, Save of another day, a change, Save again")
            << five << QStringList{"inputs 05", "type a", "save", "inputs 06", "type b", "save",
                                   "elsewhere 20030405.txt new", "inputs 05", "type mine", "save"}
            << QStringList{"2003年4月5日"} << TFiles{{"20030405.txt", "new"}, {"20030406.txt", "b"}} << "mine\nnew";
        QTest::newRow("Delete, a pick of another day, written again elsewhere, Save")
            << five << QStringList{"inputs 05", "delete", "pick 3", "elsewhere 20030405.txt new", "inputs 05",
                                   "type mine", "save"}
            << QStringList{"2003年4月5日"} << TFiles{{"20030405.txt", "new"}} << "mine\nnew";
        QTest::newRow("Views of days without a plan write nothing")
            << TFiles{} << QStringList{"view 05", "pick 3", "view 07", "pick 1"} << QStringList{} << TFiles{} << "";
        QTest::newRow("a day never looked at is saved over without a question")
            << fiveSix << QStringList{"view 06", "elsewhere 20030405.txt new", "inputs 05", "type mine", "save"}
            << QStringList{} << TFiles{{"20030405.txt", "mine"}, {"20030406.txt", "six"}} << "";
        QTest::newRow("after a merge, the merged text is saved without a question")
            << fiveSix << QStringList{"view 05", "view 06", "elsewhere 20030405.txt new", "inputs 05", "type mine",
                                      "save", "save"}
            << QStringList{"2003年4月5日"} << TFiles{{"20030405.txt", "mine\r\nnew"}, {"20030406.txt", "six"}} << "";
        // clang-format on
    }
    void everyPlanSeenIsRemembered()
    {
        QFETCH(TFiles, before);
        QFETCH(QStringList, steps);
        TFormFixture f(Apr4, before);
        for (const QString &step : steps)
            Act(f, step);
        QTEST(TakeQuestionDays(f), "asked");
        QTEST(TFormFixture::Files(), "after");
        QTEST(f.form->RichEdit1->toPlainText(), "editor");
    }

    // A version that arrives after the check, while the new text is written (seconds on a slow share), is
    // found right before the replace and asked about as one that arrived before.
    void aVersionArrivingWhileWritingIsAskedAbout_data()
    {
        QTest::addColumn<bool>("remove"); // else Save
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("fileAfter");
        QTest::addColumn<QString>("editorAfter");
        const int Keep = int(ui::TChoice::Safe);
        const int GoOn = int(ui::TChoice::Risky);
        QTest::newRow("Save, keep both") << false << Keep << QByteArray("new") << "mine\nnew";
        QTest::newRow("Save, overwrite") << false << GoOn << QByteArray("mine") << "";
        QTest::newRow("Delete, keep it") << true << Keep << QByteArray("new") << "mine\nnew";
        QTest::newRow("Delete, delete") << true << GoOn << QByteArray("<missing>") << "";
    }
    void aVersionArrivingWhileWritingIsAskedAbout()
    {
        QFETCH(bool, remove);
        QFETCH(int, answer);
        TFormFixture f(Apr4, {{"20030405.txt", "old"}});
        Act(f, "view 05");
        Act(f, "type mine");
        int writes = 0;
        SetBeforeReplaceHook([&writes] {
            if (writes++ == 0)
                TScratchDir::Write("20030405.txt", "new");
        });
        ui::SetQuestionAnswer([answer](const ui::TShownDialog &) { return ui::TChoice(answer); });
        f.Click(remove ? f.form->ButtonDel : f.form->ButtonRefresh);
        SetBeforeReplaceHook(nullptr);
        QCOMPARE(TakeQuestionDays(f), QStringList{"2003年4月5日"});
        QTEST(TScratchDir::Read("20030405.txt"), "fileAfter");
        QTEST(f.form->RichEdit1->toPlainText(), "editorAfter");
    }

    // The question names the day it is about, also when Save goes to a pending day the inputs no longer
    // show, and a day the inputs name but no date is.
    void theQuestionNamesTheDay_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("day");
        QTest::newRow("the inputs' day") << QStringList{"view 05", "elsewhere 20030405.txt new", "type mine", "save"}
                                         << "2003年4月5日";
        QTest::newRow("a pending day the inputs no longer show")
            << QStringList{"view 09", "inputs 06", "elsewhere 20030409.txt new", "type mine", "save"} << "2003年4月9日";
        QTest::newRow("a day that is no date")
            << QStringList{"view 32", "elsewhere 20030432.txt new", "type mine", "save"} << "「20030432.txt」";
    }
    void theQuestionNamesTheDay()
    {
        QFETCH(QStringList, steps);
        TFormFixture f(Apr4, {{"20030405.txt", "old"}});
        for (const QString &step : steps)
            Act(f, step);
        QFETCH(QString, day);
        QCOMPARE(TakeQuestionDays(f), QStringList{day});
    }

    // "Keep both" when the other version cannot become text that is saved again: it vanished while the
    // question was open, it is too large to be a plan, or it holds bytes that do not decode or a character
    // CP932 lacks. Nothing is lost, no plan file is created, and the next Save or Delete is not refused
    // because of the other version.
    void keepBothAlwaysKeepsBoth_data()
    {
        QTest::addColumn<bool>("remove");     // else Save
        QTest::addColumn<QString>("version"); // what arrives elsewhere
        QTest::addColumn<QString>("message"); // %1: the name of the file that holds the user's text
        QTest::addColumn<QString>("editor");
        const QString tooLarge = "ほかの場所の予定は開けないため、編集欄に加えられません。\n";
        const QString undecodable =
            "ほかの場所の予定には保存できない文字が含まれているため、編集欄に加えられません。\n";
        const QString copied = "入力中の予定は次のファイルに保存しました:\n%1";
        // clang-format off
        QTest::newRow("Save: vanished") << false << "vanished"
            << "ほかの場所の予定は削除されていました。入力中の予定はまだ保存されていません。" << "mine";
        QTest::newRow("Save: too large") << false << "too large" << tooLarge + copied << "";
        QTest::newRow("Save: bytes that do not decode") << false << "undecodable" << undecodable + copied << "";
        QTest::newRow("Save: a character CP932 lacks") << false << "emoji" << undecodable + copied << "";
        QTest::newRow("Delete: vanished") << true << "vanished" << "ほかの場所の予定は削除されていました。" << "mine";
        QTest::newRow("Delete: bytes that do not decode") << true << "undecodable" << undecodable + "削除していません。"
                                                          << "mine";
        // clang-format on
    }
    void keepBothAlwaysKeepsBoth()
    {
        QFETCH(bool, remove);
        QFETCH(QString, version);
        QFETCH(QString, message);
        const QString plan = "20030405.txt";
        TFormFixture f(Apr4, {{plan, "old"}});
        Act(f, "view 05");
        Act(f, "type mine");
        QByteArray bytes = "\x80\x80 \x89\xEF";
        if (version == "emoji")
            bytes = "\xF0\x9F\x98\x80 " + Kaigi;
        if (version == "too large") {
            QFile large(plan);
            QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(PlanSizeLimit + 1)); // sparse: no time
        } else {
            WriteElsewhere(plan, bytes);
        }
        ui::SetQuestionAnswer([&](const ui::TShownDialog &) {
            if (version == "vanished")
                QFile::remove(plan);
            return ui::TChoice::Safe;
        });
        f.Click(remove ? f.form->ButtonDel : f.form->ButtonRefresh);

        TFiles others = TFormFixture::Files();
        const qint64 planSize = QFileInfo(plan).exists() ? QFileInfo(plan).size() : -1;
        others.remove(plan);
        QString copy;
        if (message.contains("%1")) {
            QCOMPARE(others.size(), 1);
            copy = others.firstKey();
            QVERIFY2(IsConflictCopy(copy, plan), qPrintable(copy));
            QCOMPARE(others.first(), QByteArray("mine"));
            message = message.arg(copy);
        } else {
            QCOMPARE(others, TFiles{});
        }
        QCOMPARE(f.dialogs.size(), 2);
        QCOMPARE(f.dialogs[1].text, message);
        f.dialogs.clear();
        QTEST(f.form->RichEdit1->toPlainText(), "editor");
        // The other version stays as it came, and a vanished one is not made again.
        if (version == "vanished")
            QCOMPARE(planSize, -1);
        else if (version == "too large")
            QCOMPARE(planSize, PlanSizeLimit + 1);
        else
            QCOMPARE(TScratchDir::Read(plan), bytes);
        if (!copy.isEmpty()) { // viewing the day points the copy out
            Act(f, "view 05");
            QCOMPARE(f.TakeMessages().last(), ConflictText + copy);
        }

        // The user can go on: a Save over the other version, or its Delete, once the user says so.
        ui::SetQuestionAnswer([](const ui::TShownDialog &) { return ui::TChoice::Risky; });
        Act(f, "type later");
        f.Click(remove ? f.form->ButtonDel : f.form->ButtonRefresh);
        QCOMPARE(TScratchDir::Read(plan), remove ? QByteArray("<missing>") : QByteArray("later"));
    }

    void conflictCopiesArePointedOut_data()
    {
        QTest::addColumn<TConflictCase>("c");
        const QString syncthing = "20030405.sync-conflict-20030405-152312-ZADSZNJ.txt";
        const QString nextcloud = "20030405 (conflicted copy 2003-04-05 152312).txt";
        const QString otherDay = "20030406 (name's conflicted copy 2003-04-06).txt";
        const QString both = ConflictText + nextcloud + "\n" + syncthing;
        // clang-format off
        const TConflictCase cases[] = {
            {.why = "View", .before = {{"20030405.txt", "p"}, {syncthing, "q"}, {nextcloud, "r"}, {otherDay, "s"}},
             .messages = {both}, .editorAfter = "p"},
            {.why = "a pick", .before = {{"20030405.txt", "p"}, {syncthing, "q"}, {nextcloud, "r"}}, .pick = true,
             .messages = {both}, .editorAfter = "p"},
            {.why = "no plan but a copy", .before = {{syncthing, "q"}},
             .messages = {"予定が登録されていません", ConflictText + syncthing}},
            {.why = "only another day's copy", .before = {{"20030405.txt", "p"}, {otherDay, "s"}},
             .editorAfter = "p"},
        };
        // clang-format on
        for (const TConflictCase &c : cases)
            QTest::newRow(c.why) << c;
    }
    void conflictCopiesArePointedOut()
    {
        QFETCH(TConflictCase, c);
        TFormFixture f(Apr4, c.before);
        f.SetInputs("2003", April, "05");
        if (c.pick)
            f.PickColumn(2);
        else
            f.Click(f.form->ButtonView);
        QCOMPARE(f.TakeMessages(), c.messages);
        QCOMPARE(f.form->RichEdit1->toPlainText(), c.editorAfter);

        // Delete of the day removes its plan alone.
        TFiles copies = c.before;
        copies.remove("20030405.txt");
        f.Click(f.form->ButtonDel);
        QCOMPARE(TFormFixture::Files(), copies);
    }

    // A UTF-8 plan reads as its text and is saved back in CP932, as every plan is.
    void utf8PlansReadAsText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("saved"); // after a line "add" was added; unchanged when refused
        QTest::addColumn<QStringList>("messages");
        // clang-format off
        QTest::newRow("UTF-8 Japanese") << "09:00 " + Kaigi << "09:00 会議"
                                        << QByteArray("09:00 \x89\xEF\x8B\x63\r\nadd") << QStringList{};
        QTest::newRow("a byte order mark") << QByteArray("\xEF\xBB\xBF" "memo") << "memo" << QByteArray("memo\r\nadd")
                                           << QStringList{};
        QTest::newRow("CP932 half-width katakana") << QByteArray("\xC3\xBD") << "ﾃｽ"
                                                   << QByteArray("\xC3\xBD\r\nadd") << QStringList{};
        QTest::newRow("CP932 whose bytes are valid UTF-8 too") << QByteArray("\xE9\x82\x83\x41") << "驍ア"
                                                               << QByteArray("\xE9\x82\x83\x41\r\nadd") << QStringList{};
        QTest::newRow("a character CP932 lacks") << "\xF0\x9F\x98\x80 " + Kaigi << "😀 会議"
                                                 << "\xF0\x9F\x98\x80 " + Kaigi
                                                 << QStringList{"保存できない文字が含まれています"};
        // clang-format on
    }
    void utf8PlansReadAsText()
    {
        QFETCH(QByteArray, bytes);
        TFormFixture f(Apr4, {{"20030405.txt", bytes}});
        f.SetInputs("2003", April, "05");
        f.Click(f.form->ButtonView);
        QTEST(f.form->RichEdit1->toPlainText(), "shown");
        f.form->RichEdit1->appendPlainText("add");
        f.Click(f.form->ButtonRefresh);
        QTEST(TScratchDir::Read("20030405.txt"), "saved");
        QTEST(f.TakeMessages(), "messages");
    }
};

QTEST_MAIN(TestSharedPlans)
#include "tst_sharedplans.moc"
