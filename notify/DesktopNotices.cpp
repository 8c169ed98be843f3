// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "DesktopNotices.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace notify {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// The action a click on the notice invokes, by the protocol's name, and ours.
const QString DefaultAction = QStringLiteral("default");
const QString OpenAction = QStringLiteral("open");
const QString OpenLabel = QStringLiteral("開く");

// Servers that take markup in the body (they say "body-markup") would read a plan's "<" and "&" as markup.
QString BodyFor(const QString &body, const QStringList &capabilities)
{
    return capabilities.contains(QStringLiteral("body-markup")) ? body.toHtmlEscaped() : body;
}

} // namespace

TDesktopNotices::TDesktopNotices(QString appName, QString appId, QDBusConnection bus, QObject *parent)
    : QObject(parent), appName_(std::move(appName)), appId_(std::move(appId)), bus_(std::move(bus))
{}

// The server says first what it can: markup or not, and whether it shows actions at all.
void TDesktopNotices::Send(const TNotice &notice)
{
    if (!bus_.isConnected()) {
        emit Failed(QStringLiteral("no session bus"));
        return;
    }
    Listen();
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) {
            emit Failed(reply.error().message());
            return;
        }
        Notify(notice, reply.value());
    });
}

void TDesktopNotices::Notify(const TNotice &notice, const QStringList &capabilities)
{
    QDBusMessage notify = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    const QStringList actions{DefaultAction, OpenLabel, OpenAction, OpenLabel};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), appId_}};
    notify << appName_ << last_ << appId_ << notice.summary << BodyFor(notice.body, capabilities) << actions << hints
           << -1;
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, day = notice.day](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) {
            emit Failed(reply.error().message());
            return;
        }
        shown_.remove(last_);
        last_ = reply.value();
        shown_.insert(last_, day);
        emit Shown(last_);
    });
}

// The server tells every client of every action and close; only the ids it gave this planner count.
void TDesktopNotices::Listen()
{
    if (listening_)
        return;
    listening_ = bus_.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                              SLOT(ActionInvoked(uint, QString)))
        && bus_.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                        SLOT(NotificationClosed(uint, uint)));
}

void TDesktopNotices::ActionInvoked(uint id, const QString &action)
{
    const auto found = shown_.constFind(id);
    if (found != shown_.constEnd() && (action == DefaultAction || action == OpenAction))
        emit Opened(*found);
}

void TDesktopNotices::NotificationClosed(uint id, uint /*reason*/)
{
    shown_.remove(id);
    if (id == last_)
        last_ = 0;
}

} // namespace notify
