// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// No change made elsewhere (a sync tool, another machine) is overwritten or removed silently: before a Save
// or a Delete replaces a plan that holds something other than what this window last saw of it, the user is
// asked, and the safe answer keeps both versions.

#include <QByteArray>
#include <QList>
#include <QString>

class QPlainTextEdit;
class TSeenPlans;

class TChangeGuard {
public:
    enum class TAnswer {
        GoOn,      // nothing changed elsewhere, or the user lets the change go: the command goes on
        Kept,      // the change is kept, nothing is written or removed: its lines are added below the editor's
                   // text, or the user was told why they could not be
        KeptInCopy // the change is kept and the user's own text was saved in a conflict copy beside the plan
    };

    // The editor takes the other version's lines below the user's text.
    TChangeGuard(TSeenPlans &seen, QPlainTextEdit *editor);

    // Before a Save of ownLines or a Delete of the plan. Kept and KeptInCopy have read the plan again.
    TAnswer BeforeSave(const QByteArray &name, const QList<QByteArray> &ownLines);
    TAnswer BeforeDelete(const QByteArray &name);

private:
    struct TQuestion;
    TAnswer Ask(const QByteArray &name, const TQuestion &question, const QList<QByteArray> *ownLines);
    TAnswer KeepInCopy(const QByteArray &name, const QList<QByteArray> &ownLines, const QString &why);

    TSeenPlans &seen_;
    QPlainTextEdit *editor_;
};
