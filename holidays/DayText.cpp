// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "DayText.h"

#include "Era.h"
#include "Holidays.h"

namespace holidays {

QString LongDayText(QDate day, bool era)
{
    // Indexed by Qt's day of the week, Monday 1 to Sunday 7.
    static const QString weekdays[8] = {{}, "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "日曜日"};
    QString year = era ? holidays::EraYearText(day) : QString();
    if (year.isEmpty())
        year = QString::number(day.year()) + u'年';
    QString text = year + QStringLiteral("%1月%2日 ").arg(day.month()).arg(day.day()) + weekdays[day.dayOfWeek()];
    const QString holiday = holidays::HolidayName(day);
    if (!holiday.isEmpty())
        text += u' ' + holiday;
    return text;
}

} // namespace holidays
