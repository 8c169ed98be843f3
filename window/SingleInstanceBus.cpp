// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingReply>

#include <utility>

namespace {

const QString ObjectPath = QStringLiteral("/io/github/dayplanner/DayPlanner");
const QString Interface = QStringLiteral(PLANNER_APP_ID ".Window");

} // namespace

// What a later start calls on the bus. The bus delivers the call on the event loop of the thread that made
// this object, the one the window lives in.
class TShowRequests : public QObject {
    Q_OBJECT

public:
    TShowRequests(std::function<void()> &show, QObject *parent) : QObject(parent), show_(show) {}

public slots:
    Q_SCRIPTABLE void Show()
    {
        if (show_)
            show_();
    }

private:
    std::function<void()> &show_;
};

TSingleInstance::TSingleInstance(const QString &folder, const QString &place, QObject *parent)
    : QObject(parent),
      connectionName_(place.isEmpty() ? QString()
                                      : QStringLiteral("day-planner-%1").arg(reinterpret_cast<quintptr>(this))),
      bus_(place.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection::connectToBus(place, connectionName_)),
      busName_(BusName(folder))
{}

TSingleInstance::~TSingleInstance()
{
    Release();
    if (!connectionName_.isEmpty()) {
        bus_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(connectionName_);
    }
}

QString TSingleInstance::BusName(const QString &folder)
{
    // A name's elements may not start with a digit, as the key may.
    return QStringLiteral(PLANNER_APP_ID ".Folder_") + FolderKey(folder);
}

namespace {

// RequestName's flag and answers, as D-Bus numbers them.
constexpr uint DoNotQueue = 4;
constexpr uint PrimaryOwner = 1;
constexpr uint AlreadyOwner = 4;

// Asks the bus for the name, for this planner alone: a planner that holds it keeps it.
QDBusPendingCall RequestName(QDBusConnectionInterface *bus, const QString &name)
{
    return bus->asyncCall(QStringLiteral("RequestName"), name, DoNotQueue);
}

} // namespace

void TSingleInstance::Ask()
{
    if (asked_ || !bus_.isConnected() || !bus_.interface())
        return;
    // The object answers before the name is ours, so that a start that finds the name taken finds it too.
    requests_ = new TShowRequests(show_, this);
    if (!bus_.registerObject(ObjectPath, Interface, requests_, QDBusConnection::ExportScriptableSlots)) {
        qWarning("day-planner: cannot offer the window on the bus: %s", qPrintable(bus_.lastError().message()));
        delete requests_;
        requests_ = nullptr;
        asked_ = QDBusPendingCall::fromError(bus_.lastError());
        return;
    }
    asked_ = RequestName(bus_.interface(), busName_);
}

void TSingleInstance::Release()
{
    // The name first: a start that still finds it then also finds the object that answers.
    if (std::exchange(ownsName_, false))
        bus_.interface()->unregisterService(busName_);
    if (requests_) {
        bus_.unregisterObject(ObjectPath);
        delete std::exchange(requests_, nullptr);
    }
}

TSingleInstance::TStart TSingleInstance::Claim(int waitMs)
{
    if (!bus_.isConnected() || !bus_.interface()) {
        qWarning("day-planner: no session bus; starting without the one-window check");
        return TStart::Alone;
    }
    Ask();
    if (!requests_)
        return TStart::Alone; // said why in Ask

    // Owning a name is decided by the bus alone, so two starts at the same moment cannot both win. A planner
    // that gives its name up without answering was quitting; the next round finds the name free.
    for (int round = 0; round < 3; ++round) {
        QDBusPendingReply<uint> owned = round == 0 ? *asked_ : RequestName(bus_.interface(), busName_);
        owned.waitForFinished();
        if (!owned.isValid()) {
            qWarning("day-planner: cannot ask the bus for %s: %s", qPrintable(busName_),
                     qPrintable(owned.error().message()));
            return TStart::Alone;
        }
        if (owned.value() == PrimaryOwner || owned.value() == AlreadyOwner) {
            ownsName_ = true;
            return TStart::First;
        }

        const QDBusMessage answer =
            bus_.call(QDBusMessage::createMethodCall(busName_, ObjectPath, Interface, QStringLiteral("Show")),
                      QDBus::Block, waitMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return TStart::HandedOver;
        const QDBusError::ErrorType error = QDBusError(answer).type();
        if (error == QDBusError::ServiceUnknown || error == QDBusError::UnknownObject)
            continue;
        // It took the request and may still show its window; a second window would be worse.
        qWarning("day-planner: the planner already running in this folder does not answer");
        return TStart::HandedOver;
    }
    qWarning("day-planner: the planner in this folder keeps quitting; starting without the one-window check");
    return TStart::Alone;
}

#include "SingleInstanceBus.moc"
