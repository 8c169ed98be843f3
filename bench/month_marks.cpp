// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// Times the calendar's marks in a folder of ten years of plans (one a day): every page from January 2001 to
// December 2010 is shown in turn, and each page asks its 42 days by the strip's rule.
//
// Usage: month-marks FOLDER [ROUNDS]   prints "<milliseconds per page, median> <marked days on the pages>".
// The folder must hold the plans already (bench/run writes them). Each round shows all 120 pages; the median
// is over every page of every round (default 5 rounds), so that a busy machine's pauses do not count.

#include "MonthCalendar.h"
#include "PlanFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: month-marks FOLDER [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    TMonthCalendar calendar;
    calendar.setFirstDayOfWeek(Qt::Sunday);
    calendar.setCurrentPage(2000, 6);
    calendar.SetPlanQuestion([](QDate day) { return PlanHasText(PlanFileName(day)); });
    std::vector<double> pages;
    long long marked = 0;
    for (int round = 0; round < rounds; ++round) {
        marked = 0;
        for (int year = 2001; year <= 2010; ++year) {
            for (int month = 1; month <= 12; ++month) {
                QElapsedTimer timer;
                timer.start();
                calendar.setCurrentPage(year, month);
                pages.push_back(double(timer.nsecsElapsed()) / 1e6);
                const QDate first = calendar.FirstDayOfPage();
                for (int k = 0; k < 42; ++k)
                    marked += calendar.HasMark(first.addDays(k)) ? 1 : 0;
            }
        }
    }
    std::sort(pages.begin(), pages.end());
    std::printf("%.3f %lld\n", pages[pages.size() / 2], marked);
    return 0;
}
