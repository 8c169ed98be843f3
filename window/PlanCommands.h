// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// View, Save and Delete on the plan files of the plans folder, and a day's plan shown in the editor: what each
// reads, writes or removes, what the window has seen of each plan, and the conflict copies a sync tool kept.
// Every refusal is told in a message, and the command stops there. What the editor holds and is not saved is
// kept as its day's draft (TEditorDrafts) before anything replaces it, and shown again in place of the plan.

#include "ChangeGuard.h"
#include "PlanFiles.h"
#include "PlanHistory.h"
#include "SeenPlans.h"

#include <QByteArray>
#include <QDate>
#include <QObject>

class QPlainTextEdit;
class TDateInputs;
class TEditorDrafts;
class TPlanFolder;

class TPlanCommands : public QObject {
    Q_OBJECT

public:
    // pendingName is the form's FileName: the plan file a View found empty, to be written by the next Save.
    TPlanCommands(TDateInputs &inputs, QPlainTextEdit *editor, QByteArray &pendingName, TPlanFolder &folder,
                  TEditorDrafts &drafts, QObject *parent = nullptr);

    // A folder removed and made again is entered again before a command; while it is gone, the command fails
    // with the message as in a folder that cannot be reached, before anything is read or written.
    bool ReachesFolder(const char *message);

    void View();
    void Save();
    void Delete();
    // The inputs take the day's date, and the day's draft or plan replaces the editor's text, as a pick on the
    // strip shows it. False when the editor's text could not be kept: nothing changed then.
    bool Open(QDate day);
    // 下書きを破棄: the draft of the editor's day ends, and the editor shows the stored plan.
    void DiscardDraft();
    // A kept version of the day's plan (以前の版…) in the editor, as the day's draft. False when the editor's
    // text could not be kept first: nothing changed then.
    bool ShowVersion(QDate day, const QString &text);

    // Every plan a Save replaced or a Delete removed, and every draft that ended unsaved.
    TPlanHistory &History() { return history_; }

signals:
    // A Save or a Delete changed the plans folder.
    void PlanWritten();

private:
    TLoadResult ShowPlan(const QByteArray &name, bool keepEditor = false);
    // The inputs take the day, after the editor's text was kept: false when it could not be.
    bool Enter(QDate day);
    void ShowDraft(QDate day, const QString &draft);
    void Emptied();
    // The day 保存 would write to now; invalid when it would write no day's plan.
    QDate SaveDay() const;
    std::optional<QByteArray> PlanBase(QDate day);
    // Keeps the editor's text as its draft before a command replaces it; tells the user when it cannot.
    bool KeepEditor();
    void KeepPlanVersion(const QByteArray &name, TPlanHistory::TWhy why);
    bool KeepDraftVersion(QDate day, const QString &text);
    void ShowConflictCopies(const QByteArray &name);
    void RefreshMark(const QByteArray &name);

    TDateInputs &inputs_;
    QPlainTextEdit *editor_;
    QByteArray &pending_;
    TPlanFolder &folder_;
    TEditorDrafts &drafts_;
    // Every plan file this window read, wrote or found missing: a Save or Delete there checks that nobody
    // changed it since.
    TSeenPlans seen_;
    TPlanHistory history_;
    TChangeGuard guard_;
};
