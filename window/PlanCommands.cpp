// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanCommands.h"

#include "Controls.h"
#include "DateInputs.h"
#include "Dialogs.h"
#include "EditorDrafts.h"
#include "PlanFolder.h"

#include <QFileInfo>
#include <QPlainTextEdit>

TPlanCommands::TPlanCommands(TDateInputs &inputs, QPlainTextEdit *editor, QByteArray &pendingName, TPlanFolder &folder,
                             TEditorDrafts &drafts, QObject *parent)
    : QObject(parent),
      inputs_(inputs),
      editor_(editor),
      pending_(pendingName),
      folder_(folder),
      drafts_(drafts),
      history_(folder.Path()),
      guard_(seen_, editor)
{
    drafts_.SetQuestions([this] { return SaveDay(); }, [this](QDate day) { return PlanBase(day); },
                         [this](QDate day, const QString &text) { return KeepDraftVersion(day, text); });
    inputs_.OnChanged([this] { drafts_.TargetMoved(); });
}

bool TPlanCommands::ReachesFolder(const char *message)
{
    if (folder_.Reenter())
        return true;
    ui::ShowMessage(message);
    return false;
}

void TPlanCommands::View()
{
    // The day the editor's text belongs to may change below: the text is kept where it belongs first.
    if (!KeepEditor())
        return;
    // A refused View leaves no name pending: Save would store the plan where View cannot find it.
    pending_.clear();
    const std::optional<QByteArray> name = inputs_.CheckedName(ViewCheck);
    if (!name)
        return;
    pending_ = *name;
    const QDate day = PlanFileDay(*name);
    // View adds to the editor: what it held before stays, and with it the editor holds more than the plan.
    const bool adding = !editor_->document()->isEmpty();
    // The day's draft takes the stored plan's place, unless the editor holds that draft already.
    const bool holdsDraft = drafts_.Holds(day);
    // What the editor held stays its own day's draft; the editor's text is the viewed day's from here on.
    drafts_.Release();
    if (const std::optional<QString> draft = day.isValid() && !holdsDraft ? drafts_.Draft(day) : std::nullopt) {
        ShowDraft(day, adding ? editor_->toPlainText() + u'\n' + *draft : *draft);
        if (adding)
            drafts_.Changed();
        return;
    }
    TLoadResult result = TLoadResult::Empty;
    drafts_.Load([&] { result = ShowPlan(*name, holdsDraft); });
    if (result == TLoadResult::Loaded)
        pending_.clear();
    drafts_.Showing(day, holdsDraft);
    if (adding && result == TLoadResult::Loaded)
        drafts_.Changed();
}

void TPlanCommands::Save()
{
    if (ui::LineCount(editor_) == 0) {
        ui::ShowMessage("予定を入力してください");
        return;
    }
    const std::optional<QList<QByteArray>> lines = ui::LinesOf(editor_);
    if (!lines) {
        ui::ShowMessage("保存できない文字が含まれています");
        return;
    }

    if (pending_.isEmpty()) {
        // Refused here, a name is not kept: a plan stored under it could never be viewed again.
        const std::optional<QByteArray> name = inputs_.CheckedName(SaveCheck);
        if (!name)
            return;
        pending_ = *name;
    }
    const QByteArray name = pending_;
    const QDate day = PlanFileDay(name);
    // The draft is where the text belongs now, so that the right one ends below; a failure here stops no save.
    drafts_.Keep();
    // The file is compared again right before it is replaced: a version that arrived while the new one was
    // written is asked about as one that arrived before.
    TStoreResult result = TStoreResult::ChangedElsewhere;
    while (result == TStoreResult::ChangedElsewhere) {
        switch (guard_.BeforeSave(name, *lines)) {
        case TChangeGuard::TAnswer::GoOn:
            break;
        case TChangeGuard::TAnswer::Kept:
            RefreshMark(name);
            return;
        case TChangeGuard::TAnswer::KeptInCopy:
            RefreshMark(name);
            drafts_.Saved(QDate());
            Emptied();
            pending_.clear();
            return;
        }
        KeepPlanVersion(name, TPlanHistory::TWhy::Saved);
        result = StorePlanLines(name, *lines, seen_.Expected(name));
    }
    switch (result) {
    case TStoreResult::CannotOpen:
        ui::ShowMessage("開けません");
        return;
    case TStoreResult::WriteFailed:
        ui::ShowMessage("保存できません");
        return;
    case TStoreResult::ReplacedNotSynced:
        // The new text is the file's now, though it may not survive a power cut: the editor keeps it.
        seen_.SawContent(name, PlanLinesHash(*lines));
        drafts_.Saved(day);
        RefreshMark(name);
        emit PlanWritten();
        ui::ShowMessage("保存できません");
        return;
    case TStoreResult::Stored:
    case TStoreResult::ChangedElsewhere:
        break;
    }
    seen_.SawContent(name, PlanLinesHash(*lines));
    drafts_.Saved(day);
    Emptied();
    pending_.clear();
    RefreshMark(name);
    emit PlanWritten();
}

void TPlanCommands::Delete()
{
    const std::optional<QByteArray> name = inputs_.CheckedName(DeleteCheck);
    if (!name)
        return;
    // The editor may hold another day's unsaved text, and is emptied below.
    if (!KeepEditor())
        return;
    TRemoveResult result = TRemoveResult::ChangedElsewhere;
    while (result == TRemoveResult::ChangedElsewhere) {
        if (guard_.BeforeDelete(*name) != TChangeGuard::TAnswer::GoOn) {
            RefreshMark(*name);
            return;
        }
        KeepPlanVersion(*name, TPlanHistory::TWhy::Deleted);
        result = RemovePlanFile(*name, seen_.Expected(*name));
    }
    if (result == TRemoveResult::Failed) {
        ui::ShowMessage("削除できません");
        return;
    }
    seen_.SawNoFile(*name);
    drafts_.Release();
    // The user asked for the day's plan to go: its draft goes too, into the history.
    const QDate day = PlanFileDay(*name);
    if (day.isValid())
        drafts_.End(day);
    Emptied();
    RefreshMark(*name);
    pending_.clear();
    emit PlanWritten();
}

