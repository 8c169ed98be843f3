// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// What the running planner sends back once its window is showing.
constexpr char ShownReply[] = "shown\n";

// Connecting to a socket on this machine either succeeds or fails at once; the limit only guards against a
// full queue of pending connections.
constexpr int ConnectMs = 2000;

} // namespace

TSingleInstance::TSingleInstance(const QString &folder, const QString &place, QObject *parent)
    : QObject(parent), socketPath_(SocketPath(folder, place))
{
    connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::Answer);
}

TSingleInstance::~TSingleInstance() = default;

// Closing the server removes its socket file: a later start finds nobody and takes over.
void TSingleInstance::Release()
{
    server_.close();
}

QString TSingleInstance::SocketPath(const QString &folder, const QString &runtimeDir)
{
    const QString runtime =
        runtimeDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : runtimeDir;
    if (runtime.isEmpty())
        return QString();
    return QDir(runtime).filePath(QStringLiteral("day-planner-") + FolderKey(folder));
}

// The socket's question needs the answer at once: a start that finds no planner listens before it unlocks.
void TSingleInstance::Ask()
{}

TSingleInstance::TStart TSingleInstance::Claim(int waitMs)
{
    if (socketPath_.isEmpty() || !QFileInfo(socketPath_).dir().exists()) {
        qWarning("day-planner: no runtime folder; starting without the one-window check");
        return TStart::Alone;
    }

    // A planner that closes the connection without answering was quitting; the next round finds it gone.
    for (int round = 0; round < 3; ++round) {
        // Two starts at the same moment must not both find no planner and both listen: the second would take
        // the socket's name from the first. The lock is held only from looking to listening; a killed
        // holder's lock names a process that no longer runs, and QLockFile takes it over.
        QLockFile lock(socketPath_ + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(waitMs)) {
            qWarning("day-planner: %s stays locked; starting without the one-window check",
                     qPrintable(lock.fileName()));
            return TStart::Alone;
        }

        QLocalSocket running;
        running.connectToServer(socketPath_);
        if (running.waitForConnected(ConnectMs)) {
            lock.unlock();
            switch (AwaitAnswer(running, waitMs)) {
            case TAnswer::Shown:
                return TStart::HandedOver;
            case TAnswer::None:
                // It took the request and may still show its window; a second window would be worse.
                qWarning("day-planner: the planner already running in this folder does not answer");
                return TStart::HandedOver;
            case TAnswer::Closed:
                continue;
            }
        }

        // Nobody answers on the name: what is left there is a killed planner's socket file.
        QLocalServer::removeServer(socketPath_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(socketPath_)) {
            qWarning("day-planner: cannot listen on %s: %s", qPrintable(socketPath_),
                     qPrintable(server_.errorString()));
            return TStart::Alone;
        }
        return TStart::First;
    }
    qWarning("day-planner: the planner in this folder keeps closing; starting without the one-window check");
    return TStart::Alone;
}

TSingleInstance::TAnswer TSingleInstance::AwaitAnswer(QLocalSocket &running, int waitMs)
{
    QByteArray reply;
    while (!reply.endsWith('\n') && running.waitForReadyRead(waitMs))
        reply += running.readAll();
    reply += running.readAll();
    if (reply == ShownReply)
        return TAnswer::Shown;
    return running.state() == QLocalSocket::ConnectedState ? TAnswer::None : TAnswer::Closed;
}

void TSingleInstance::Answer()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (show_)
            show_();
        socket->write(ShownReply);
        socket->disconnectFromServer();
    }
}
