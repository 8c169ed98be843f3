// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "DailyNotice.h"

#include "Alarm.h"
#include "NoticeTime.h"

#include <algorithm>

namespace notify {

namespace {

// Past the moment by this much, so that a clock read a moment early still finds the notice due.
constexpr qint64 AfterTheMomentMs = 200;

} // namespace

TDailyNotice::TDailyNotice(TNoticeRecord record, TClock clock, QObject *parent)
    : QObject(parent), record_(std::move(record)), clock_(std::move(clock)), alarm_(new TAlarm(this))
{
    connect(alarm_, &TAlarm::Rang, this, &TDailyNotice::Check);
    connect(alarm_, &TAlarm::ClockMoved, this, &TDailyNotice::Check);
}

TDailyNotice::~TDailyNotice() = default;

void TDailyNotice::Set(QTime at, int daysAhead)
{
    at_ = at;
    daysAhead_ = daysAhead;
    Check();
}

void TDailyNotice::Check()
{
    alarm_->Stop();
    if (!at_.isValid())
        return;
    QDateTime now = clock_();
    const QDate recorded = record_.Done();
    const QDate done = recorded.isValid() && recorded <= now.date() ? std::max(recorded, done_) : done_;
    QDateTime next = NextNotice(now, at_, done);
    if (next <= now) {
        done_ = now.date();
        record_.SetDone(done_);
        next = NoticeMoment(done_.addDays(1), at_);
        emit Due(done_.addDays(daysAhead_));
        now = clock_(); // whoever was told may have taken its time
    }
    alarm_->Start(std::max<qint64>(now.msecsTo(next), 0) + AfterTheMomentMs);
}

qint64 TDailyNotice::RemainingMs() const
{
    return alarm_->RemainingMs();
}

} // namespace notify
