// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// One planner per plans folder. The first planner started in a folder takes a name made from the folder; a
// later start in the same folder finds the name taken, asks its owner to show its window, and then ends
// without a window of its own. Planners in different folders never meet.
//
// Where they meet is chosen when the program is built:
// - on Linux, a name on the user's D-Bus session bus, the desktop's own way of keeping one instance of a
//   program. The bus frees the name of a planner that ends or is killed, and Qt D-Bus is loaded by every Qt
//   window there anyway, where a local socket would bring Qt Network and the libraries it needs into every
//   start;
// - elsewhere, a local socket in the user's runtime folder, never in the plans folder, which a sync tool may
//   copy to other machines. A planner that was killed leaves its socket file behind; nothing answers on it,
//   so the next start removes it and takes over.

#include <QObject>
#include <QString>

#if PLANNER_SINGLE_INSTANCE_BUS
#include <QDBusConnection>
#include <QDBusPendingCall>
#else
#include <QLocalServer>
#include <QLocalSocket>
#endif

#include <functional>
#include <optional>

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    enum class TStart {
        First,      // this process serves the folder now: build the window
        HandedOver, // a planner already serves the folder and has been asked to show its window
        Alone,      // the check could not be made (no session bus or runtime folder, a lock that stays held):
                    // run without the one-window rule rather than not at all
    };

    // folder: the plans folder (any path to it; links are resolved). place: where planners meet, the address
    // of a D-Bus bus or the folder of the local sockets; empty for the user's session bus or runtime folder.
    explicit TSingleInstance(const QString &folder, const QString &place = QString(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Puts the question to where planners meet, without waiting for the answer, so that the window can be
    // built meanwhile; Claim reads the answer. Claim alone asks and waits.
    void Ask();

    // Decides, once, which of the three this start is. Waits at most waitMs for the lock another start holds
    // while it decides, and at most waitMs for a running planner's answer.
    TStart Claim(int waitMs = 30000);

    // Lets go of the folder: a later start in it no longer finds this process and gets a window of its own.
    // For the quit, before anything that may wait (a window's end waits on nothing of a hung share, but
    // the name must not outlive the window by a moment either). Also done on destruction.
    void Release();

    // Called on the event loop each time a later start in the same folder asks for the window.
    void OnShowRequest(std::function<void()> show) { show_ = std::move(show); }

    // What names the folder wherever planners meet: a hash of its canonical path, so that every way of naming
    // the folder gives the same key, short and of hex digits alone whatever characters the path holds.
    static QString FolderKey(const QString &folder);

#if PLANNER_SINGLE_INSTANCE_BUS
    // The bus name the folder's planner owns.
    static QString BusName(const QString &folder);
#else
    // The socket's full path for the folder, its key in the runtime folder.
    static QString SocketPath(const QString &folder, const QString &runtimeDir = QString());
#endif

private:
    std::function<void()> show_;

#if PLANNER_SINGLE_INSTANCE_BUS
    QString connectionName_; // of a connection of our own to a bus given by address; empty: the session bus
    QDBusConnection bus_;
    QString busName_;
    QObject *requests_ = nullptr; // what answers a later start's call on the bus
    bool ownsName_ = false;
    std::optional<QDBusPendingCall> asked_; // the first request for the name, sent by Ask
#else
    enum class TAnswer {
        Shown,  // the running planner shows its window
        None,   // it took the request but said nothing in time
        Closed, // it closed the connection unanswered: it was quitting
    };
    static TAnswer AwaitAnswer(QLocalSocket &running, int waitMs);
    void Answer();

    QString socketPath_;
    QLocalServer server_;
#endif
};
