// Answers every day from 1948 to 2099 with its holiday, as the calendar and the strip ask, and times it
// against one QDate::dayOfWeek() over the same days: the floor of any question about a date.
//
// Usage: holidays [ROUNDS]   prints "<seconds for the holidays> <seconds for dayOfWeek> <holidays found>",
// each the fastest of ROUNDS passes (default 20).

#include "Holidays.h"

#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The fastest of rounds passes of answer over every day, and what the last pass added up (kept, so the
// compiler cannot drop the work).
template <typename TAnswer>
std::pair<double, long long> Fastest(int rounds, TAnswer answer)
{
    const QDate first(1948, 1, 1);
    const QDate last(2099, 12, 31);
    double best = std::numeric_limits<double>::max();
    long long sum = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        sum = 0;
        for (QDate day = first; day <= last; day = day.addDays(1))
            sum += answer(day);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return {best, sum};
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const auto [holidaySeconds, holidayCount] =
        Fastest(rounds, [](QDate day) { return holidays::HolidayName(day).isEmpty() ? 0 : 1; });
    const auto [weekdaySeconds, weekdaySum] = Fastest(rounds, [](QDate day) { return day.dayOfWeek(); });
    std::printf("%.6f %.6f %lld\n", holidaySeconds, weekdaySeconds, holidayCount);
    return weekdaySum > 0 ? 0 : 1;
}
