// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Holidays.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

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

// A day as the rules read it: its civil date and weekday, worked out once from its day number. The calendar
// and the strip ask about seventy days at a time, each also about the days beside it: QDate would convert
// each of them with divisions in its calendar's code, several times over.
struct TDay {
    qint64 jd; // the Julian day number, as QDate::toJulianDay()
    int year;
    int month;
    int day;
    int dayOfWeek; // Qt::Monday (1) to Qt::Sunday (7)
};

// The Gregorian date of a day number from 1948 on, by the days-to-civil conversion of Howard Hinnant's
// date algorithms: a few multiplications.
TDay DayOf(qint64 jd)
{
    const qint64 z = jd - 2440588 + 719468; // days from 0000-03-01
    const qint64 era = z / 146097;
    const auto dayOfEra = unsigned(z - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100); // from March 1
    const unsigned shifted = (5 * dayOfYear + 2) / 153;                                        // March is 0
    const int month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    const int day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int year = int(era * 400 + yearOfEra) + (month <= 2 ? 1 : 0);
    return {jd, year, month, day, int(jd % 7) + 1}; // day 0 was a Monday
}

// The day before and the day after: the same month's, but at its ends.
TDay Before(const TDay &d)
{
    return d.day > 1 ? TDay{d.jd - 1, d.year, d.month, d.day - 1, d.dayOfWeek == 1 ? 7 : d.dayOfWeek - 1}
                     : DayOf(d.jd - 1);
}
TDay After(const TDay &d)
{
    return d.day < 28 ? TDay{d.jd + 1, d.year, d.month, d.day + 1, d.dayOfWeek == 7 ? 1 : d.dayOfWeek + 1}
                      : DayOf(d.jd + 1);
}

// Where each month's rules start in Rules, and where December's end.
constexpr std::array<std::size_t, 14> MonthStarts = [] {
    std::array<std::size_t, 14> starts{};
    std::size_t i = 0;
    for (int month = 1; month <= 13; ++month) {
        while (i < std::size(Rules) && Rules[i].month < month)
            ++i;
        starts[std::size_t(month)] = i;
    }
    return starts;
}();

// The days of each month on which a rule may give a holiday, as bits (bit d for day d): most days are on
// none, and are told so at once.
constexpr std::array<std::uint32_t, 13> PossibleDays = [] {
    std::array<std::uint32_t, 13> days{};
    for (const TRule &rule : Rules) {
        std::uint32_t &bits = days[std::size_t(rule.month)];
        if (rule.kind == TKind::Fixed)
            bits |= 1u << rule.day;
        else if (rule.kind == TKind::Monday) // the rule.day-th week of the month
            bits |= ((1u << 7) - 1) << ((rule.day - 1) * 7 + 1);
        else // the equinoxes fall on the 19th to the 24th
            bits |= ((1u << 6) - 1) << 19;
    }
    return days;
}();

bool Matches(const TRule &rule, const TDay &d)
{
    if (d.year < rule.from || d.year > rule.to)
        return false;
    switch (rule.kind) {
    case TKind::Fixed:
        return d.day == rule.day;
    case TKind::Monday:
        return d.dayOfWeek == Qt::Monday && (d.day - 1) / 7 + 1 == rule.day;
    case TKind::Equinox:
        return d.day == EquinoxDay(d.year, rule.month);
    }
    return false;
}

// The national holiday (国民の祝日) on the day, if any: without the days off the other rules add.
const char16_t *NationalHoliday(const TDay &d)
{
    if (d.jd < LawInForce.toJulianDay() || !(PossibleDays[std::size_t(d.month)] & 1u << d.day))
        return nullptr;
    for (std::size_t i = MonthStarts[std::size_t(d.month)]; i < MonthStarts[std::size_t(d.month) + 1]; ++i) {
        if (Matches(Rules[i], d))
            return Rules[i].name;
    }
    return nullptr;
}

// From 1973 the Monday after a holiday on a Sunday; from 2007 the first day after it that is no holiday,
// past the holidays that follow it.
bool IsSubstitute(const TDay &d)
{
    if (d.jd < RulesOf2007.toJulianDay()) {
        return d.dayOfWeek == Qt::Monday && d.jd - 1 >= SubstituteFrom.toJulianDay() && NationalHoliday(Before(d));
    }
    for (TDay before = Before(d); NationalHoliday(before); before = Before(before)) {
        if (before.dayOfWeek == Qt::Sunday)
            return true;
    }
    return false;
}

// A day whose day before and day after are holidays. Until 2006 a Sunday stayed a Sunday (and a substitute
// day a substitute day); since 2007 the law asks only that the day be no holiday itself.
bool IsBetweenHolidays(const TDay &d)
{
    if (d.jd < BetweenFrom.toJulianDay() || (d.jd < RulesOf2007.toJulianDay() && d.dayOfWeek == Qt::Sunday))
        return false;
    return NationalHoliday(Before(d)) && NationalHoliday(After(d));
}

// The day, when the law knows it.
std::optional<TDay> LawDay(QDate date)
{
    if (!date.isValid() || date < LawInForce)
        return std::nullopt;
    return DayOf(date.toJulianDay());
}

} // namespace

QString HolidayName(QDate date)
{
    const std::optional<TDay> day = LawDay(date);
    if (!day)
        return {};
    if (const char16_t *name = NationalHoliday(*day)) // the names are static: no copy of them
        return QString::fromRawData(reinterpret_cast<const QChar *>(name),
                                    qsizetype(std::char_traits<char16_t>::length(name)));
    if (IsSubstitute(*day))
        return QStringLiteral("振替休日");
    if (IsBetweenHolidays(*day))
        return QStringLiteral("国民の休日");
    return {};
}

bool IsHoliday(QDate date)
{
    const std::optional<TDay> day = LawDay(date);
    return day && (NationalHoliday(*day) || IsSubstitute(*day) || IsBetweenHolidays(*day));
}

} // namespace holidays
