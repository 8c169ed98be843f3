// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// View, Save and Delete on the plan files of the plans folder, and a day's plan shown in the editor: what each
// reads, writes or removes, what the window has seen of each plan, and the conflict copies a sync tool kept.
// Every refusal is told in a message, and the command stops there. What the editor holds and is not saved is
// kept as its day's draft (TEditorDrafts) before anything replaces it, and shown again in place of the plan.

#include "ChangeGuard.h"
#include "PlanFiles.h"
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
    // The day's draft or plan in place of the editor's text, as a pick on the strip shows it.
    void Open(QDate day);
    // 下書きを破棄: the draft of the editor's day ends, and the editor shows the stored plan.
    void DiscardDraft();

signals:
    // A Save or a Delete changed the plans folder.
    void PlanWritten();

private:
    TLoadResult ShowPlan(const QByteArray &name, bool keepEditor = false);
    void ShowDraft(QDate day, const QString &draft);
    // After the editor was emptied by a command: it belongs to the day, with nothing unsaved.
    void Emptied(QDate day);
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
    TChangeGuard guard_;
};
