// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The window-wide commands with a key, which work from whichever control has the focus: the search, and the
// keys that move through the days. The keys that move through the days wait while an input method composes
// text, as the text being composed is the user's.

#include <QList>
#include <QObject>

class QAction;
class QKeySequence;
class QPlainTextEdit;
class QWidget;
namespace ui {
class TComposeWatch;
}

class TFormActions : public QObject {
    Q_OBJECT

public:
    // The commands' context menu is that of each of menuWidgets.
    TFormActions(QWidget *window, QList<QWidget *> menuWidgets);

    // A command of the window and of the context menus, which then name its key too.
    QAction *AddCommand(const QString &text, const QKeySequence &key);
    // Commands made elsewhere, in the context menus.
    void AddToMenus(const QList<QAction *> &actions);
    // A command below the editing commands of the editor's own context menu.
    QAction *AddEditorCommand(QPlainTextEdit *editor, const QString &text);

signals:
    void FindRequested();                // Ctrl+F
    void DayStepRequested(int step);     // Alt+Left, Alt+Right: the day before or after the one shown
    void PlanDayStepRequested(int step); // Ctrl+PageUp, Ctrl+PageDown: the nearest day with a plan
    void TodayRequested();               // Alt+Home

private:
    void AddDayKeys();

    QWidget *window_;
    QList<QWidget *> menuWidgets_;
    ui::TComposeWatch *composeWatch_;
};