bool TPlanCommands::Enter(QDate day)
{
    if (!KeepEditor())
        return false;
    drafts_.Release();
    inputs_.Fill(day);
    // The editor shows the day now, and 保存 writes there: a name an earlier View left pending is no longer.
    pending_.clear();
    return true;
}

bool TPlanCommands::Open(QDate day)
{
    if (!Enter(day))
        return false;
    if (const std::optional<QString> draft = drafts_.Draft(day)) {
        ShowDraft(day, *draft);
        return true;
    }
    drafts_.Load([&] {
        editor_->clear();
        ShowPlan(PlanFileName(day));
    });
    drafts_.Showing(day, false);
    return true;
}

void TPlanCommands::DiscardDraft()
{
    const QDate day = drafts_.Shown();
    if (!drafts_.Discard()) {
        ui::ShowMessage("下書きを保存できません");
        return;
    }
    if (day.isValid())
        Open(day);
    else
        Emptied();
}

bool TPlanCommands::ShowVersion(QDate day, const QString &text)
{
    if (!Enter(day))
        return false;
    // Chosen by the user in place of the day's draft, which goes to the history, or its plan: it is the day's
    // draft now, written to the plans folder only by 保存.
    drafts_.End(day);
    drafts_.Load([&] { editor_->setPlainText(text); });
    drafts_.Showing(day, false);
    drafts_.Changed();
    ShowConflictCopies(PlanFileName(day));
    return true;
}

QDate TPlanCommands::SaveDay() const
{
    return pending_.isEmpty() ? inputs_.Day() : PlanFileDay(pending_);
}

// What the window knows of the day's plan, or, for a plan it never looked at, the plan as it is now: a draft
// that begins for it then asks at 保存 when the plan changed elsewhere since.
std::optional<QByteArray> TPlanCommands::PlanBase(QDate day)
{
    const QByteArray name = PlanFileName(day);
    if (const TExpectedPlan expected = seen_.Expected(name))
        return expected;
    if (!QFileInfo::exists(QString::fromLocal8Bit(name))) {
        seen_.SawNoFile(name);
        return QByteArray();
    }
    const std::optional<QByteArray> now = PlanFileHash(name);
    if (now)
        seen_.SawContent(name, *now);
    return now;
}

bool TPlanCommands::KeepEditor()
{
    if (drafts_.Keep())
        return true;
    ui::ShowMessage("下書きを保存できません");
    return false;
}

// The plan as it is, kept before it is replaced or removed. A history that cannot be written stops no save:
// the user asked for the new plan, and a full data folder must not keep them from storing it.
void TPlanCommands::KeepPlanVersion(const QByteArray &name, TPlanHistory::TWhy why)
{
    if (const std::optional<QByteArray> bytes = PlanFileBytes(name))
        history_.Keep(name, why, *bytes);
}

bool TPlanCommands::KeepDraftVersion(QDate day, const QString &text)
{
    return history_.Keep(PlanFileName(day), TPlanHistory::TWhy::Draft, text.toUtf8());
}

// The draft in place of the plan, with no message about the plan: the user sees what they typed. A Save of it
// asks when the plan changed since the draft began, in this run or an earlier one.
void TPlanCommands::ShowDraft(QDate day, const QString &draft)
{
    const QByteArray name = PlanFileName(day);
    drafts_.Load([&] { editor_->setPlainText(draft); });
    if (const std::optional<QByteArray> base = drafts_.Base(day))
        seen_.SawContent(name, *base);
    drafts_.Showing(day, true);
    ShowConflictCopies(name);
}

void TPlanCommands::Emptied()
{
    drafts_.Load([&] { editor_->clear(); });
}

// Adds the plan's lines to the editor; without any, says why and leaves the editor empty, or as it is when it
// holds the day's own draft. A day without a plan stays without a file: an empty one would travel to the other
// machines of a shared folder and win over a plan written there meanwhile.
TLoadResult TPlanCommands::ShowPlan(const QByteArray &name, bool keepEditor)
{
    ui::TLineBatch lines;
    const TPlanRead read = ReadPlan(name, lines.Collector());
    seen_.SawRead(name, read);
    const TLoadResult result = read.result;
    switch (result) {
    case TLoadResult::CannotOpen:
        ui::ShowMessage("開けません");
        if (!keepEditor)
            editor_->clear();
        break;
    case TLoadResult::Empty:
        ui::ShowMessage("予定が登録されていません");
        if (!keepEditor)
            editor_->clear();
        break;
    case TLoadResult::Loaded:
        lines.AppendTo(editor_, read.encoding);
        break;
    }
    ShowConflictCopies(name);
    return result;
}

// Without this, the version a sync tool set aside would silently drop out of view.
void TPlanCommands::ShowConflictCopies(const QByteArray &name)
{
    const QStringList copies = folder_.ConflictCopies(name);
    if (!copies.isEmpty())
        ui::ShowMessage(QStringLiteral("この日の予定には、同期ツールが残した別の版があります:\n") + copies.join(u'\n'));
}

// After a file was written, removed or read again, its day's mark tells again whether it holds a plan.
void TPlanCommands::RefreshMark(const QByteArray &name)
{
    const QDate day = PlanFileDay(name);
    if (!day.isValid())
        return;
    folder_.Refresh(day);
}
