// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// Nothing typed is lost, whatever the user does in whatever order: random sequences of user actions (RapidCheck's
// stateful testing) run against the real window, and after every action a small reference model checks where
// each piece of text must be:
//   - every word typed (and every word of a plan) is still somewhere: in a plan, in a draft of the day it
//     belongs to or in a draft without a day, in the plan history, or still in the editor;
//   - no draft the editor never showed was replaced or removed, unless what it held went to the history;
//   - the plans folder holds exactly what 保存 and 削除 wrote, byte for byte (CP932, lines joined by CR LF),
//     and 保存 never replaces a plan changed elsewhere since the text began without asking;
//   - every way into a day shows the day's draft or plan, and leaves no 表示 pending; 保存 and 削除 end the
//     draft of the day they wrote or removed.
// Every word is unique (t12t typed, へ12ん composed, p12p of a plan at the start, e12e written elsewhere), so that
// "missing" is a substring search.
//
// Running it:
//   RC_PARAMS="max_success=40 max_size=40"       the number of sequences and their longest length (CMake sets
//                                                 them for ctest; RapidCheck's own settings)
//   RC_PARAMS="seed=1234 ..."                     a fixed seed: the same sequences again (CMake's
//                                                 PLANNER_MODEL_SEED sets one for ctest)
//   RC_PARAMS="reproduce=..."                     a failure again, as RapidCheck prints it
//   EDITOR_MODEL_LEAVE_OUT="Delete,Discard"       actions left out, by the names the counterexamples show
//   EDITOR_MODEL_NO_HISTORY=1                     a build without the plan history: what 保存, 削除 and
//                                                 下書きを破棄 remove on purpose is not looked for in it

#include "EditorDrafts.h"
#include "FormFixture.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

namespace {

// ---- The days the user moves among: the strip's week and some days on either side, and dates that do not exist.

const QDate Today(2026, 4, 28);
constexpr int FirstOffset = -3; // days from today the actions pick from
constexpr int LastOffset = 10;
// ms: a draft is written within the writer's longest wait (5 s), and a failed one tried again within as long.
constexpr int WriterWait = 8000;
const QList<std::array<int, 3>> NoSuchDates{{2026, 4, 31}, {2026, 2, 30}, {2026, 6, 31}};

QString TwoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

QString PlanName(QDate day)
{
    return QString::number(day.year()) + TwoDigits(day.month()) + TwoDigits(day.day()) + QStringLiteral(".txt");
}

// The day a plan file's name stands for, as the window names them (the year 202 too); invalid for a name of no
// date (20260431.txt, 20260400.txt).
QDate DayOfName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^([1-9][0-9]*)([0-9]{2})([0-9]{2})\\.txt$"));
    const QRegularExpressionMatch match = form.match(name);
    const QDate day = match.hasMatch()
        ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
        : QDate();
    return day.isValid() && PlanName(day) == name ? day : QDate();
}

// ---- Words. Each is unique and none is a part of another, so that a word is found by a substring search.

QSet<QString> Words(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("t[0-9]+t|p[0-9]+p|e[0-9]+e|へ[0-9]+ん"));
    QSet<QString> words;
    for (QRegularExpressionMatchIterator it = word.globalMatch(text); it.hasNext();)
        words.insert(it.next().captured());
    return words;
}

// CP932 for the few characters the words are made of: the plans written by the test and those the window
// must write are checked byte for byte without the planner's own encoder.
QByteArray Cp932(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            bytes += char(c.unicode());
        else if (c == u'へ')
            bytes += "\x82\xd6";
        else if (c == u'ん')
            bytes += "\x82\xf1";
        else
            bytes += "?"; // never one of the test's words: the comparison fails and shows it
    }
    return bytes;
}

QString FromCp932(const QByteArray &bytes)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const QByteArray pair = bytes.mid(i, 2);
        if (pair == "\x82\xd6" || pair == "\x82\xf1") {
            text += pair == "\x82\xd6" ? u'へ' : u'ん';
            ++i;
        } else if (uchar(bytes[i]) < 0x80) {
            text += QChar(bytes[i]);
        } else {
            text += QChar::ReplacementCharacter;
        }
    }
    return text;
}

// A plan as the window writes it: its lines in CP932, joined by CR LF.
QByteArray PlanBytes(const QString &editorText)
{
    return Cp932(QString(editorText).replace(u'\n', QStringLiteral("\r\n")));
}

