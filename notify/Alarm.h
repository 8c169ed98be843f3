// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// A one-shot alarm for a time hours away, that keeps counting while the machine sleeps. Qt's timers count
// the monotonic clock, which stands still in a suspend: a notice due at 08:00 on a laptop closed from 07:00
// to 09:00 would come at 10:00. On Linux the alarm is a timerfd on CLOCK_BOOTTIME, which counts the sleep,
// so it rings on waking; beside it a second timerfd tells when the wall clock is set (by hand, or a large
// step of the time service) and when the machine wakes, so that the listener looks at the clock again.
// Both are file descriptors in the event loop: nothing wakes the process until one of them is due.
//
// Elsewhere (or where the system refuses the timerfds) it is a Qt timer that rings at least every quarter
// of an hour, so that a time passed in a sleep is noticed within that much of waking. It may then ring
// before the time set: the listener looks at the clock in any case.

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace notify {

class TAlarm : public QObject {
    Q_OBJECT

public:
    explicit TAlarm(QObject *parent = nullptr);
    ~TAlarm() override;

    // Rings once, ms milliseconds from now, in place of any time set before.
    void Start(qint64 ms);
    void Stop();
    // What is left until it rings; -1 when it is not set.
    qint64 RemainingMs() const;

signals:
    void Rang();
    // The wall clock was set, or the machine woke: a time that was hours away may have come.
    void ClockMoved();

private:
    bool OpenTimerFds();
    void WatchTheClock();

    int alarmFd_ = -1;
    int clockFd_ = -1;
    QSocketNotifier *alarmNotifier_ = nullptr;
    QSocketNotifier *clockNotifier_ = nullptr;
    QTimer *timer_ = nullptr;        // where there are no timerfds
    qint64 remainingAfterTimer_ = 0; // the part of the time beyond the Qt timer's quarter hour
};

} // namespace notify
