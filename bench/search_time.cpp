// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// Times one search of a plans folder in this process, as the planner's search window runs it, after one
// search that fills the page cache. Prints "<seconds> <days found>".
// Usage: search-time FOLDER WORD
#include "PlanSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: search-time FOLDER WORD\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString word = QString::fromLocal8Bit(argv[2]);
    const std::atomic_bool cancelled = false;
    search::SearchFolder(folder, word, cancelled);
    QElapsedTimer timer;
    timer.start();
    const search::TSearchResult result = search::SearchFolder(folder, word, cancelled);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%.6f %lld\n", seconds, static_cast<long long>(result.days.size()));
    return result.unreadable == 0 ? 0 : 1;
}