// A plan as the editor shows it.
QString PlanText(const QByteArray &bytes)
{
    return FromCp932(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// ---- Where the planner keeps what is not in the plans folder: the one place that knows the layout of the
// user's data folder.

QString DataFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/day-planner");
}

QString DraftsFolder()
{
    return DataFolder() + QStringLiteral("/drafts");
}

// Whatever the history holds, in whatever form, is looked into as a whole.
QString HistoryFolder()
{
    return DataFolder() + QStringLiteral("/history");
}

// Files beside the drafts that hold no text of the user's.
bool IsDraftBookkeeping(const QFileInfo &file)
{
    return file.fileName() == QStringLiteral("plans-folder.txt") || file.suffix() == QStringLiteral("base");
}

struct TDisk {
    TFiles plans;                 // the plans folder, the current directory: name, bytes
    QMap<QDate, QString> dated;   // drafts of a day (drafts/<plans folder's hash>/20260428.txt)
    QMap<QString, QString> loose; // drafts without a day: any other file under drafts/, by its path
    QString history;              // every file of the history, as UTF-8 and as CP932
};

TDisk ReadDisk()
{
    TDisk disk;
    disk.plans = TFormFixture::Files();
    static const QRegularExpression dayName(QStringLiteral("^[0-9]{8}\\.txt$"));
    const QDir drafts(DraftsFolder());
    for (QDirIterator it(drafts.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo file(it.next());
        if (IsDraftBookkeeping(file))
            continue;
        QFile f(file.filePath());
        const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        const bool inAFolderOfDrafts = QFileInfo(file.path()).path() == drafts.path();
        const QDate day = QDate::fromString(file.fileName().left(8), QStringLiteral("yyyyMMdd"));
        if (inAFolderOfDrafts && dayName.match(file.fileName()).hasMatch() && day.isValid())
            disk.dated.insert(day, text);
        else
            disk.loose.insert(drafts.relativeFilePath(file.filePath()), text);
    }
    for (QDirIterator it(HistoryFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            disk.history += QString::fromUtf8(bytes) + u'\n' + FromCp932(bytes) + u'\n';
        }
    }
    return disk;
}

// ---- A folder that refuses writes and still reads, as a full disk or a read-only mount does. Root ignores
// permissions: the test program enters a mount namespace of its own at its start, where the folder is mounted
// read-only over itself. Where that is not allowed, the folder is moved aside and a file takes its place.

#ifdef Q_OS_LINUX
bool EnterOwnMountNamespace()
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
bool MountReadOnly(const QByteArray &path)
{
    if (mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    if (mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
        return true;
    umount2(path.constData(), MNT_DETACH);
    return false;
}
bool Unmount(const QByteArray &path)
{
    return umount2(path.constData(), MNT_DETACH) == 0;
}
#else
bool EnterOwnMountNamespace()
{
    return false;
}
bool MountReadOnly(const QByteArray &)
{
    return false;
}
bool Unmount(const QByteArray &)
{
    return false;
}
#endif

bool ownMountNamespace = false;

class TRefusal {
public:
    void Begin(const QString &folder)
    {
        folder_ = folder;
        RequireForFixture(QDir().mkpath(folder_), "cannot make " + folder_);
        mounted_ = ownMountNamespace && MountReadOnly(QFile::encodeName(folder_));
        if (mounted_)
            return;
        RequireForFixture(QDir().rename(folder_, Aside()), "cannot move " + folder_ + " aside");
        TScratchDir::Write(folder_, "no folder");
    }
    void End()
    {
        if (mounted_)
            RequireForFixture(Unmount(QFile::encodeName(folder_)), "cannot unmount " + folder_);
        else
            RequireForFixture(QFile::remove(folder_) && QDir().rename(Aside(), folder_),
                              "cannot bring " + folder_ + " back");
    }

private:
    QString Aside() const { return folder_ + QStringLiteral(".aside"); }
    QString folder_;
    bool mounted_ = false;
};

bool Wanted(const char *action)
{
    static const QStringList leftOut = qEnvironmentVariable("EDITOR_MODEL_LEAVE_OUT").split(u',', Qt::SkipEmptyParts);
    return !leftOut.contains(QString::fromLatin1(action));
}

bool HistoryExpected()
{
    return qEnvironmentVariable("EDITOR_MODEL_NO_HISTORY") != QStringLiteral("1");
}

} // namespace

// ---- The model RapidCheck generates the actions from: what decides which actions a user can take next.

struct TModel {
    bool composing = false; // an input method's text is being composed in the editor
    bool refusing = false;  // the drafts folder refuses writes
};

// ---- The window and the reference model of where each word must be.

class THarness {
public:
    explicit THarness(const std::vector<int> &plannedDays) : f_(Today, InitialPlans(plannedDays)), expected_(f_.Files())
    {
        for (auto it = expected_.cbegin(); it != expected_.cend(); ++it) {
            for (const QString &word : Words(FromCp932(it.value())))
                words_.insert(word, {it.key(), 0});
        }
        trace_ << QStringLiteral("plans at the start: ") + QStringList(expected_.keys()).join(u' ');
        before_ = ReadDisk();
    }
    ~THarness()
    {
        if (refusing_)
            refusal_.End();
    }
    THarness(const THarness &) = delete;
    THarness &operator=(const THarness &) = delete;

    TForm1 &Form() { return *f_.form; }
    QPlainTextEdit *Editor() { return f_.form->RichEdit1; }

    // Each action begins with what it is, for the trace a failure shows.
    void Begin(const QString &what)
    {
        ++step_;
        trace_ << QStringLiteral("%1. %2").arg(step_).arg(what);
        f_.dialogs.clear();
        editorBefore_ = EditorWords();
        ending_ = {};
        refused_ = false;
    }

    // The action was refused because the editor's text could not be kept first: nothing else was done.
    bool Refused() const { return refused_; }

    // After each action (and where an action is made of steps a user sees, after each): what must hold now.
    void Settle()
    {
        QCoreApplication::processEvents();
        for (const ui::TShownDialog &d : std::as_const(f_.dialogs)) {
            trace_ << QStringLiteral("   the window said: ") + QString(d.text).replace(u'\n', u' ');
            if (d.text == QStringLiteral("下書きを保存できません"))
                refused_ = true;
            if (d.kind == ui::TShownDialog::TKind::Error)
                Fail(QStringLiteral("an error reached the window: ") + d.text);
        }
        f_.dialogs.clear();
        const TDisk disk = ReadDisk();
        CheckPlansFolder(disk);
        if (!refusing_) {
            CheckNothingReplacedUnseen(disk);
            before_ = disk;
        }
        FollowTheEditor();
        CheckNothingMissing(disk);
    }

    [[noreturn]] void Fail(const QString &why)
    {
        const std::string text = (trace_.join(u'\n') + QStringLiteral("\n>>> ") + why).toStdString();
        RC_FAIL(text);
    }

    // ---- Words

    QString NewWord(QChar kind)
    {
        const QString n = QString::number(++lastWord_);
        return kind == u'へ' ? kind + n + u'ん' : kind + n + kind;
    }
    // A word now in the editor: it belongs to the day the editor's text belongs to.
    void Typed(const QString &word) { words_.insert(word, {EditorKey(), step_}); }
    // The user removed the words on purpose: they are looked for no more.
    void Released(const QSet<QString> &words)
    {
        for (const QString &word : words)
            words_.remove(word);
    }
    // The words in the editor before the action and not after it: the ones a BackSpace or a cancelled
    // composition took away.
    QSet<QString> Erased() { return editorBefore_ - EditorWords(); }

    // The words that are nowhere but in the plan file, the editor and, with dayToo, the draft of the plan's day.
    QSet<QString> OnlyIn(const QString &name, bool dayToo)
    {
        const TDisk disk = ReadDisk();
        const QDate day = dayToo ? DayOfName(name) : QDate();
        QSet<QString> only = Words(FromCp932(disk.plans.value(name))) + EditorWords() + Words(disk.dated.value(day));
        for (auto it = disk.plans.cbegin(); it != disk.plans.cend(); ++it) {
            if (it.key() != name)
                only -= Words(FromCp932(it.value()));
        }
        for (auto it = disk.dated.cbegin(); it != disk.dated.cend(); ++it) {
            if (it.key() != day)
                only -= Words(it.value());
        }
        for (const QString &text : disk.loose)
            only -= Words(text);
        only -= Words(disk.history);
        return only;
    }

    // ---- The inputs and the file 保存 would write

    // The plan file the inputs name as 保存 (day checked) and 削除 (day not checked) accept them; empty when
    // they refuse.
    QString InputsName(bool dayChecked)
    {
        const int month = Form().ComboMonth->currentIndex();
        const QString day = Form().EditDate->text();
        if (month < 0 || (dayChecked && (day.size() != 2 || day == QStringLiteral("00"))))
            return {};
        return Form().EditYear->text() + Form().ComboMonth->itemText(month) + day + QStringLiteral(".txt");
    }
    // The file the editor's text belongs to: the one 保存 would write it to now. Empty: none.
    QString EditorKey() { return Form().FileName.isEmpty() ? InputsName(true) : QString::fromLatin1(Form().FileName); }

    // ---- Actions shared by several commands

    void TypeInto(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    // The month chosen as a user does with the keyboard, one item at a time.
    void ChooseMonth(int index)
    {
        QComboBox *month = Form().ComboMonth;
        month->setFocus();
        QTest::keyClick(month, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(month, Qt::Key_Down);
    }
    void SetInputs(int year, int month, int day)
    {
        TypeInto(Form().EditYear, QString::number(year));
        ChooseMonth(month - 1);
        TypeInto(Form().EditDate, TwoDigits(day));
    }
    // Where the user types: the end of the editor's text.
    void ToEditorEnd()
    {
        Editor()->setFocus();
        QTest::keyClick(Editor(), Qt::Key_End, Qt::ControlModifier);
    }
    // The action said it could not keep the editor's text first, and so did nothing.
    bool RefusedNow() const
    {
        return std::any_of(f_.dialogs.cbegin(), f_.dialogs.cend(), [](const ui::TShownDialog &d) {
            return d.text == QStringLiteral("下書きを保存できません");
        });
    }
    bool Asked() const
    {
        return std::any_of(f_.dialogs.cbegin(), f_.dialogs.cend(),
                           [](const ui::TShownDialog &d) { return d.kind == ui::TShownDialog::TKind::Question; });
    }

    // A way into a day opened it: the inputs name it, no 表示 is left pending, and the editor shows the day's
    // draft, or its plan when it has none.
    void ExpectOpened(QDate day)
    {
        if (refused_)
            return;
        if (!Form().FileName.isEmpty())
            Fail(QStringLiteral("after opening %1, 保存 would still write %2, which a 表示 left pending")
                     .arg(day.toString(Qt::ISODate), QString::fromLatin1(Form().FileName)));
        if (InputsName(true) != PlanName(day))
            Fail(
                QStringLiteral("after opening %1 the inputs name %2").arg(day.toString(Qt::ISODate), InputsName(true)));
        if (refusing_)
            return; // a draft may be out of reach
        const TDisk disk = ReadDisk();
        const QString shown = Editor()->toPlainText();
        const bool hasDraft = disk.dated.contains(day);
        const QString due = hasDraft ? disk.dated.value(day) : PlanText(expected_.value(PlanName(day)));
        if (shown != due)
            Fail(QStringLiteral("%1 opened shows \"%2\", not its %3 \"%4\"")
                     .arg(day.toString(Qt::ISODate), shown, hasDraft ? QStringLiteral("draft") : QStringLiteral("plan"),
                          due));
    }

    // Before 保存 or 削除 of the plan: what either ends on purpose, and the history keeps: the plan, the draft of its
    // day, the editor's text.
    void WillEnd(const QString &name) { ending_ = {name, OnlyIn(name, true)}; }
    // 保存 wrote the editor's text to the plan, or 削除 removed it.
    void Wrote(const QString &name, const QString &editorText)
    {
        CheckNoQuestionSkipped(name, editorText);
        expected_.insert(name, PlanBytes(editorText));
        if (!HistoryExpected())
            Released(ending_.words - Words(editorText));
    }
    void Removed(const QString &name)
    {
        expected_.remove(name);
        if (!HistoryExpected())
            Released(ending_.words);
    }
    // After 保存 or 削除 of the plan: the day's draft has ended, and no 表示 is left pending.
    void ExpectDraftEnded(const QString &name)
    {
        if (!Form().FileName.isEmpty())
            Fail(QStringLiteral("%1 done, yet %2 is still pending").arg(name, QString::fromLatin1(Form().FileName)));
        const QDate day = DayOfName(name);
        if (refusing_ || !day.isValid())
            return;
        const TDisk disk = ReadDisk();
        if (disk.dated.contains(day))
            Fail(QStringLiteral("the draft of %1 is still there after its plan was written or removed: \"%2\"")
                     .arg(day.toString(Qt::ISODate), disk.dated.value(day)));
    }
    // 下書きを破棄: without the history, what the editor held goes on purpose.
    void Discarded()
    {
        if (!HistoryExpected())
            Released(editorBefore_ - EditorWords());
    }

    // A plan written by another machine through a sync tool.
    void WriteElsewhere(QDate day, const QStringList &lines)
    {
        const QString name = PlanName(day);
        Released(OnlyIn(name, false)); // replaced elsewhere: not this program's to keep
        StayWithTheirDrafts(name);
        const QByteArray bytes = PlanBytes(lines.join(u'\n'));
        TScratchDir::Write(name, bytes);
        expected_.insert(name, bytes);
        changedElsewhere_.insert(name, step_);
        for (const QString &word : Words(lines.join(u' ')))
            words_.insert(word, {name, step_});
    }

    // Words of a plan about to be replaced elsewhere that a day's draft holds too (a day keeps its own text when
    // the inputs move on, and 表示 then added another day's plan below it): that draft's copy is the one left,
    // so they belong to its day from now on.
    void StayWithTheirDrafts(const QString &name)
    {
        const TDisk disk = ReadDisk();
        for (auto word = words_.begin(); word != words_.end(); ++word) {
            if (word->key != name)
                continue;
            for (auto draft = disk.dated.cbegin(); draft != disk.dated.cend(); ++draft) {
                if (draft.value().contains(word.key())) {
                    *word = {PlanName(draft.key()), step_};
                    break;
                }
            }
        }
    }

    // ---- Input methods

    void Compose(const QString &preedit)
    {
        composing_ = preedit;
        QList<QInputMethodEvent::Attribute> attributes{{QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()}};
        QInputMethodEvent event(preedit, attributes);
        QCoreApplication::sendEvent(Editor(), &event);
    }
    void EndComposition(bool commit)
    {
        QInputMethodEvent event(QString(), {});
        if (commit)
            event.setCommitString(composing_);
        QCoreApplication::sendEvent(Editor(), &event);
        composing_.clear();
    }

    // ---- The planner ends and starts again

    // 終了: the planner asks whether to go back, or ends (Qt's event loop ends, with aboutToQuit); false when it
    // stays.
    bool Quit()
    {
        f_.Click(Form().Button5);
        if (Asked())
            return false;
        QTimer late;
        late.setSingleShot(true);
        QObject::connect(&late, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        late.start(10000);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        if (QApplication::exec() != 0)
            Fail(QStringLiteral("the event loop did not end"));
        return true;
    }
    // A signal (SIGTERM, a logout): the drafts are kept as main keeps them, and the process ends.
    void EndBySignal() { Form().Drafts().Keep(); }
    // The writer's pace runs out: every word is on disk, as kill -9 would find it. Not waited for beyond the
    // writer's longest wait (5 s) and a margin for a busy machine: what is not on disk then is reported missing
    // after the kill.
    void WaitForTheWriter()
    {
        QDeadlineTimer deadline(WriterWait);
        while (!AllOnDisk() && !deadline.hasExpired())
            QTest::qWait(50);
    }
    void StartAgain()
    {
        f_.form.reset();
        composing_.clear();
        trace_ << QStringLiteral("   (the planner ended)");
        Settle();
        heldNow_.clear();
        f_.form = std::make_unique<TForm1>(Today);
        f_.form->show();
        f_.form->activateWindow();
        if (!QTest::qWaitForWindowActive(f_.form.get()))
            Fail(QStringLiteral("the window did not become active"));
        if (!Editor()->toPlainText().isEmpty() || !Form().FileName.isEmpty())
            Fail(QStringLiteral("a new window starts with text or a pending file"));
    }

    // ---- The drafts folder refuses writes for a while

    void Refuse()
    {
        refusing_ = true;
        refusal_.Begin(DraftsFolder());
    }
    // Writes work again: what could not be written is, once the writer tries again.
    void Allow()
    {
        refusal_.End();
        refusing_ = false;
        QDeadlineTimer deadline(WriterWait);
        while (!AllFound() && !deadline.hasExpired())
            QTest::qWait(50);
    }
    // At the end of a sequence nothing is left out of reach.
    void Finish()
    {
        if (!refusing_)
            return;
        Begin(QStringLiteral("(at the end) the drafts folder takes writes again"));
        Allow();
        Settle();
    }

private:
    struct TWord {
        QString key;   // the plan file it belongs to (its day's), empty for none
        int since = 0; // the step since which it has belonged there
    };

    static TFiles InitialPlans(const std::vector<int> &days)
    {
        TFiles plans;
        int n = 0;
        for (const int offset : days) {
            const QString first = QStringLiteral("p%1p").arg(++n);
            const QString text = n % 2 ? first : first + QStringLiteral("\np%1p").arg(++n);
            plans.insert(PlanName(Today.addDays(offset)), PlanBytes(text));
        }
        return plans;
    }

    // Words in the editor, those being composed included.
    QSet<QString> EditorWords()
    {
        if (!f_.form)
            return {};
        const QTextLayout *layout = Editor()->textCursor().block().layout();
        return Words(Editor()->toPlainText() + u'\n' + (layout ? layout->preeditAreaText() : QString()));
    }

    // A word is where it must be: in the editor, in a plan (which plan is the plans folder's check), in a draft
    // without a day or the history, or in the draft of the day it belongs to.
    bool Found(const QString &word, const TWord &where, const TDisk &disk, bool editorCounts)
    {
        if (editorCounts && EditorWords().contains(word))
            return true;
        if (disk.history.contains(word))
            return true;
        for (const QByteArray &plan : disk.plans) {
            if (plan.contains(Cp932(word)))
                return true;
        }
        for (const QString &text : disk.loose) {
            if (text.contains(word))
                return true;
        }
        const QDate day = DayOfName(where.key);
        return day.isValid() && disk.dated.value(day).contains(word);
    }
    bool AllFound(bool editorCounts = true)
    {
        const TDisk disk = ReadDisk();
        for (auto it = words_.cbegin(); it != words_.cend(); ++it) {
            if (!Found(it.key(), it.value(), disk, editorCounts))
                return false;
        }
        return true;
    }
    bool AllOnDisk() { return AllFound(false); }

    // Where a word is, for a failure's message.
    QString Whereabouts(const QString &word, const TDisk &disk)
    {
        QStringList places;
        if (EditorWords().contains(word))
            places << QStringLiteral("the editor");
        for (auto it = disk.plans.cbegin(); it != disk.plans.cend(); ++it) {
            if (it.value().contains(Cp932(word)))
                places << QStringLiteral("the plan ") + it.key();
        }
        for (auto it = disk.dated.cbegin(); it != disk.dated.cend(); ++it) {
            if (it.value().contains(word))
                places << QStringLiteral("the draft of ") + it.key().toString(Qt::ISODate);
        }
        for (auto it = disk.loose.cbegin(); it != disk.loose.cend(); ++it) {
            if (it.value().contains(word))
                places << QStringLiteral("the draft without a day ") + it.key();
        }
        return places.isEmpty() ? QStringLiteral("nowhere")
                                : QStringLiteral("only in ") + places.join(QStringLiteral(", "));
    }

    void CheckNothingMissing(const TDisk &disk)
    {
        if (refusing_)
            return; // held by the window until the folder takes writes again
        for (auto it = words_.cbegin(); it != words_.cend(); ++it) {
            if (!Found(it.key(), it.value(), disk, true))
                Fail(QStringLiteral("%1, which belongs to %2, is missing: it is %3")
                         .arg(it.key(), it.value().key.isEmpty() ? QStringLiteral("no day") : it.value().key,
                              Whereabouts(it.key(), disk)));
        }
    }

    // A draft is replaced or removed only by an editor that showed it (before, or in this very step) or wrote
    // it; any other's words go to the history first.
    void CheckNothingReplacedUnseen(const TDisk &disk)
    {
        const QSet<QString> seen = heldNow_ + EditorWords();
        const auto check = [&](const QString &which, const QString &old, const std::optional<QString> &now) {
            if (now == old)
                return;
            if (!HistoryExpected() && which == DraftOf(DayOfName(ending_.name)))
                return; // the draft 保存 or 削除 ends, which the history would keep
            const QSet<QString> unseen = Words(old) - seen;
            for (const QString &word : unseen) {
                if (!HistoryExpected() || !disk.history.contains(word))
                    Fail(QStringLiteral("%1 was %2 though this window never showed it (it held %3)")
                             .arg(which, now ? QStringLiteral("replaced") : QStringLiteral("removed"), word));
            }
        };
        for (auto it = before_.dated.cbegin(); it != before_.dated.cend(); ++it)
            check(DraftOf(it.key()), it.value(),
                  disk.dated.contains(it.key()) ? std::optional(disk.dated.value(it.key())) : std::nullopt);
        for (auto it = before_.loose.cbegin(); it != before_.loose.cend(); ++it)
            check(QStringLiteral("the draft without a day ") + it.key(), it.value(),
                  disk.loose.contains(it.key()) ? std::optional(disk.loose.value(it.key())) : std::nullopt);
    }

    void CheckPlansFolder(const TDisk &disk)
    {
        if (disk.plans == expected_)
            return;
        QStringList differences;
        QStringList names = disk.plans.keys() + expected_.keys();
        names.removeDuplicates();
        for (const QString &name : names) {
            if (disk.plans.value(name, "<none>") != expected_.value(name, "<none>"))
                differences << QStringLiteral("%1 holds \"%2\", not \"%3\"")
                                   .arg(name,
                                        QString::fromLatin1(disk.plans.value(name, "<none>").toPercentEncoding(" ")),
                                        QString::fromLatin1(expected_.value(name, "<none>").toPercentEncoding(" ")));
        }
        Fail(QStringLiteral("the plans folder is not what 保存 and 削除 wrote: ")
             + differences.join(QStringLiteral("; ")));
    }

    // 保存 replaces a plan changed elsewhere since the text being saved began to belong to it only after
    // asking.
    void CheckNoQuestionSkipped(const QString &name, const QString &editorText)
    {
        if (!changedElsewhere_.contains(name))
            return;
        const int changedAt = changedElsewhere_.value(name);
        const QSet<QString> unseen = Words(FromCp932(expected_.value(name))) - heldEver_;
        if (unseen.isEmpty())
            return;
        for (const QString &word : Words(editorText)) {
            // Typed (or composed) words make a draft, which keeps what the plan held when it began; a plan's words
            // shown and moved to another day by the inputs are no draft.
            const bool typed = word.startsWith(u't') || word.startsWith(u'へ');
            const auto it = words_.constFind(word);
            if (typed && it != words_.cend() && it->key == name && it->since < changedAt)
                Fail(QStringLiteral("保存 replaced %1, changed elsewhere at step %2 (%3), without asking, with text "
                                    "that belonged to it since step %4 (%5)")
                         .arg(name)
                         .arg(changedAt)
                         .arg(QStringList(unseen.values()).join(u' '))
                         .arg(it->since)
                         .arg(word));
        }
    }

    // The words in the editor belong to the file its text belongs to now; the window has shown them.
    void FollowTheEditor()
    {
        if (!f_.form)
            return;
        const QString key = EditorKey();
        const QSet<QString> shown = EditorWords();
        for (const QString &word : shown) {
            const auto it = words_.find(word);
            if (it != words_.end() && it->key != key)
                *it = {key, step_};
        }
        heldNow_ += shown;
        heldEver_ += shown;
    }

    static QString DraftOf(QDate day) { return QStringLiteral("the draft of ") + day.toString(Qt::ISODate); }

    TFormFixture f_;
    TFiles expected_;                      // the plans folder as 保存, 削除 and other machines left it
    QMap<QString, TWord> words_;           // every word that must be somewhere
    QHash<QString, int> changedElsewhere_; // plan file, the step another machine last wrote it at
    QSet<QString> heldNow_;                // the words this window's editor has shown
    QSet<QString> heldEver_;               // ... and any window's
    QSet<QString> editorBefore_;
    struct {
        QString name;
        QSet<QString> words;
    } ending_;     // what 保存 or 削除 ends on purpose
    TDisk before_; // the disk after the last step, while writes went through
    QString composing_;
    TRefusal refusal_;
    bool refusing_ = false;
    bool refused_ = false;
    int lastWord_ = 0;
    int step_ = 0;
    QStringList trace_;
};

// ---- One command per user action

using TCommand = rc::state::Command<TModel, THarness>;

// An action with a name (for the counterexamples and EDITOR_MODEL_LEAVE_OUT) and what the user can do it in.
template <const char *Name, bool WhileComposing = false>
struct TAction : TCommand {
    void checkPreconditions(const TModel &m) const override
    {
        RC_PRE(Wanted(Name));
        RC_PRE(WhileComposing || !m.composing);
        Pre(m);
    }
    virtual void Pre(const TModel &) const {}
    void run(const TModel &, THarness &h) const override
    {
        h.Begin(What());
        Do(h);
    }
    void show(std::ostream &os) const override { os << What().toStdString(); }
    virtual QString What() const { return QString::fromLatin1(Name); }
    virtual void Do(THarness &h) const = 0;
};

QDate DayAt(int offset)
{
    return Today.addDays(offset);
}

// ---- Ways into a day

constexpr char StripPickName[] = "StripPick";
struct TStripPick : TAction<StripPickName> {
    int column = *rc::gen::inRange(1, 8);
    QString What() const override
    {
        return QStringLiteral("StripPick: column %1 (%2)").arg(column).arg(DayAt(column - 1).toString(Qt::ISODate));
    }
    void Do(THarness &h) const override
    {
        QTableWidget *strip = h.Form().SGToDo;
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, {},
                          strip->visualRect(strip->model()->index(0, column)).center());
        h.Settle();
        h.ExpectOpened(DayAt(column - 1));
    }
};

constexpr char CalendarName[] = "Calendar";
struct TCalendar : TAction<CalendarName> {
    int offset = *rc::gen::inRange(FirstOffset, LastOffset + 1);
    QString What() const override
    {
        return QStringLiteral("Calendar: %1 and Return").arg(DayAt(offset).toString(Qt::ISODate));
    }
    void Do(THarness &h) const override
    {
        h.Form().MonthCalendar1->setSelectedDate(DayAt(offset));
        QTest::keyClick(h.Form().MonthCalendar1->DayView(), Qt::Key_Return);
        h.Settle();
        h.ExpectOpened(DayAt(offset));
    }
};

constexpr char DayKeyName[] = "DayKey";
struct TDayKey : TAction<DayKeyName> {
    int step = *rc::gen::element(-1, 1);
    QString What() const override
    {
        return step > 0 ? QStringLiteral("DayKey: Alt+Right") : QStringLiteral("DayKey: Alt+Left");
    }
    void Do(THarness &h) const override
    {
        const QDate day = h.Form().MonthCalendar1->selectedDate().addDays(step);
        QTest::keyClick(&h.Form(), step > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::AltModifier);
        h.Settle();
        h.ExpectOpened(day);
    }
};

constexpr char SearchResultName[] = "SearchResult";
struct TSearchResult : TAction<SearchResultName> {
    int offset = *rc::gen::inRange(FirstOffset, LastOffset + 1);
    QString What() const override
    {
        return QStringLiteral("SearchResult: %1 chosen").arg(DayAt(offset).toString(Qt::ISODate));
    }
    void Do(THarness &h) const override
    {
        h.Form().OpenDay(DayAt(offset));
        h.Settle();
        h.ExpectOpened(DayAt(offset));
    }
};

// ---- Typing

constexpr char TypeName[] = "Type";
struct TType : TAction<TypeName> {
    void Do(THarness &h) const override
    {
        const QString word = h.NewWord(u't');
        h.ToEditorEnd();
        QTest::keyClicks(h.Editor(), u' ' + word);
        h.Typed(word);
        h.Settle();
    }
};

constexpr char BackSpaceName[] = "BackSpace";
struct TBackSpace : TAction<BackSpaceName> {
    void Do(THarness &h) const override
    {
        h.ToEditorEnd();
        QTest::keyClick(h.Editor(), Qt::Key_Backspace);
        h.Released(h.Erased());
        h.Settle();
    }
};

constexpr char ComposeName[] = "Compose";
struct TCompose : TAction<ComposeName> {
    void apply(TModel &m) const override { m.composing = true; }
    void Do(THarness &h) const override
    {
        const QString word = h.NewWord(u'へ');
        h.ToEditorEnd();
        h.Compose(word);
        h.Typed(word);
        h.Settle();
    }
};

constexpr char CommitName[] = "Commit";
struct TCommit : TAction<CommitName, true> {
    void Pre(const TModel &m) const override { RC_PRE(m.composing); }
    void apply(TModel &m) const override { m.composing = false; }
    void Do(THarness &h) const override
    {
        h.EndComposition(true);
        h.Settle();
    }
};

constexpr char CancelName[] = "CancelComposition";
struct TCancelComposition : TAction<CancelName, true> {
    void Pre(const TModel &m) const override { RC_PRE(m.composing); }
    void apply(TModel &m) const override { m.composing = false; }
    void Do(THarness &h) const override
    {
        h.EndComposition(false);
        h.Released(h.Erased());
        h.Settle();
    }
};

// ---- The date inputs and 表示

constexpr char YearName[] = "Year";
struct TYear : TAction<YearName> {
    // Mostly the year of the days in play; 202 is the year 202 to the window, or one being typed to a user.
    QString year = QString::fromLatin1(
        *rc::gen::weightedElement<std::string>({{4, "2026"}, {1, "2025"}, {1, "2027"}, {1, "202"}}));
    QString What() const override { return QStringLiteral("Year: ") + year + QStringLiteral(" typed"); }
    void Do(THarness &h) const override
    {
        h.TypeInto(h.Form().EditYear, year);
        h.Settle();
    }
};

constexpr char MonthName[] = "Month";
struct TMonth : TAction<MonthName> {
    // Mostly the months of the days in play.
    int month = *rc::gen::weightedOneOf<int>(
        {{4, rc::gen::element(DayAt(FirstOffset).month(), DayAt(LastOffset).month())}, {1, rc::gen::inRange(1, 13)}});
    QString What() const override { return QStringLiteral("Month: %1 chosen").arg(TwoDigits(month)); }
    void Do(THarness &h) const override
    {
        h.ChooseMonth(month - 1);
        h.Settle();
    }
};

constexpr char DayName[] = "Day";
struct TDay : TAction<DayName> {
    // Mostly a day of the month of the days in play; any two digits besides.
    int day = *rc::gen::weightedOneOf<int>(
        {{4,
          rc::gen::map(rc::gen::inRange(FirstOffset, LastOffset + 1), [](int offset) { return DayAt(offset).day(); })},
         {1, rc::gen::inRange(0, 32)}});
    QString What() const override { return QStringLiteral("Day: %1 typed").arg(TwoDigits(day)); }
    void Do(THarness &h) const override
    {
        h.TypeInto(h.Form().EditDate, TwoDigits(day));
        h.Settle();
    }
};

// 表示 of a day with a plan, of a day without one, or of a date that does not exist, its date typed first.
constexpr char ViewName[] = "View";
struct TView : TAction<ViewName> {
    enum TKind { Planned, Unplanned, NoSuchDate };
    TKind kind = *rc::gen::element(Planned, Unplanned, NoSuchDate);
    int index = *rc::gen::inRange(0, 20);
    QString What() const override
    {
        static const char *const kinds[] = {"a day with a plan", "a day without a plan", "a date that does not exist"};
        return QStringLiteral("View: 表示 of %1 (#%2)").arg(QString::fromLatin1(kinds[kind])).arg(index);
    }
    std::array<int, 3> Date(const TFiles &plans) const
    {
        QList<QDate> days;
        for (int offset = FirstOffset; offset <= LastOffset; ++offset) {
            if (plans.contains(PlanName(DayAt(offset))) == (kind == Planned))
                days << DayAt(offset);
        }
        if (kind == NoSuchDate || days.isEmpty())
            return NoSuchDates[index % NoSuchDates.size()];
        const QDate day = days[index % days.size()];
        return {day.year(), day.month(), day.day()};
    }
    void Do(THarness &h) const override
    {
        const auto [year, month, day] = Date(TFormFixture::Files());
        h.SetInputs(year, month, day);
        h.Settle();
        const QString name = h.InputsName(true);
        h.Begin(QStringLiteral("   表示 of ") + name);
        QTest::mouseClick(h.Form().ButtonView, Qt::LeftButton);
        h.Settle();
        if (!h.Refused() && !h.Form().FileName.isEmpty() && QString::fromLatin1(h.Form().FileName) != name)
            h.Fail(QStringLiteral("表示 of %1 left %2 pending").arg(name, QString::fromLatin1(h.Form().FileName)));
    }
};

// ---- 保存, 削除, 下書きを破棄

constexpr char SaveName[] = "Save";
struct TSave : TAction<SaveName> {
    void Do(THarness &h) const override
    {
        const QString text = h.Editor()->toPlainText();
        const QString name = h.Form().FileName.isEmpty() ? h.InputsName(true) : QString::fromLatin1(h.Form().FileName);
        h.WillEnd(name);
        QTest::mouseClick(h.Form().ButtonRefresh, Qt::LeftButton);
        const bool written = !h.Asked() && !text.isEmpty() && !name.isEmpty();
        if (written)
            h.Wrote(name, text);
        h.Settle();
        if (written)
            h.ExpectDraftEnded(name);
    }
};

constexpr char DeleteName[] = "Delete";
struct TDelete : TAction<DeleteName> {
    void Do(THarness &h) const override
    {
        const QString name = h.InputsName(false);
        const bool had = TFormFixture::Files().contains(name);
        h.WillEnd(name);
        QTest::mouseClick(h.Form().ButtonDel, Qt::LeftButton);
        const bool removed = had && !h.Asked() && !h.RefusedNow();
        if (removed)
            h.Removed(name);
        h.Settle();
        if (removed)
            h.ExpectDraftEnded(name);
    }
};

constexpr char DiscardName[] = "Discard";
struct TDiscard : TAction<DiscardName> {
    void Do(THarness &h) const override
    {
        const QList<QAction *> actions = h.Editor()->actions();
        const auto discard = std::find_if(actions.cbegin(), actions.cend(),
                                          [](const QAction *a) { return a->text() == QStringLiteral("下書きを破棄"); });
        if (discard == actions.cend())
            h.Fail(QStringLiteral("the editor's menu has no 下書きを破棄"));
        if ((*discard)->isEnabled()) {
            (*discard)->trigger();
            if (!h.RefusedNow())
                h.Discarded();
        }
        h.Settle();
    }
};

// ---- The world outside

constexpr char ElsewhereName[] = "Elsewhere";
struct TElsewhere : TAction<ElsewhereName> {
    int offset = *rc::gen::inRange(FirstOffset, LastOffset + 1);
    int lines = *rc::gen::inRange(1, 3);
    QString What() const override
    {
        return QStringLiteral("Elsewhere: another machine writes the plan of %1")
            .arg(DayAt(offset).toString(Qt::ISODate));
    }
    void Do(THarness &h) const override
    {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << h.NewWord(u'e');
        h.WriteElsewhere(DayAt(offset), text);
        h.Settle();
    }
};

constexpr char QuitName[] = "Quit";
struct TQuit : TAction<QuitName> {
    QString What() const override { return QStringLiteral("Quit: 終了, then the planner started again"); }
    void Do(THarness &h) const override
    {
        if (h.Quit())
            h.StartAgain();
        else
            h.Settle();
    }
};

constexpr char SignalName[] = "Signal";
struct TSignal : TAction<SignalName, true> {
    void Pre(const TModel &m) const override { RC_PRE(!m.refusing); }
    void apply(TModel &m) const override { m.composing = false; }
    QString What() const override { return QStringLiteral("Signal: SIGTERM, then the planner started again"); }
    void Do(THarness &h) const override
    {
        h.EndBySignal();
        h.StartAgain();
    }
};

constexpr char KillName[] = "Kill";
struct TKill : TAction<KillName, true> {
    void Pre(const TModel &m) const override { RC_PRE(!m.refusing); }
    void apply(TModel &m) const override { m.composing = false; }
    QString What() const override
    {
        return QStringLiteral("Kill: a wait for the draft writer, kill -9, then the planner started again");
    }
    void Do(THarness &h) const override
    {
        h.WaitForTheWriter();
        h.StartAgain();
    }
};

constexpr char RefuseName[] = "Refuse";
struct TRefuse : TAction<RefuseName> {
    void Pre(const TModel &m) const override { RC_PRE(!m.refusing); }
    void apply(TModel &m) const override { m.refusing = true; }
    QString What() const override { return QStringLiteral("Refuse: the drafts folder refuses writes"); }
    void Do(THarness &h) const override
    {
        h.Refuse();
        h.Settle();
    }
};

constexpr char AllowName[] = "Allow";
struct TAllow : TAction<AllowName> {
    void Pre(const TModel &m) const override { RC_PRE(m.refusing); }
    void apply(TModel &m) const override { m.refusing = false; }
    QString What() const override { return QStringLiteral("Allow: the drafts folder takes writes again"); }
    void Do(THarness &h) const override
    {
        h.Allow();
        h.Settle();
    }
};

class TestEditorModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the program names itself: its data folder is day-planner.
        QCoreApplication::setApplicationName(QStringLiteral("day-planner"));
        TFormFixture::UseScratchConfiguration();
    }

    void nothingTypedIsLost()
    {
        const bool passed = rc::check("nothing typed is lost", [] {
            const auto planned = *rc::gen::unique<std::vector<int>>(rc::gen::inRange(FirstOffset, LastOffset + 1));
            THarness h(planned);
            // Listed more than once: drawn more often.
            rc::state::check(
                TModel{}, h,
                rc::state::gen::execOneOfWithArgs<
                    TStripPick, TStripPick, TCalendar, TDayKey, TSearchResult, TType, TType, TType, TType, TBackSpace,
                    TCompose, TCommit, TCancelComposition, TYear, TMonth, TDay, TDay, TView, TView, TView, TSave, TSave,
                    TDelete, TDiscard, TElsewhere, TQuit, TSignal, TKill, TRefuse, TAllow, TAllow>());
            h.Finish();
        });
        QVERIFY(passed);
    }
};

int main(int argc, char *argv[])
{
    // Before Qt starts a thread: every thread shares the namespace.
    ownMountNamespace = EnterOwnMountNamespace();
    QApplication app(argc, argv);
    TestEditorModel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editormodel.moc"
