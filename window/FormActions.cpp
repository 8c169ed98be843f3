// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "FormActions.h"

#include "InputMethod.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QWidget>

#include <functional>

// Adds the window's key commands, the search and the day keys, and puts them into the context
// menus. AddCommand hangs each action on the window, which makes its key work, and on every widget
// in menuWidgets, which then shows its actions as the context menu. AddEditorCommand gives the
// editor its standard context menu with the editor's own actions below it. The day keys are
// shortcuts that emit their signals only while composeWatch_ reports no input method composing.
TFormActions::TFormActions(QWidget *window, QList<QWidget *> menuWidgets)
    : QObject(window), window_(window), menuWidgets_(std::move(menuWidgets)), composeWatch_(new ui::TComposeWatch(this))
{
    connect(AddCommand(QStringLiteral("予定の検索"), QKeySequence::Find), &QAction::triggered, this,
            &TFormActions::FindRequested);
    AddDayKeys();
}

QAction *TFormActions::AddCommand(const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, window_);
    action->setShortcut(key);
    // An action's key works only once it is added to a widget, here the window.
    window_->addAction(action);
    for (QWidget *widget : menuWidgets_) {
        widget->addAction(action);
        // This runs on every call; repeating it changes nothing.
        widget->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    return action;
}

void TFormActions::AddToMenus(const QList<QAction *> &actions)
{
    for (QWidget *widget : menuWidgets_)
        widget->addActions(actions);
}

QAction *TFormActions::AddEditorCommand(QPlainTextEdit *editor, const QString &text)
{
    auto *action = new QAction(text, editor);
    // The menu is connected only for the editor's first command, so later commands do not add a
    // second menu.
    if (editor->contextMenuPolicy() != Qt::CustomContextMenu) {
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, editor, [editor](const QPoint &where) {
            QMenu *menu = editor->createStandardContextMenu(where);
            menu->addSeparator();
            // The actions are read when the menu opens, so commands added later appear too.
            menu->addActions(editor->actions());
            // A new menu is made on each request and deleted when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // For a plain text edit, where is given in viewport coordinates.
            menu->popup(editor->viewport()->mapToGlobal(where));
        });
    }
    editor->addAction(action);
    return action;
}

void TFormActions::AddDayKeys()
{
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::ALT | Qt::Key_Left), [this] { emit DayStepRequested(-1); }},
        {QKeySequence(Qt::ALT | Qt::Key_Right), [this] { emit DayStepRequested(1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { emit PlanDayStepRequested(-1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { emit PlanDayStepRequested(1); }},
        {QKeySequence(Qt::ALT | Qt::Key_Home), [this] { emit TodayRequested(); }},
    };
    for (const auto &[key, action] : keys) {
        auto *shortcut = new QShortcut(key, window_);
        // The key fires whichever control in the window has the focus.
        shortcut->setContext(Qt::WindowShortcut);
        // The action is captured by copy because keys is a local array that ends with this
        // function.
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (!composeWatch_->Composing())
                action();
        });
    }
}
