// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Dialogs and the exception boundary, as the form's handlers use them. Every dialog goes through here,
// so that tests can capture them instead of blocking on them.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

void SetTitle(const QString &title);
QString Title();

// Modal, one OK button, captioned with the application title.
void ShowMessage(const QString &text);

// Modal, OK only, the given caption and no owner window.
void SystemMessageBox(const QString &text, const QString &caption);

// An error the program did not expect, with its text.
void ShowException(const std::exception &error);

// The two ways out of a question: the safe one loses nothing.
enum class TChoice { Safe, Risky };

// Modal, captioned with the application title, with two buttons. The safe one is the default button and the
// escape button, so that Enter, Escape and closing the dialog all choose it: a hasty key loses nothing.
TChoice Ask(const QString &text, const QString &safeButton, const QString &riskyButton);

struct TShownDialog {
    enum class TKind { Message, SystemBox, Error, Question };
    TKind kind;
    QString caption;
    QString text;
    QStringList buttons{}; // a question's, the safe one first
};

// While set, dialogs are handed to the sink instead of being shown. For tests only.
void SetDialogSink(std::function<void(const TShownDialog &)> sink);

// While a sink is set, a question is handed to it and then answered by this; without one, by its safe
// choice, as Enter, Escape and closing the dialog answer it. For tests only.
void SetQuestionAnswer(std::function<TChoice(const TShownDialog &)> answer);

// Runs one event handler. An exception must never reach Qt's event loop: one that escapes the handler is
// shown with its text, and the window stays open.
void Guard(const std::function<void()> &handler) noexcept;

// Wraps a handler for QObject::connect. A handler that takes nothing ignores what the signal passes.
template <class Fn>
auto Handler(Fn fn)
{
    return [fn = std::move(fn)](auto &&...args) {
        Guard([&] {
            if constexpr (std::is_invocable_v<const Fn &, decltype(args)...>)
                fn(std::forward<decltype(args)>(args)...);
            else
                fn();
        });
    };
}

} // namespace ui
