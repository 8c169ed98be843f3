// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "TrayIcon.h"

#include "DayText.h"
#include "Dialogs.h"
#include "PlanFiles.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace {

// A tooltip is a glance: a few lines, each short enough for a panel's popup.
constexpr int ToolTipLines = 3;
constexpr int ToolTipLineLength = 40;

QString Shortened(const QString &line)
{
    return line.size() > ToolTipLineLength ? line.left(ToolTipLineLength - 1) + u'…' : line;
}

// The lines of today's plan that say something, or why there are none.
QStringList PlanGlance(QDate today)
{
    const QByteArray name = PlanFileName(today);
    // A missing file must not be read: reading would create it empty.
    if (!PlanHasText(name))
        return {QStringLiteral("今日の予定はありません")};
    QList<QByteArray> lines;
    const TPlanRead read = ReadPlan(name, [&lines](QByteArrayView line) {
        if (lines.size() <= ToolTipLines && !line.trimmed().isEmpty())
            lines.append(line.toByteArray());
    });
    if (read.result == TLoadResult::CannotOpen)
        return {QStringLiteral("今日の予定を開けません")};
    QStringList glance;
    for (const QByteArray &line : std::as_const(lines).first(std::min<qsizetype>(lines.size(), ToolTipLines)))
        glance.append(Shortened(DecodePlanText(line, read.encoding).trimmed()));
    if (glance.isEmpty())
        return {QStringLiteral("今日の予定はありません")};
    if (lines.size() > ToolTipLines)
        glance.append(QStringLiteral("…"));
    return glance;
}

} // namespace

TTrayIcon::TTrayIcon(QWidget *form) : QObject(form), form_(form)
{
    form_->installEventFilter(this);
}

QSystemTrayIcon &TTrayIcon::Icon()
{
    if (!icon_) {
        icon_ = new QSystemTrayIcon(this);
        icon_->setIcon(form_->windowIcon());
        icon_->setToolTip(ui::Title());
        connect(icon_, &QSystemTrayIcon::activated, this,
                ui::Handler([this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); }));
        connect(icon_, &QSystemTrayIcon::messageClicked, this, &TTrayIcon::MessageClicked);
        // A menu is a widget of some weight (about 110 KB of resident memory): made only where a notification
        // area can show it, or when it is first asked for.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            ShowMenuActions();
    }
    return *icon_;
}

void TTrayIcon::AddMenuAction(QAction *action)
{
    menuActions_.append(action);
    if (menu_)
        ShowMenuActions();
}

void TTrayIcon::ShowMenuActions()
{
    if (menuActions_.isEmpty())
        return;
    if (!menu_) {
        menu_ = new QMenu(form_);
        icon_->setContextMenu(menu_);
    }
    menu_->clear();
    menu_->addActions(menuActions_);
}

void TTrayIcon::SetVisible(bool visible)
{
    if (visible || icon_)
        Icon().setVisible(visible);
}

QString TTrayIcon::ToolTip() const
{
    return icon_ ? icon_->toolTip() : ui::Title();
}

bool TTrayIcon::CanHideForm() const
{
    return hide_ && Visible() && QSystemTrayIcon::isSystemTrayAvailable();
}

bool TTrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form_ && event->type() == QEvent::WindowStateChange && form_->isMinimized() && CanHideForm()) {
        // Hiding from inside the state change confuses some window managers; do it once the event is done.
        QMetaObject::invokeMethod(form_, &QWidget::hide, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        RestoreForm();
    // A notification area that came after the icon asks for the menu that was not made then.
    if (reason == QSystemTrayIcon::Context && !menu_ && !menuActions_.isEmpty()) {
        ShowMenuActions();
        menu_->popup(QCursor::pos());
    }
}

void TTrayIcon::RestoreForm()
{
    form_->showNormal();
    form_->raise();
    form_->activateWindow();
}

void TTrayIcon::ShowMessage(const QString &title, const QString &text)
{
    if (Visible())
        icon_->showMessage(title, text, form_->windowIcon());
}

QString TTrayIcon::TodayGlance(QDate today)
{
    return PlanGlance(today).join(u'\n');
}

void TTrayIcon::ShowToday(QDate today, const QString &glance)
{
    if (!today.isValid())
        return;
    today_ = today;
    glance_ = glance;
    ShowToolTip();
}

void TTrayIcon::SetTodayDraft(bool draft)
{
    todayDraft_ = draft;
    if (today_.isValid())
        ShowToolTip();
}

void TTrayIcon::SetDraftWarning(bool warning)
{
    draftWarning_ = warning;
    if (today_.isValid())
        ShowToolTip();
}

void TTrayIcon::SetEra(bool era)
{
    era_ = era;
    if (today_.isValid())
        ShowToolTip();
}

void TTrayIcon::ShowToolTip()
{
    QStringList lines{ui::Title(), holidays::LongDayText(today_, era_), glance_};
    if (todayDraft_)
        lines.append(QStringLiteral("（保存していない下書きがあります）"));
    if (draftWarning_)
        lines.insert(1, QStringLiteral("編集中の文字を下書きとして保存できません"));
    const QString text = lines.join(u'\n');
    // Each change goes out to the panel over D-Bus: only a real one is sent.
    if (text != Icon().toolTip())
        Icon().setToolTip(text);
}
