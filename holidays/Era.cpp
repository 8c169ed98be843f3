// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Era.h"

namespace holidays {

namespace {

struct TEra {
    int year, month, day; // the era's first day
    const char16_t *name;
};

// Newest first: a date belongs to the first era that began on or before it.
constexpr TEra Eras[] = {
    {2019, 5, 1, u"令和"},
    {1989, 1, 8, u"平成"},
    {1926, 12, 25, u"昭和"},
};

} // namespace

std::optional<TEraYear> EraYear(QDate date)
{
    if (!date.isValid() || date < FirstEraDay || date > LastEraDay)
        return std::nullopt;
    for (const TEra &era : Eras) {
        // The first year runs from the era's first day to the end of that calendar year.
        if (date >= QDate(era.year, era.month, era.day))
            return TEraYear{QString::fromUtf16(era.name), date.year() - era.year + 1};
    }
    return std::nullopt;
}

QString EraYearText(QDate date)
{
    const std::optional<TEraYear> era = EraYear(date);
    if (!era)
        return {};
    return era->era + (era->year == 1 ? QStringLiteral("元") : QString::number(era->year)) + u'年';
}

} // namespace holidays
