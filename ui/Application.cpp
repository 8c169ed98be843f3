/*
 * Routes every dialog through one point, so that a test can capture dialogs instead of blocking on
 * them. While a sink is set, each message, error and question is handed to it. A question then
 * takes its answer from the answer callback, or the safe choice when there is none. Without a
 * sink, a modal QMessageBox is built and run. The title, sink and answer live in function-local
 * statics, which SetTitle, SetDialogSink and SetQuestionAnswer fill before the dialogs that read
 * them. Guard keeps any exception from leaving an event handler.
 */
#include "Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

namespace {

std::function<void(const ui::TShownDialog &)> &sink()
{
    // An empty function means no sink is set, which is the state until SetDialogSink is called.
    static std::function<void(const ui::TShownDialog &)> s;
    return s;
}

std::function<ui::TChoice(const ui::TShownDialog &)> &answer()
{
    static std::function<ui::TChoice(const ui::TShownDialog &)> a;
    return a;
}

void show(ui::TShownDialog::Kind kind, const QString &caption, const QString &text, QWidget *owner)
{
    // The sink takes precedence over any window: nothing is shown and the call returns at once.
    if (sink()) {
        sink()({kind, caption, text, {}});
        return;
    }
    // Only errors get the critical icon; messages and system boxes show none.
    const QMessageBox::Icon icon = kind == ui::TShownDialog::Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    // Application modal, so every window of the program waits until OK is pressed, not just the
    // owner.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

namespace ui {

// Kept here rather than as Qt's application display name, which Qt would append to every other window
// title: the system message box must be captioned "エラー" alone.
QString &title()
{
    static QString t;
    return t;
}

void SetTitle(const QString &text)
{
    title() = text;
}

QString Title()
{
    return title();
}

void ShowMessage(const QString &text)
{
    show(TShownDialog::Kind::Message, Title(), text, QApplication::activeWindow());
}

void SystemMessageBox(const QString &text, const QString &caption)
{
    show(TShownDialog::Kind::SystemBox, caption, text, nullptr);
}

void ShowException(const std::exception &error)
{
    // The exception text is taken as the local 8-bit code page.
    show(TShownDialog::Kind::Error, Title(), QString::fromLocal8Bit(error.what()), QApplication::activeWindow());
}

TChoice Ask(const QString &text, const QString &safeButton, const QString &riskyButton)
{
    if (sink()) {
        const TShownDialog question{TShownDialog::Kind::Question, Title(), text, {safeButton, riskyButton}};
        sink()(question);
        // The sink sees the question before the answer callback is asked; with no callback the
        // result is Safe, as a dismissed dialog would give.
        return answer() ? answer()(question) : TChoice::Safe;
    }
    QMessageBox box(QMessageBox::Warning, Title(), text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *safe = box.addButton(safeButton, QMessageBox::RejectRole);
    QPushButton *risky = box.addButton(riskyButton, QMessageBox::DestructiveRole);
    for (QPushButton *button : {safe, risky})
        button->setAccessibleName(button->text());
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // Anything but a click on the risky button, including Escape or closing the window, comes back
    // as Safe.
    return box.clickedButton() == risky ? TChoice::Risky : TChoice::Safe;
}

void SetDialogSink(std::function<void(const TShownDialog &)> s)
{
    sink() = std::move(s);
}

void SetQuestionAnswer(std::function<TChoice(const TShownDialog &)> a)
{
    answer() = std::move(a);
}

void Guard(const std::function<void()> &handler) noexcept
{
    // The outer try exists because ShowException can itself throw, and this function is noexcept.
    try {
        try {
            handler();
        } catch (const std::exception &error) {
            ShowException(error);
        } catch (...) {
            ShowException(std::runtime_error("予期しないエラーが発生しました"));
        }
    } catch (...) {
        // Showing the error failed too (out of memory): there is nothing left to tell the user with.
    }
}

} // namespace ui
