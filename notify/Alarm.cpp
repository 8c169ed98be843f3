// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Alarm.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace notify {

namespace {

// How long the Qt timer waits at most before the time is looked at again.
constexpr qint64 QuarterHourMs = 15 * 60 * 1000;

#ifdef Q_OS_LINUX
// The clock watch is set to ring in 2200: never, in practice, while it tells each setting of the clock. So
// far off that a planner run on a clock of its own (libfaketime) cannot see it as passed and ring at once,
// again and again.
constexpr time_t FarOff = 7258118400; // 2200-01-01T00:00:00Z

timespec Timespec(qint64 ms)
{
    return {time_t(ms / 1000), long(ms % 1000) * 1000000};
}

// Empties the descriptor's count of expiries; false when the read was refused because the clock was set.
bool Drain(int fd)
{
    std::uint64_t expiries = 0;
    return ::read(fd, &expiries, sizeof expiries) == sizeof expiries || errno != ECANCELED;
}
#endif

} // namespace

TAlarm::TAlarm(QObject *parent) : QObject(parent)
{
    if (OpenTimerFds())
        return;
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // Seconds are precision enough for a notice; a coarse timer of hours could be minutes off.
    timer_->setTimerType(Qt::VeryCoarseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (remainingAfterTimer_ > 0) {
            // A quarter of an hour has passed on the monotonic clock: the time may have come in a sleep.
            Start(remainingAfterTimer_);
            emit ClockMoved();
            return;
        }
        emit Rang();
    });
}

TAlarm::~TAlarm()
{
#ifdef Q_OS_LINUX
    for (int fd : {alarmFd_, clockFd_}) {
        if (fd >= 0)
            ::close(fd);
    }
#endif
}

bool TAlarm::OpenTimerFds()
{
#ifdef Q_OS_LINUX
    alarmFd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (alarmFd_ < 0 || clockFd_ < 0) {
        for (int *fd : {&alarmFd_, &clockFd_}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        return false;
    }
    alarmNotifier_ = new QSocketNotifier(qintptr(alarmFd_), QSocketNotifier::Read, this);
    alarmNotifier_->setEnabled(false);
    connect(alarmNotifier_, &QSocketNotifier::activated, this, [this] {
        Drain(alarmFd_);
        alarmNotifier_->setEnabled(false);
        clockNotifier_->setEnabled(false);
        emit Rang();
    });
    clockNotifier_ = new QSocketNotifier(qintptr(clockFd_), QSocketNotifier::Read, this);
    clockNotifier_->setEnabled(false);
    connect(clockNotifier_, &QSocketNotifier::activated, this, [this] {
        if (Drain(clockFd_))
            return;
        WatchTheClock();
        emit ClockMoved();
    });
    return true;
#else
    return false;
#endif
}

// A set of the wall clock, or a wake from sleep, cancels a CLOCK_REALTIME timer armed with CANCEL_ON_SET:
// its read then fails with ECANCELED, and it is armed again for the next.
void TAlarm::WatchTheClock()
{
#ifdef Q_OS_LINUX
    itimerspec far{};
    far.it_value.tv_sec = FarOff;
    ::timerfd_settime(clockFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
    clockNotifier_->setEnabled(true);
#endif
}

void TAlarm::Start(qint64 ms)
{
    ms = std::max<qint64>(ms, 1); // a zero it_value would disarm the timerfd
    if (timer_) {
        const qint64 now = std::min(ms, QuarterHourMs);
        remainingAfterTimer_ = ms - now;
        timer_->start(int(now));
        return;
    }
#ifdef Q_OS_LINUX
    itimerspec in{};
    in.it_value = Timespec(ms);
    ::timerfd_settime(alarmFd_, 0, &in, nullptr);
    alarmNotifier_->setEnabled(true);
    WatchTheClock();
#endif
}

void TAlarm::Stop()
{
    if (timer_) {
        timer_->stop();
        remainingAfterTimer_ = 0;
        return;
    }
#ifdef Q_OS_LINUX
    const itimerspec off{};
    ::timerfd_settime(alarmFd_, 0, &off, nullptr);
    ::timerfd_settime(clockFd_, TFD_TIMER_ABSTIME, &off, nullptr);
    alarmNotifier_->setEnabled(false);
    clockNotifier_->setEnabled(false);
#endif
}

qint64 TAlarm::RemainingMs() const
{
    if (timer_)
        return timer_->isActive() ? timer_->remainingTime() + remainingAfterTimer_ : -1;
#ifdef Q_OS_LINUX
    if (!alarmNotifier_->isEnabled())
        return -1;
    itimerspec left{};
    ::timerfd_gettime(alarmFd_, &left);
    return qint64(left.it_value.tv_sec) * 1000 + left.it_value.tv_nsec / 1000000;
#else
    return -1;
#endif
}

} // namespace notify
