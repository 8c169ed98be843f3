// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "DayText.h"

#include "Holidays.h"

namespace ui {

QString LongDayText(QDate day)
{
    // Indexed by Qt's day of the week, Monday 1 to Sunday 7.
    static const QString weekdays[8] = {{}, "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "日曜日"};
    QString text =
        QStringLiteral("%1年%2月%3日 ").arg(day.year()).arg(day.month()).arg(day.day()) + weekdays[day.dayOfWeek()];
    const QString holiday = holidays::HolidayName(day);
    if (!holiday.isEmpty())
        text += u' ' + holiday;
    return text;
}

} // namespace ui
