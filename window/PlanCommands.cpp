// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanCommands.h"

#include "Controls.h"
#include "DateInputs.h"
#include "Dialogs.h"
#include "EditorDrafts.h"
#include "PlanFolder.h"

#include <QPlainTextEdit>

TPlanCommands::TPlanCommands(TDateInputs &inputs, QPlainTextEdit *editor, QByteArray &pendingName, TPlanFolder &folder,
                             TEditorDrafts &drafts, QObject *parent)
    : QObject(parent),
      inputs_(inputs),
      editor_(editor),
      pending_(pendingName),
      folder_(folder),
      drafts_(drafts),
      guard_(seen_, editor)
{
    // Text typed before any day was opened is for the day the inputs name, or today.
    drafts_.SetQuestions(
        [this] {
            const QDate named = inputs_.Day();
            return named.isValid() ? named : folder_.Today();
        },
        [this](QDate day) { return seen_.Expected(PlanFileName(day)); });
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
    // A refused View leaves no name pending: Save would store the plan where View cannot find it.
    pending_.clear();
    const std::optional<QByteArray> name = inputs_.CheckedName(ViewCheck);
    if (!name)
        return;
    pending_ = *name;
    drafts_.Keep();
    const QDate day = PlanFileDay(*name);
    // View adds to the editor: what it held before stays, and with it the editor holds more than the plan.
    const bool adding = !editor_->document()->isEmpty();
    // The day's draft takes the stored plan's place, unless the editor holds that draft already.
    const bool holdsDraft = day.isValid() && day == drafts_.Day() && drafts_.HasDraft(day);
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
    if (!day.isValid())
        return;
    drafts_.Showing(day, holdsDraft || (adding && result == TLoadResult::Loaded));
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
            drafts_.End(drafts_.Day());
            Emptied(drafts_.Day());
            pending_.clear();
            return;
        }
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
        drafts_.End(drafts_.Day());
        RefreshMark(name);
        emit PlanWritten();
        ui::ShowMessage("保存できません");
        return;
    case TStoreResult::Stored:
    case TStoreResult::ChangedElsewhere:
        break;
    }
    seen_.SawContent(name, PlanLinesHash(*lines));
    // The editor's text is stored: its day's draft ends.
    drafts_.End(drafts_.Day());
    Emptied(drafts_.Day());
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
    drafts_.Keep();
    TRemoveResult result = TRemoveResult::ChangedElsewhere;
    while (result == TRemoveResult::ChangedElsewhere) {
        if (guard_.BeforeDelete(*name) != TChangeGuard::TAnswer::GoOn) {
            RefreshMark(*name);
            return;
        }
        result = RemovePlanFile(*name, seen_.Expected(*name));
    }
    if (result == TRemoveResult::Failed) {
        ui::ShowMessage("削除できません");
        return;
    }
    seen_.SawNoFile(*name);
    // The user asked for the day's plan to go: its draft goes too.
    const QDate day = PlanFileDay(*name);
    if (day.isValid())
        drafts_.End(day);
    Emptied(day);
    RefreshMark(*name);
    pending_.clear();
    emit PlanWritten();
}

void TPlanCommands::Open(QDate day)
{
    drafts_.Keep();
    if (const std::optional<QString> draft = drafts_.Draft(day)) {
        ShowDraft(day, *draft);
        return;
    }
    drafts_.Load([&] {
        editor_->clear();
        ShowPlan(PlanFileName(day));
    });
    drafts_.Showing(day, false);
}

void TPlanCommands::DiscardDraft()
{
    const QDate day = drafts_.Day();
    if (!day.isValid())
        return;
    drafts_.End(day);
    Open(day);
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

void TPlanCommands::Emptied(QDate day)
{
    drafts_.Load([&] { editor_->clear(); });
    drafts_.Showing(day, false);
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
