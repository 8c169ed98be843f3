// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

#include <QDate>
#include <QString>

namespace holidays {

// A day written out in full, as a screen reader or a tooltip says it: "2003年4月15日 火曜日", then the
// holiday's name when it is one. With era, the year is the era year where there is one: "平成15年4月15日".
QString LongDayText(QDate day, bool era = false);

} // namespace holidays
