// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Whose text the editor holds. One model, which every command follows:
//
// - The editor's text belongs to the day 保存 would write it to now: the day of the plan file a 表示 left
//   pending (FileName), else the day the date inputs name. It follows the inputs as they are edited.
// - It is kept as that day's draft in the user's own folder (drafts/), never in the plans folder: within seconds
//   of the last key, and at once before anything replaces the editor's text (a day opened in any way, 表示, 削除)
//   and when the program ends. Opening that day again, in this run or a later one, shows the draft in place
//   of the stored plan.
// - A draft is replaced or removed only by an editor that holds it: one the editor showed, or one it wrote
//   itself. Text whose day has a draft the editor does not hold, and text that belongs to no day (the inputs
//   name none: no month chosen, 31 April, a year half typed), is kept as a loose draft of its own, never in
//   place of another draft; 以前の版… lists the loose drafts under every day.
// - When the inputs move on, the day the editor was opened for keeps its text as its draft; text the editor
//   kept for a day it was not opened for moves with the inputs, so that no day shows text typed for another.
// - 保存 and 削除 end the draft of the day they wrote or removed, and the draft the editor holds. A draft that
//   ends without becoming the plan (削除, 下書きを破棄, another draft of the day 保存 wrote) goes to the plan
//   history first: nothing typed is ever gone.
// - Text being composed in an input method counts as typed.
// - A draft that cannot be written is told (Failing) and tried again at the writer's pace; meanwhile the
//   commands that would replace the editor's text are refused, so that the text stays in the editor.
// - A draft keeps what its plan held when the draft began (the plan's hash), so that a 保存 of it, in this run
//   or a later one, asks when the plan changed elsewhere meanwhile.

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

    // target: the day 保存 would write the editor's text to now (invalid: none). planBase: what the day's plan
    // file holds as this window knows it (its hash, empty for no file; nullopt when it cannot tell).
    // history: keeps the text of a draft that ends without becoming the plan, as a version of the day's plan;
    // false when it could not (the draft then stays).
    void SetQuestions(std::function<QDate()> target, std::function<std::optional<QByteArray>(QDate)> planBase,
                      std::function<bool(QDate day, const QString &text)> history);

    // The editor's unsaved text is kept now, where it belongs. False when it could not be written: the text is
    // then only in the editor.
    bool Keep();
    // The editor's text is about to be replaced (after Keep): the editor holds no draft and belongs to no day.
    void Release();
    // Runs a change of the editor's text that the program makes (a plan loaded, added or cleared), which is no
    // typing.
    void Load(const std::function<void()> &change);
    // The editor was opened for the day and shows its draft (unsaved), or what is stored.
    void Showing(QDate day, bool draftShown);
    // The program changed the editor's text into something not stored (a plan added below other text): it is
    // kept as typing is.
    void Changed() { Typed(); }
    // The inputs or the pending name changed: the text's day may have moved.
    void TargetMoved();

    // The editor's text was stored as the day's plan (invalid day: in a copy beside it): the day's draft and
    // the draft the editor holds end.
    void Saved(QDate day);
    // The day's draft ends (its plan deleted), into the history.
    void End(QDate day);
    // 下書きを破棄: the draft the editor holds ends, into the history. False when the text could not be kept
    // there: nothing changed then.
    bool Discard();

    std::optional<QString> Draft(QDate day);
    // What the plan held when the day's draft began, if that was kept.
    std::optional<QByteArray> Base(QDate day) const { return store_.Base(day); }
    bool HasDraft(QDate day) { return store_.HasDraft(day); }
    // Whether the editor holds the day's draft (it showed it, or wrote it).
    bool Holds(QDate day) const { return day.isValid() && day == heldDay_; }
    QList<TDraftStore::TLoose> LooseDrafts() const { return store_.LooseDrafts(); }

    // The day the editor was opened for; invalid before any, and after 保存 or 削除 emptied it.
    QDate Shown() const { return shown_; }
    // Whether the editor holds text not saved: typed since the day was opened, or a draft shown.
    bool Unsaved() const { return unsaved_; }
    // Whether the editor's text could not be kept the last time it was tried.
    bool Failing() const { return failing_; }
    // The editor's text with what is being composed in it.
    QString Text() const;
    int WriteCount() const { return writer_.WriteCount(); }

signals:
    void UnsavedChanged(bool unsaved);
    void FailingChanged(bool failing);
    // The day's draft began or ended: its marks change.
    void DraftsChanged(QDate day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Typed();
    // The text is to be written at the writer's pace.
    void Pace();
    bool Place(const QString &text, QString &why);
    bool PlaceAt(QDate day, const QString &text, QString &why);
    // Writes the text as the day's draft now, where the editor may; false when it may not or could not.
    bool KeepAt(QDate day);
    // The draft the editor held, now that its text is kept elsewhere; the day the editor was opened for keeps
    // its own.
    void LetGo(QDate keptAt);
    // The draft that holds the editor's text ends, whichever it is.
    void RemoveHeld();
    void RemoveDraft(QDate day);
    bool ToHistory(QDate day);
    void SetUnsaved(bool unsaved);
    void SetFailing(bool failing);

    QPlainTextEdit *editor_;
    TDraftStore store_;
    TDraftWriter writer_;
    std::function<QDate()> target_;
    std::function<std::optional<QByteArray>(QDate)> planBase_;
    std::function<bool(QDate, const QString &)> history_;
    QDate shown_;
    // The draft that holds the editor's text: a day's, or a loose one (at most one of the two).
    QDate heldDay_;
    QString heldLoose_;
    QString preedit_;
    bool unsaved_ = false;
    // Typed since the text was last written: what the day the editor was opened for does not have yet.
    bool typedSinceKept_ = false;
    bool failing_ = false;
    bool loading_ = false;
};
