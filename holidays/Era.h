// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Japanese era years (和暦), as forms and paper calendars print them: 令和8年, and 元年 for an era's first
// year. An era begins on the day the new emperor's reign does, so one calendar year may hold two eras: 1989
// is 昭和64年 until 1-7 and 平成元年 from 1-8; 2019 is 平成31年 until 4-30 and 令和元年 from 5-1.

#include <QDate>
#include <QString>

#include <optional>

namespace holidays {

struct TEraYear {
    QString era;  // 昭和, 平成, 令和
    int year = 0; // 1 for the first year
    friend bool operator==(const TEraYear &, const TEraYear &) = default;
};

// The days answered: those of the holidays' years. Later eras cannot be known, and a year named after one
// that may have ended by then would be a guess.
inline const QDate FirstEraDay(1948, 1, 1);
inline const QDate LastEraDay(2099, 12, 31);

// The era and its year of a date from FirstEraDay to LastEraDay; none outside them or for an invalid date.
std::optional<TEraYear> EraYear(QDate date);

// "令和8年", "平成元年"; empty where EraYear gives none.
QString EraYearText(QDate date);

} // namespace holidays
