// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The end of the session by a signal. SIGTERM (a logout, a shutdown, a service manager, kill), SIGHUP (the
// terminal or the session closed) and SIGINT (Ctrl+C) end a process at once by default, and the last keys
// the user typed with it. Caught here, each becomes Ending() on the thread that owns this object; once its
// slots have returned (the drafts written), the process ends by the same signal, as it would have without
// us, so that whoever sent it sees it so.
//
// Unix only; elsewhere nothing is caught, and the session's end comes as Qt's commitDataRequest and the
// window's close. One at a time per process: the signals have one disposition each.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TSessionEnd : public QObject {
    Q_OBJECT

public:
    // What is done once Ending()'s slots have returned; by default the process ends by the signal.
    using TEnd = std::function<void(int signal)>;

    explicit TSessionEnd(QObject *parent = nullptr);
    // For tests: end in place of ending the process.
    explicit TSessionEnd(TEnd end, QObject *parent = nullptr);
    // Gives the signals back the dispositions they had.
    ~TSessionEnd() override;

    // Whether the signals are caught (false on Windows, and where the system refused).
    bool Catching() const { return notifier_ != nullptr; }

signals:
    void Ending();

private:
    void Arrived();

    TEnd end_;
    QSocketNotifier *notifier_ = nullptr;
};
