// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The day's notice, in time: at the time the user chose, or at once when it passed today while the planner
// was not running or the machine slept, and only once a day (the record, in the user's data folder, says so
// to later starts too). It says which day's plan is due; reading the plan and telling the user is for
// whoever listens.
//
// One alarm, set to the next notice: the idle planner wakes for it once a day and at no other time.

#include "NoticeRecord.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTime>

#include <functional>

namespace notify {

class TAlarm;

class TDailyNotice : public QObject {
    Q_OBJECT

public:
    using TClock = std::function<QDateTime()>;

    // Nothing is due until Set gives a time. clock: the wall clock (the local date and time).
    explicit TDailyNotice(TNoticeRecord record, TClock clock = &QDateTime::currentDateTime, QObject *parent = nullptr);
    ~TDailyNotice() override;

    // The user's choice: at (an invalid time for no notice) and whose plan, today's (daysAhead 0) or
    // tomorrow's (1). Looks at the clock at once, as a start does: a time passed today whose notice was not
    // dealt with is due now.
    void Set(QTime at, int daysAhead);
    // Looks at the clock now: the alarm rang, the clock was set or the machine woke.
    void Check();

    // Until the alarm rings: the next notice; -1 when none is set.
    qint64 RemainingMs() const;

signals:
    // The plan of the day is to be told now. The notice's day is already recorded as dealt with.
    void Due(QDate planDay);

private:
    TNoticeRecord record_;
    TClock clock_;
    TAlarm *alarm_;
    QTime at_;
    int daysAhead_ = 0;
    QDate done_; // the last day dealt with in this run, should the record be unwritable
};

} // namespace notify
