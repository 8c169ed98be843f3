// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The search figures of a large folder, in the planner's own window: how long the main window goes without
// answering while a search runs, and how much memory the search leaves behind.
//
//   search-stall FOLDER WORD
//
// Opens the planner in FOLDER with its search window, searches WORD once to fill the page cache, then once
// more while a timer on the UI thread notes the longest gap between its ticks, until the days found are
// shown. Prints "<longest gap in seconds> <resident KiB growth from before the searches to after> <days found>".

#include "SearchWindow.h"
#include "Unit1.h"
#include "ViewBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <cstdio>

namespace {

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read /proc/self/status"));
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    Fail(QStringLiteral("no VmRSS in /proc/self/status"));
}

// Searches the window's query and waits for its days to be shown (at most a minute); returns the longest
// time the event loop did not turn meanwhile, in seconds.
double LongestStallDuring(TSearchWindow &window)
{
    constexpr int TickMs = 2;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(TickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last - qint64(TickMs) * 1000000);
        last = now;
    });
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { Fail(QStringLiteral("no result within a minute")); });
    // Shown: the count under the list names the days; a little longer, for the list's first paint.
    QTimer shown;
    shown.setInterval(5);
    QObject::connect(&shown, &QTimer::timeout, [&] {
        if (!window.Count()->text().endsWith(u"見つかりました"))
            return;
        shown.stop();
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
    });
    window.Count()->clear();
    tick.start();
    deadline.start(60000);
    shown.start();
    window.SearchNow();
    loop.exec();
    return double(longest) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = BenchArguments(2, "search-stall FOLDER WORD");
    if (!QDir::setCurrent(arguments[0]))
        Fail(QStringLiteral("no folder ") + arguments[0]);

    TForm1 form;
    form.show();
    form.OpenSearch();
    form.SearchWindow1->Query()->setText(arguments[1]);
    QApplication::processEvents();
    const long before = ResidentKiB();
    LongestStallDuring(*form.SearchWindow1);
    const double stall = LongestStallDuring(*form.SearchWindow1);
    const long after = ResidentKiB();
    std::printf("%.6f %ld %d\n", stall, after - before, form.SearchWindow1->Results()->model()->rowCount());
    return 0;
}
