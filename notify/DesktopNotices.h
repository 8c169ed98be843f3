// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The notices as desktop notifications, through the freedesktop Notifications service on the session bus:
// GNOME, KDE, Xfce, dunst, mako all serve it, where Qt's tray messages become notifications only on desktops
// with a StatusNotifier tray (GNOME has none). Each notice names the application and its icon, and offers
// its default action (a click on it) and 開く, which both ask for the day to be opened.
//
// Nothing waits: the calls are asynchronous, and no server on the bus (or one that refuses) leaves the
// notice untold and the planner as it was; Failed says why, for whoever wants to know.

#include "NoticeText.h"

#include <QDBusConnection>
#include <QDate>
#include <QHash>
#include <QObject>

namespace notify {

class TDesktopNotices : public QObject {
    Q_OBJECT

public:
    // appName: as the server shows it; appId: the desktop entry's name without .desktop, also the icon's
    // name in the icon theme. bus: the session bus, unless a test brings its own.
    TDesktopNotices(QString appName, QString appId, QDBusConnection bus = QDBusConnection::sessionBus(),
                    QObject *parent = nullptr);

    // Shows the notice in place of the one this planner showed before, if it is still there.
    void Send(const TNotice &notice);

signals:
    // The notice of the day was clicked, or its 開く chosen.
    void Opened(QDate day);
    // The server took the notice and gave it this id.
    void Shown(uint id);
    void Failed(const QString &why);

private slots:
    void ActionInvoked(uint id, const QString &action);
    void NotificationClosed(uint id, uint reason);

private:
    void Notify(const TNotice &notice, const QStringList &capabilities);
    void Listen();

    QString appName_;
    QString appId_;
    QDBusConnection bus_;
    bool listening_ = false;
    uint last_ = 0;            // the notice shown last, replaced by the next
    QHash<uint, QDate> shown_; // the notices on the screen, by their server's id, and their days
};

} // namespace notify
