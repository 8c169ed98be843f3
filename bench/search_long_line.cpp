// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// One search of a folder holding one huge plan, in this process as the search window runs it: its time, the
// growth of the process's peak resident memory while it ran, and how long it took to stop once cancelled
// half-way. The first search (before anything is measured) fills the page cache.
// Prints "<seconds> <days found> <peak growth in bytes> <ms to stop>".
// Usage: search-long-line FOLDER WORD
#include "PlanSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

namespace {

// A field of /proc/self/status, in bytes.
qint64 Status(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: search-long-line FOLDER WORD\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString word = QString::fromLocal8Bit(argv[2]);

    // The memory first, in a process that has searched nothing yet: the peak is the process's own.
    const qint64 before = Status("VmRSS:");
    std::atomic_bool cancelled = false;
    search::TSearchResult result = search::SearchFolder(folder, word, cancelled);
    const qint64 growth = Status("VmHWM:") - before;

    QElapsedTimer timer;
    timer.start();
    result = search::SearchFolder(folder, word, cancelled);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    // Cancelled when half the search's time has passed, as a new word typed meanwhile does.
    auto running = std::async(std::launch::async, [&] { return search::SearchFolder(folder, word, cancelled); });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
    cancelled = true;
    QElapsedTimer stopping;
    stopping.start();
    const bool stopped = running.get().cancelled;
    const double stopMs = double(stopping.nsecsElapsed()) / 1e6;

    std::printf("%.6f %lld %lld %.3f\n", seconds, static_cast<long long>(result.days.size()),
                static_cast<long long>(growth), stopped ? stopMs : -1.0);
    return result.unreadable == 0 ? 0 : 1;
}
