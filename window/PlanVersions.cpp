// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanVersions.h"

#include "EditorDrafts.h"
#include "PlanFiles.h"
#include "PlanHistory.h"
#include "VersionsWindow.h"

namespace {

// Maps the history's reason for a kept version to the kind of row the window shows; Draft reaches
// the final return and becomes a Draft row.
TVersionRow::TKind KindOf(TPlanHistory::TWhy why)
{
    switch (why) {
    case TPlanHistory::TWhy::Saved:
        return TVersionRow::TKind::Saved;
    case TPlanHistory::TWhy::Deleted:
        return TVersionRow::TKind::Deleted;
    case TPlanHistory::TWhy::Draft:
        break;
    }
    return TVersionRow::TKind::Draft;
}

} // namespace

TPlanVersions::TPlanVersions(QWidget *form, TPlanHistory &history, TEditorDrafts &drafts)
    : QObject(form), form_(form), history_(history), drafts_(drafts)
{}

// The window is made and connected on the first call only. Each call rebuilds rows and texts_ side
// by side in the same order, so the index of a chosen row picks its text in Choose, and a choice
// always belongs to the day opened last.
void TPlanVersions::Open(QDate day)
{
    if (!day.isValid())
        return;
    if (!window_) {
        window_ = new TVersionsWindow(form_);
        connect(window_, &TVersionsWindow::Chosen, this, &TPlanVersions::Choose);
    }
    day_ = day;
    texts_.clear();
    QList<TVersionRow> rows;
    for (const TPlanHistory::TVersion &version : history_.Versions(PlanFileName(day))) {
        rows.append({version.when, KindOf(version.why), version.firstLine});
        // The version is captured and its text read from the history only when its row is chosen.
        texts_.append([this, version] { return history_.Text(version); });
    }
    // A draft without a date may be the text meant for this day: each is offered under every day.
    for (const TDraftStore::TLoose &loose : drafts_.LooseDrafts()) {
        rows.append({loose.modified, TVersionRow::TKind::LooseDraft, TPlanHistory::FirstLine(loose.text)});
        texts_.append([text = loose.text] { return std::optional<QString>(text); });
    }
    window_->Open(day.toString(QStringLiteral("yyyy/MM/dd")), rows);
}

// An index outside texts_ is ignored, and a text that cannot be read emits nothing.
void TPlanVersions::Choose(int index)
{
    if (index < 0 || index >= texts_.size())
        return;
    if (const std::optional<QString> text = texts_[index]())
        emit Chosen(day_, *text);
}
