// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The editor's text as a day's draft: text typed or changed there and not saved belongs to the day last opened
// into the editor, and is kept in the user's own folder (drafts/) whenever the editor would be replaced or the
// program ends, and within seconds of the last key, never in the plans folder. Opening that day again, in this
// run or a later one, shows the draft in place of the stored plan until a Save, a Delete or 下書きを破棄
// ends it.

#include "DraftStore.h"
#include "DraftWriter.h"

#include <QByteArray>
#include <QDate>
#include <QObject>

#include <functional>
#include <optional>

class QPlainTextEdit;

class TEditorDrafts : public QObject {
    Q_OBJECT

public:
    // plansFolder: the plans folder's absolute path, which keys its drafts apart from other folders'.
    TEditorDrafts(QPlainTextEdit *editor, const QString &plansFolder, QObject *parent = nullptr);

    // The day text typed into an editor that belongs to no day is for; what the day's plan file held as the
    // editor got it (its hash, empty for no file; nullopt when never looked at), kept with a new draft.
    void SetQuestions(std::function<QDate()> newTextDay, std::function<std::optional<QByteArray>(QDate)> planBase);

    // The editor is about to be replaced, or the program ends: its unsaved text is kept now.
    void Keep();
    // Runs a change of the editor's text that the program makes (a plan loaded, added or cleared), which is no
    // typing.
    void Load(const std::function<void()> &change);
    // The editor now shows the day: its draft (unsaved), or what is stored. An invalid day: the editor belongs
    // to no day.
    void Showing(QDate day, bool unsaved);
    // The program changed the editor's text into something not stored (a plan added below other text): it is
    // kept as typing is.
    void Changed() { Typed(); }
    // The day's draft ends (saved, deleted or discarded); the editor, when it shows the day, holds what is
    // stored.
    void End(QDate day);

    std::optional<QString> Draft(QDate day);
    // What the plan held when the day's draft began, if that was kept.
    std::optional<QByteArray> Base(QDate day) const { return store_.Base(day); }
    bool HasDraft(QDate day) { return store_.HasDraft(day); }

    // The day the editor's text belongs to; invalid before any.
    QDate Day() const { return day_; }
    // Whether the editor holds text not saved: typed since the day was opened, or a draft shown.
    bool Unsaved() const { return unsaved_; }
    int WriteCount() const { return writer_.WriteCount(); }

signals:
    void UnsavedChanged(bool unsaved);
    // The day's draft began or ended: its marks change.
    void DraftsChanged(QDate day);

private:
    void Typed();
    void SetUnsaved(bool unsaved);

    QPlainTextEdit *editor_;
    TDraftStore store_;
    TDraftWriter writer_;
    std::function<QDate()> newTextDay_;
    std::function<std::optional<QByteArray>(QDate)> planBase_;
    QDate day_;
    bool unsaved_ = false;
    bool loading_ = false;
    // The day whose draft began in this editor and has no base kept yet.
    QDate baseDue_;
    std::optional<QByteArray> base_;
};
