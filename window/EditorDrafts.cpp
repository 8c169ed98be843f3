// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "EditorDrafts.h"

#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

TEditorDrafts::TEditorDrafts(QPlainTextEdit *editor, const QString &plansFolder, QObject *parent)
    : QObject(parent),
      editor_(editor),
      store_(plansFolder),
      writer_([this](QDate, const QString &text, QString &why) { return Place(text, why); })
{
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_)
            Typed();
    });
    // What is being composed is not in the document yet, and no textChanged tells of it.
    editor_->installEventFilter(this);
    connect(&writer_, &TDraftWriter::Stored, this, [this] { SetFailing(false); });
    connect(&writer_, &TDraftWriter::StoreFailed, this, [this] { SetFailing(true); });
}

void TEditorDrafts::SetQuestions(std::function<QDate()> target,
                                 std::function<std::optional<QByteArray>(QDate)> planBase,
                                 std::function<bool(QDate, const QString &)> history)
{
    target_ = std::move(target);
    planBase_ = std::move(planBase);
    history_ = std::move(history);
}

bool TEditorDrafts::Keep()
{
    return writer_.Flush();
}

void TEditorDrafts::Release()
{
    writer_.Forget(QDate());
    shown_ = QDate();
    heldDay_ = QDate();
    heldLoose_.clear();
    SetUnsaved(false);
}

void TEditorDrafts::Load(const std::function<void()> &change)
{
    const bool before = loading_;
    loading_ = true;
    change();
    loading_ = before;
}

void TEditorDrafts::Showing(QDate day, bool draftShown)
{
    shown_ = day;
    if (draftShown) {
        heldDay_ = day;
        heldLoose_.clear();
    }
    SetUnsaved(draftShown);
}

void TEditorDrafts::TargetMoved()
{
    if (!unsaved_)
        return;
    // The day the editor was opened for keeps what was typed for it before the inputs moved on.
    if (typedSinceKept_ && shown_.isValid() && target_ && target_() != shown_ && KeepAt(shown_))
        typedSinceKept_ = false;
    // The text, typed or a draft shown, moves on: 保存 would write it to the new day.
    Pace();
}

void TEditorDrafts::Saved(QDate day)
{
    writer_.Forget(QDate());
    // Another draft of the day, which this editor never showed, is replaced by what was saved.
    if (day.isValid() && !Holds(day) && store_.HasDraft(day) && ToHistory(day))
        RemoveDraft(day);
    if (!heldLoose_.isEmpty())
        store_.RemoveLoose(heldLoose_);
    // The day the editor was opened for keeps its own text when the text was saved for another.
    if (heldDay_.isValid() && (heldDay_ == day || heldDay_ != shown_))
        RemoveDraft(heldDay_);
    Release();
}

void TEditorDrafts::End(QDate day)
{
    if (Holds(day))
        writer_.Forget(QDate());
    // A draft the history could not take stays a draft.
    if (!store_.HasDraft(day) || !ToHistory(day))
        return;
    RemoveDraft(day);
    if (Holds(day)) {
        heldDay_ = QDate();
        SetUnsaved(false);
    }
}

bool TEditorDrafts::Discard()
{
    const QDate day = heldDay_.isValid() ? heldDay_ : shown_;
    // Text of no day has no history to go to: it stays a draft without a date, which 以前の版… lists.
    if (!day.isValid()) {
        if (!writer_.Flush())
            return false;
        Release();
        return true;
    }
    // The editor shows the draft's latest text, also what was typed since it was last written.
    if (history_ && !history_(day, Text()))
        return false;
    writer_.Forget(QDate());
    RemoveHeld();
    SetUnsaved(false);
    return true;
}

std::optional<QString> TEditorDrafts::Draft(QDate day)
{
    return store_.HasDraft(day) ? store_.Load(day) : std::nullopt;
}

QString TEditorDrafts::Text() const
{
    QString text = editor_->toPlainText();
    const QTextBlock block = editor_->textCursor().block();
    if (const QTextLayout *layout = block.layout(); layout && !layout->preeditAreaText().isEmpty())
        text.insert(block.position() + layout->preeditAreaPosition(), layout->preeditAreaText());
    return text;
}

bool TEditorDrafts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor_ && event->type() == QEvent::InputMethod) {
        const QString preedit = static_cast<QInputMethodEvent *>(event)->preeditString();
        if (preedit != preedit_) {
            preedit_ = preedit;
            // The text is asked for when it is written, after the editor has taken the event.
            Typed();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TEditorDrafts::Typed()
{
    typedSinceKept_ = true;
    Pace();
}

void TEditorDrafts::Pace()
{
    SetUnsaved(true);
    writer_.Changed(QDate(), [this] { return Text(); });
}

// Where the text goes is decided when it is written, by the day it belongs to then.
bool TEditorDrafts::Place(const QString &text, QString &why)
{
    if (!PlaceAt(target_ ? target_() : QDate(), text, why))
        return false;
    typedSinceKept_ = false;
    return true;
}

bool TEditorDrafts::KeepAt(QDate day)
{
    if (!Holds(day) && store_.HasDraft(day))
        return false;
    QString why;
    return PlaceAt(day, Text(), why);
}

bool TEditorDrafts::PlaceAt(QDate day, const QString &text, QString &why)
{
    // An emptied editor keeps no draft.
    if (text.isEmpty()) {
        RemoveHeld();
        return true;
    }
    if (day.isValid() && (Holds(day) || !store_.HasDraft(day))) {
        const bool begins = !Holds(day);
        if (!store_.Store(day, text)) {
            why = store_.ErrorString();
            return false;
        }
        if (begins) {
            if (const std::optional<QByteArray> base = planBase_ ? planBase_(day) : std::nullopt)
                store_.StoreBase(day, *base);
            LetGo(day);
            heldDay_ = day;
            emit DraftsChanged(day);
        }
        return true;
    }
    const QString id = heldLoose_.isEmpty() ? store_.NewLooseId() : heldLoose_;
    if (!store_.StoreLoose(id, text)) {
        why = store_.ErrorString();
        return false;
    }
    if (heldLoose_.isEmpty()) {
        LetGo(QDate());
        heldLoose_ = id;
    }
    return true;
}

void TEditorDrafts::LetGo(QDate keptAt)
{
    if (!heldLoose_.isEmpty())
        store_.RemoveLoose(heldLoose_);
    heldLoose_.clear();
    if (heldDay_.isValid() && heldDay_ != keptAt && heldDay_ != shown_)
        RemoveDraft(heldDay_);
    heldDay_ = QDate();
}

void TEditorDrafts::RemoveHeld()
{
    if (heldDay_.isValid())
        RemoveDraft(heldDay_);
    if (!heldLoose_.isEmpty())
        store_.RemoveLoose(heldLoose_);
    heldDay_ = QDate();
    heldLoose_.clear();
}

void TEditorDrafts::RemoveDraft(QDate day)
{
    if (!store_.HasDraft(day))
        return;
    store_.Remove(day);
    emit DraftsChanged(day);
}

bool TEditorDrafts::ToHistory(QDate day)
{
    if (!history_)
        return true;
    const std::optional<QString> text = Draft(day);
    return text && history_(day, *text);
}

void TEditorDrafts::SetUnsaved(bool unsaved)
{
    if (unsaved == unsaved_)
        return;
    unsaved_ = unsaved;
    emit UnsavedChanged(unsaved);
}

void TEditorDrafts::SetFailing(bool failing)
{
    if (failing == failing_)
        return;
    failing_ = failing;
    emit FailingChanged(failing);
}
