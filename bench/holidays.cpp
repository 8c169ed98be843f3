// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// Answers every day from 1948 to 2099 with its holiday, as the calendar and the strip ask, and times it
// against one QDate::dayOfWeek() over the same days: the floor of any question about a date.
//
// Usage: holiday-days [ROUNDS]   prints "<seconds for the holidays> <seconds for dayOfWeek> <holidays found>".
// Each is the sum over the years of the fastest of ROUNDS passes over that year (default 50): the passes are
// short and take turns, so that a busy machine, which stops or slows a process now and then, touches both
// alike and leaves some passes of each untouched.

#include "Holidays.h"

#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr int FirstYear = 1948;
constexpr int LastYear = 2099;

// Seconds for one pass of answer over the days of year; the sum of its answers goes to sink, so that the
// compiler cannot drop the work.
template <typename TAnswer>
double Pass(int year, TAnswer answer, long long &sink)
{
    const QDate last(year, 12, 31);
    QElapsedTimer timer;
    timer.start();
    long long sum = 0;
    for (QDate day(year, 1, 1); day <= last; day = day.addDays(1))
        sum += answer(day);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sink += sum;
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const auto holiday = [](QDate day) { return holidays::HolidayName(day).isEmpty() ? 0 : 1; };
    const auto weekday = [](QDate day) { return day.dayOfWeek(); };
    const std::size_t years = LastYear - FirstYear + 1;
    std::vector<double> holidayBest(years, std::numeric_limits<double>::max());
    std::vector<double> weekdayBest(years, std::numeric_limits<double>::max());
    long long holidayCount = 0;
    long long weekdaySum = 0;
    for (int round = 0; round < rounds; ++round) {
        holidayCount = 0;
        for (int year = FirstYear; year <= LastYear; ++year) {
            const std::size_t i = std::size_t(year - FirstYear);
            holidayBest[i] = std::min(holidayBest[i], Pass(year, holiday, holidayCount));
            weekdayBest[i] = std::min(weekdayBest[i], Pass(year, weekday, weekdaySum));
        }
    }
    double holidaySeconds = 0;
    double weekdaySeconds = 0;
    for (std::size_t i = 0; i < years; ++i) {
        holidaySeconds += holidayBest[i];
        weekdaySeconds += weekdayBest[i];
    }
    std::printf("%.6f %.6f %lld\n", holidaySeconds, weekdaySeconds, holidayCount);
    return weekdaySum > 0 ? 0 : 1;
}
