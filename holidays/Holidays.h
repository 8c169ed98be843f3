// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Japan's national holidays (国民の祝日) and the days off the Act on National Holidays adds to them (振替休日,
// 国民の休日), as the law and its amendments made them from 1948-07-20, when it came into force. The equinox
// days are known up to 2150; later years have all holidays but those two.

#include <QDate>
#include <QString>

namespace holidays {

// The holiday's name, such as "春分の日" or "振替休日"; empty for a day that is not a holiday, and for every
// day before 1948-07-20 or invalid.
QString HolidayName(QDate date);

bool IsHoliday(QDate date);

} // namespace holidays
