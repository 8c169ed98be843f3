// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "EditorDrafts.h"

#include <QPlainTextEdit>

TEditorDrafts::TEditorDrafts(QPlainTextEdit *editor, const QString &plansFolder, QObject *parent)
    : QObject(parent), editor_(editor), store_(plansFolder), writer_(store_)
{
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_)
            Typed();
    });
    // A draft's first write makes it a draft on disk, and what its plan held then is kept beside it; a write
    // of an emptied editor ends it. Either may change its marks.
    connect(&writer_, &TDraftWriter::Stored, this, [this](QDate day) {
        if (day == baseDue_ && store_.HasDraft(day)) {
            baseDue_ = QDate();
            if (base_)
                store_.StoreBase(day, *base_);
        }
        emit DraftsChanged(day);
    });
}

void TEditorDrafts::SetQuestions(std::function<QDate()> newTextDay,
                                 std::function<std::optional<QByteArray>(QDate)> planBase)
{
    newTextDay_ = std::move(newTextDay);
    planBase_ = std::move(planBase);
}

void TEditorDrafts::Keep()
{
    if (!writer_.Pending() || writer_.Flush())
        return;
    // Not kept (a full disk, a folder taken away): the text is held here instead of the editor's, which is about
    // to change, and tried again at the writer's pace.
    writer_.Changed(*writer_.Pending(), editor_->toPlainText());
}

void TEditorDrafts::Load(const std::function<void()> &change)
{
    const bool before = loading_;
    loading_ = true;
    change();
    loading_ = before;
}

void TEditorDrafts::Showing(QDate day, bool unsaved)
{
    day_ = day;
    SetUnsaved(unsaved);
}

void TEditorDrafts::End(QDate day)
{
    writer_.Forget(day);
    const bool had = store_.HasDraft(day) || baseDue_ == day;
    if (baseDue_ == day)
        baseDue_ = QDate();
    store_.Remove(day);
    if (day == day_)
        SetUnsaved(false);
    if (had)
        emit DraftsChanged(day);
}

std::optional<QString> TEditorDrafts::Draft(QDate day)
{
    return store_.HasDraft(day) ? store_.Load(day) : std::nullopt;
}

void TEditorDrafts::Typed()
{
    if (!day_.isValid() && newTextDay_)
        day_ = newTextDay_();
    if (!day_.isValid())
        return;
    if (!unsaved_ && !store_.HasDraft(day_)) {
        baseDue_ = day_;
        base_ = planBase_ ? planBase_(day_) : std::nullopt;
    }
    SetUnsaved(true);
    writer_.Changed(day_, [this] { return editor_->toPlainText(); });
}

void TEditorDrafts::SetUnsaved(bool unsaved)
{
    if (unsaved == unsaved_)
        return;
    unsaved_ = unsaved;
    emit UnsavedChanged(unsaved);
}
