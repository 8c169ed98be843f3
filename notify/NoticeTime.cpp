// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "NoticeTime.h"

namespace notify {

QDateTime NoticeMoment(QDate day, QTime at)
{
    if (!day.isValid() || !at.isValid())
        return {};
    const QDateTime moment(day, at);
    // A moment in the hour the clocks skip comes back moved or invalid, so it is kept only when it
    // still reads as day and at.
    if (moment.isValid() && moment.date() == day && moment.time() == at)
        return moment;
    // For example, 02:30 where clocks jump from 02:00 to 03:00 becomes 03:30.
    return day.startOfDay().addMSecs(at.msecsSinceStartOfDay());
}

QDateTime NextNotice(const QDateTime &now, QTime at, QDate done)
{
    if (!at.isValid() || !now.isValid())
        return {};
    const QDate today = now.date();
    const QDateTime todays = NoticeMoment(today, at);
    if (done == today)
        return NoticeMoment(today.addDays(1), at);
    // When today's moment has passed and today is not done, now itself is returned.
    return now < todays ? todays : now;
}

} // namespace notify
