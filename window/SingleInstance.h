#pragma once

// One planner per plans folder. The first planner started in a folder listens on a local socket named after
// the folder; a later start in the same folder connects to it, which asks the first one to show its window,
// and then ends without a window of its own. Planners in different folders never meet.
//
// The socket lives in the user's runtime folder, never in the plans folder, which a sync tool may copy to
// other machines. A planner that was killed leaves its socket file behind; nothing answers on it, so the next
// start removes it and takes over.

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <functional>

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    enum class TStart {
        First,      // this process serves the folder now: build the window
        HandedOver, // a planner already serves the folder and has been asked to show its window
        Alone,      // the check could not be made (no runtime folder, a lock that stays held): run without the
                    // one-window rule rather than not at all
    };

    // folder: the plans folder (any path to it; links are resolved). runtimeDir: where the socket and its
    // lock live; empty for the user's runtime folder.
    explicit TSingleInstance(const QString &folder, const QString &runtimeDir = QString(), QObject *parent = nullptr);

    // Decides, once, which of the three this start is. Waits at most waitMs for the lock another start holds
    // while it decides, and at most waitMs for a running planner's answer.
    TStart Claim(int waitMs = 30000);

    // Called on the event loop each time a later start in the same folder asks for the window.
    void OnShowRequest(std::function<void()> show) { show_ = std::move(show); }

    // The socket's full path for the folder: a hash of its canonical path, so that every way of naming the
    // folder meets at one socket and the path stays short enough for a local socket.
    static QString SocketPath(const QString &folder, const QString &runtimeDir = QString());

private:
    enum class TAnswer {
        Shown,  // the running planner shows its window
        None,   // it took the request but said nothing in time
        Closed, // it closed the connection unanswered: it was quitting
    };
    static TAnswer AwaitAnswer(QLocalSocket &running, int waitMs);
    void Answer();

    QString socketPath_;
    QLocalServer server_;
    std::function<void()> show_;
};
