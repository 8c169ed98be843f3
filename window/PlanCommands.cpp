// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanCommands.h"

#include "Controls.h"
#include "DateInputs.h"
#include "Dialogs.h"
#include "PlanFolder.h"

#include <QPlainTextEdit>

TPlanCommands::TPlanCommands(TDateInputs &inputs, QPlainTextEdit *editor, QByteArray &pendingName,
                             TPlanFolder &folder, QObject *parent)
    : QObject(parent), inputs_(inputs), editor_(editor), pending_(pendingName), folder_(folder), guard_(seen_, editor)
{}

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
    if (ShowPlan(*name) == TLoadResult::Loaded)
        pending_.clear();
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
            editor_->clear();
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
        RefreshMark(name);
        ui::ShowMessage("保存できません");
        return;
    case TStoreResult::Stored:
    case TStoreResult::ChangedElsewhere:
        break;
    }
    seen_.SawContent(name, PlanLinesHash(*lines));
    editor_->clear();
    pending_.clear();
    RefreshMark(name);
}

void TPlanCommands::Delete()
{
    const std::optional<QByteArray> name = inputs_.CheckedName(DeleteCheck);
    if (!name)
        return;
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
    editor_->clear();
    RefreshMark(*name);
    pending_.clear();
}

void TPlanCommands::Open(QDate day)
{
    editor_->clear();
    ShowPlan(PlanFileName(day));
}

// Adds the plan's lines to the editor; without any, says why and leaves the editor empty. A day without a
// plan stays without a file: an empty one would travel to the other machines of a shared folder and win
// over a plan written there meanwhile.
TLoadResult TPlanCommands::ShowPlan(const QByteArray &name)
{
    ui::TLineBatch lines;
    const TPlanRead read = ReadPlan(name, lines.Collector());
    seen_.SawRead(name, read);
    const TLoadResult result = read.result;
    switch (result) {
    case TLoadResult::CannotOpen:
        ui::ShowMessage("開けません");
        editor_->clear();
        break;
    case TLoadResult::Empty:
        ui::ShowMessage("予定が登録されていません");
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
    emit PlanChanged(day);
}
