// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>

#include <stdexcept>

namespace {

std::function<void(const ui::TShownDialog &)> &Sink()
{
    static std::function<void(const ui::TShownDialog &)> s;
    return s;
}

std::function<ui::TChoice(const ui::TShownDialog &)> &Answer()
{
    static std::function<ui::TChoice(const ui::TShownDialog &)> a;
    return a;
}

void Show(ui::TShownDialog::TKind kind, const QString &caption, const QString &text, QWidget *owner)
{
    if (Sink()) {
        Sink()({kind, caption, text, {}});
        return;
    }
    const QMessageBox::Icon icon = kind == ui::TShownDialog::TKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Our own messages are UTF-8 on every system; the C++ library's come in the system's code page, which on
// Windows is not UTF-8.
QString ExceptionText(const char *what)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(what);
    return utf8.hasError() ? QString::fromLocal8Bit(what) : text;
}

// Kept here rather than as Qt's application display name, which Qt would append to every other window
// title: the system message box must be captioned "エラー" alone.
QString &TitleText()
{
    static QString t;
    return t;
}

} // namespace

namespace ui {

void SetTitle(const QString &text)
{
    TitleText() = text;
}

QString Title()
{
    return TitleText();
}

void ShowMessage(const QString &text)
{
    Show(TShownDialog::TKind::Message, Title(), text, QApplication::activeWindow());
}

void SystemMessageBox(const QString &text, const QString &caption)
{
    Show(TShownDialog::TKind::SystemBox, caption, text, nullptr);
}

void ShowException(const std::exception &error)
{
    Show(TShownDialog::TKind::Error, Title(), ExceptionText(error.what()), QApplication::activeWindow());
}

TChoice Ask(const QString &text, const QString &safeButton, const QString &riskyButton)
{
    if (Sink()) {
        const TShownDialog question{TShownDialog::TKind::Question, Title(), text, {safeButton, riskyButton}};
        Sink()(question);
        return Answer() ? Answer()(question) : TChoice::Safe;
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
    return box.clickedButton() == risky ? TChoice::Risky : TChoice::Safe;
}

void SetDialogSink(std::function<void(const TShownDialog &)> s)
{
    Sink() = std::move(s);
}

void SetQuestionAnswer(std::function<TChoice(const TShownDialog &)> a)
{
    Answer() = std::move(a);
}

void Guard(const std::function<void()> &handler) noexcept
{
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
