// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Holidays.h"

#include <cmath>

namespace holidays {

namespace {

enum class TKind {
    Fixed,   // on `day` of the month
    Monday,  // on the `day`-th Monday of the month ("Happy Monday")
    Equinox, // on the equinox of the month: March or September
};

constexpr int Always = 9999;

// One national holiday over the years a version of the law kept it. The 2020 and 2021 moves of the holidays
// around the Olympic Games and the one-time days are rules of one year.
struct TRule {
    int month;
    TKind kind;
    int day;
    int from;
    int to;
    const char16_t *name;
};

// Ordered by month: a date only looks at the rules of its own month. The law's first holidays run from
// 1948, whose days before it came into force are kept out by LawInForce. The one-time days count as
// holidays for the days around them, as the law of 2019 says of its two (hence 4/30 and 5/2 of that year,
// each between two holidays); the earlier ones had no holiday beside them.
constexpr TRule Rules[] = {
    {1, TKind::Fixed, 1, 1948, Always, u"元日"},
    {1, TKind::Fixed, 15, 1948, 1999, u"成人の日"},
    {1, TKind::Monday, 2, 2000, Always, u"成人の日"},
    {2, TKind::Fixed, 11, 1967, Always, u"建国記念の日"},
    {2, TKind::Fixed, 23, 2020, Always, u"天皇誕生日"},
    {2, TKind::Fixed, 24, 1989, 1989, u"昭和天皇の大喪の礼"},
    {3, TKind::Equinox, 0, 1948, Always, u"春分の日"},
    {4, TKind::Fixed, 10, 1959, 1959, u"皇太子明仁親王の結婚の儀"},
    {4, TKind::Fixed, 29, 1948, 1988, u"天皇誕生日"},
    {4, TKind::Fixed, 29, 1989, 2006, u"みどりの日"},
    {4, TKind::Fixed, 29, 2007, Always, u"昭和の日"},
    {5, TKind::Fixed, 1, 2019, 2019, u"天皇の即位の日"},
    {5, TKind::Fixed, 3, 1948, Always, u"憲法記念日"},
    {5, TKind::Fixed, 4, 2007, Always, u"みどりの日"},
    {5, TKind::Fixed, 5, 1948, Always, u"こどもの日"},
    {6, TKind::Fixed, 9, 1993, 1993, u"皇太子徳仁親王の結婚の儀"},
    {7, TKind::Fixed, 20, 1996, 2002, u"海の日"},
    {7, TKind::Monday, 3, 2003, 2019, u"海の日"},
    {7, TKind::Fixed, 23, 2020, 2020, u"海の日"},
    {7, TKind::Fixed, 24, 2020, 2020, u"スポーツの日"},
    {7, TKind::Fixed, 22, 2021, 2021, u"海の日"},
    {7, TKind::Fixed, 23, 2021, 2021, u"スポーツの日"},
    {7, TKind::Monday, 3, 2022, Always, u"海の日"},
    {8, TKind::Fixed, 11, 2016, 2019, u"山の日"},
    {8, TKind::Fixed, 10, 2020, 2020, u"山の日"},
    {8, TKind::Fixed, 8, 2021, 2021, u"山の日"},
    {8, TKind::Fixed, 11, 2022, Always, u"山の日"},
    {9, TKind::Fixed, 15, 1966, 2002, u"敬老の日"},
    {9, TKind::Monday, 3, 2003, Always, u"敬老の日"},
    {9, TKind::Equinox, 0, 1948, Always, u"秋分の日"},
    {10, TKind::Fixed, 10, 1966, 1999, u"体育の日"},
    {10, TKind::Monday, 2, 2000, 2019, u"体育の日"},
    {10, TKind::Monday, 2, 2022, Always, u"スポーツの日"},
    {10, TKind::Fixed, 22, 2019, 2019, u"即位礼正殿の儀"},
    {11, TKind::Fixed, 3, 1948, Always, u"文化の日"},
    {11, TKind::Fixed, 12, 1990, 1990, u"即位礼正殿の儀"},
    {11, TKind::Fixed, 23, 1948, Always, u"勤労感謝の日"},
    {12, TKind::Fixed, 23, 1989, 2018, u"天皇誕生日"},
};

// The day the law came into force; and the amendments that added the days off around the holidays.
const QDate LawInForce(1948, 7, 20);
const QDate SubstituteFrom(1973, 4, 12); // a holiday on a Sunday gives the Monday off
const QDate BetweenFrom(1985, 12, 27);   // a day between two holidays is a day off
const QDate RulesOf2007(2007, 1, 1);     // both rules as they have been since

// The day of the equinox in March or September, by the approximation the almanacs use, which matches
// every date the National Astronomical Observatory of Japan has published; 0 past 2150.
int EquinoxDay(int year, int month)
{
    struct TSpan {
        int from;
        int to;
        double march;
        double september;
        int leapBase;
    };
    static constexpr TSpan Spans[] = {
        {1900, 1979, 20.8357, 23.2588, 1983},
        {1980, 2099, 20.8431, 23.2488, 1980},
        {2100, 2150, 21.8510, 24.2488, 1980},
    };
    for (const TSpan &s : Spans) {
        if (year < s.from || year > s.to)
            continue;
        const double base = month == 3 ? s.march : s.september;
        // The leap days are counted with a division that rounds towards zero, also below leapBase: that
        // is how the formula was fitted.
        const int leaps = (year - s.leapBase) / 4;
        return static_cast<int>(std::floor(base + 0.242194 * (year - 1980) - leaps));
    }
    return 0;
}

bool Matches(const TRule &rule, int year, int day, int dayOfWeek)
{
    if (year < rule.from || year > rule.to)
        return false;
    switch (rule.kind) {
    case TKind::Fixed:
        return day == rule.day;
    case TKind::Monday:
        return dayOfWeek == Qt::Monday && (day - 1) / 7 + 1 == rule.day;
    case TKind::Equinox:
        return day == EquinoxDay(year, rule.month);
    }
    return false;
}

// The national holiday (国民の祝日) on the date, if any: without the days off the other rules add.
const char16_t *NationalHoliday(QDate date)
{
    if (!date.isValid() || date < LawInForce)
        return nullptr;
    // One conversion from the day number: each of year(), month() and day() would make its own.
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    const int dayOfWeek = date.dayOfWeek();
    for (const TRule &rule : Rules) {
        if (rule.month > month)
            break;
        if (rule.month == month && Matches(rule, year, day, dayOfWeek))
            return rule.name;
    }
    return nullptr;
}

// From 1973 the Monday after a holiday on a Sunday; from 2007 the first day after it that is no holiday,
// past the holidays that follow it.
bool IsSubstitute(QDate date)
{
    if (date < RulesOf2007) {
        const QDate sunday = date.addDays(-1);
        return date.dayOfWeek() == Qt::Monday && sunday >= SubstituteFrom && NationalHoliday(sunday);
    }
    for (QDate before = date.addDays(-1); NationalHoliday(before); before = before.addDays(-1)) {
        if (before.dayOfWeek() == Qt::Sunday)
            return true;
    }
    return false;
}

// A day whose day before and day after are holidays. Until 2006 a Sunday stayed a Sunday (and a substitute
// day a substitute day); since 2007 the law asks only that the day be no holiday itself.
bool IsBetweenHolidays(QDate date)
{
    if (date < BetweenFrom || (date < RulesOf2007 && date.dayOfWeek() == Qt::Sunday))
        return false;
    return NationalHoliday(date.addDays(-1)) && NationalHoliday(date.addDays(1));
}

} // namespace

QString HolidayName(QDate date)
{
    if (const char16_t *name = NationalHoliday(date))
        return QString::fromUtf16(name);
    if (!date.isValid() || date < LawInForce)
        return {};
    if (IsSubstitute(date))
        return QStringLiteral("振替休日");
    if (IsBetweenHolidays(date))
        return QStringLiteral("国民の休日");
    return {};
}

bool IsHoliday(QDate date)
{
    return NationalHoliday(date)
        || (date.isValid() && date >= LawInForce && (IsSubstitute(date) || IsBetweenHolidays(date)));
}

} // namespace holidays
