// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The icon in the notification area that accompanies the form. With Hide set, minimizing the form hides
// it to the icon, and a double click on the icon brings it back; its popup menu holds the actions added to it
// (none by default). Where the
// desktop has no notification area the form is never hidden, since nothing could bring it back.
// Its tooltip shows today at a glance: the date (with its era year, unless turned off), the holiday, and the
// first lines of today's plan.

#include <QDate>
#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

class TTrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TTrayIcon(QWidget *form);

    void SetVisible(bool visible);
    void SetHide(bool hide) { hide_ = hide; }

    bool Visible() const { return icon_ && icon_->isVisible(); }
    bool Hide() const { return hide_; }

    // Whether minimizing can hide the form now: Hide is set and there is an icon to restore it from.
    bool CanHideForm() const;

    // Shows the form again, restored and raised, whether it was hidden to the icon or minimized.
    void RestoreForm();

    // Adds the action to the icon's popup menu, made with the icon where the desktop has a notification area,
    // else when the icon is first right-clicked.
    void AddMenuAction(QAction *action);

    // The first lines of today's plan in the current directory, as the tooltip shows them, or why there are
    // none. Reads the plan, which can wait on a share: the folder's checks call it, off the UI thread.
    static QString TodayGlance(QDate today);
    // The tooltip for today with that glance. Cheap when nothing changed.
    void ShowToday(QDate today, const QString &glance);
    // Whether today holds text typed and not saved, which the tooltip then says.
    void SetTodayDraft(bool draft);
    // Whether the editor's text cannot be kept as a draft just now, which the tooltip then says first.
    void SetDraftWarning(bool warning);
    // Era years in the tooltip's date; the tooltip shown follows at once.
    void SetEra(bool era);
    QString ToolTip() const;

    // A message from the icon, with the application's icon: the day's notice where the desktop's notifications
    // come from the notification area (Windows). Nothing shows where there is no notification area.
    void ShowMessage(const QString &title, const QString &text);

signals:
    // The message shown last was clicked.
    void MessageClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);

    QWidget *form_;
    // Made when first shown or given its tooltip, after the window's first frame: the platform's icon asks the
    // desktop over the bus whether it has a notification area. A child, so that what the desktop reports can
    // be played to it.
    QSystemTrayIcon &Icon();
    void ShowMenuActions();
    QSystemTrayIcon *icon_ = nullptr;
    QList<QAction *> menuActions_;
    QMenu *menu_ = nullptr;
    bool hide_ = false;
    QDate today_;    // of the tooltip shown
    QString glance_; // at today's plan
    bool todayDraft_ = false;
    bool draftWarning_ = false;
    bool era_ = true;
    void ShowToolTip();
};
