// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// View, Save and Delete on the plan files of the plans folder, and a day's plan shown in the editor: what each
// reads, writes or removes, what the window has seen of each plan, and the conflict copies a sync tool kept.
// Every refusal is told in a message, and the command stops there.

#include "ChangeGuard.h"
#include "PlanFiles.h"
#include "SeenPlans.h"

#include <QByteArray>
#include <QDate>
#include <QObject>

class QPlainTextEdit;
class TDateInputs;
class TPlanFolder;

class TPlanCommands : public QObject {
    Q_OBJECT

public:
    // pendingName is the form's FileName: the plan file a View found empty, to be written by the next Save.
    TPlanCommands(TDateInputs &inputs, QPlainTextEdit *editor, QByteArray &pendingName, TPlanFolder &folder,
                  QObject *parent = nullptr);

    // A folder removed and made again is entered again before a command; while it is gone, the command fails
    // with the message as in a folder that cannot be reached, before anything is read or written.
    bool ReachesFolder(const char *message);

    void View();
    void Save();
    void Delete();
    // The day's plan in place of the editor's text, as a pick on the strip shows it.
    void Open(QDate day);

signals:
    // The plan of the day was written, removed, or read changed elsewhere here: its mark is told again
    // wherever it shows, and what else shows the plan may read it again.
    void PlanChanged(QDate day);

private:
    TLoadResult ShowPlan(const QByteArray &name);
    void ShowConflictCopies(const QByteArray &name);
    void RefreshMark(const QByteArray &name);

    TDateInputs &inputs_;
    QPlainTextEdit *editor_;
    QByteArray &pending_;
    TPlanFolder &folder_;
    // Every plan file this window read, wrote or found missing: a Save or Delete there checks that nobody
    // changed it since.
    TSeenPlans seen_;
    TChangeGuard guard_;
};
