// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The iCalendar export of a plans folder against reading the same plans with the loader (LoadPlanLines and
// the CP932 decode, as opening a day does), in this process, after one round of each that fills the page
// cache. Each run writes the file anew (the old one removed first), so that no run takes the shortcut of
// bytes already there. Prints one line a run: "<export seconds> <loader seconds> <events>".
// With --memory, one export alone: "<resident KiB growth> <events>", the growth being the peak resident
// memory during the export over the resident memory before it (Linux), after an export of one day.
// Usage: export-ics-time FOLDER OUT RUNS | export-ics-time --memory FOLDER OUT

#include "Cp932.h"
#include "Ics.h"
#include "PlanFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

double ExportSeconds(const QString &folder, const QString &out, int *events, planexport::TDayRange range = {})
{
    QFile::remove(out);
    QElapsedTimer timer;
    timer.start();
    const planexport::TExportResult result = planexport::ExportIcs(folder, out, range);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (result.result != planexport::TWriteResult::Written) {
        std::fprintf(stderr, "export-ics-time: %s\n", qPrintable(planexport::FailureText(result, out)));
        std::exit(1);
    }
    *events = result.events;
    return seconds;
}

// Every plan of the folder (the current directory) read as the loader reads one.
double LoaderSeconds()
{
    QElapsedTimer timer;
    timer.start();
    qsizetype characters = 0;
    for (const QString &name : QDir().entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QByteArray bytes;
        qsizetype lines = 0;
        LoadPlanLines(name.toLatin1(), [&](QByteArrayView line) {
            if (lines++ > 0)
                bytes.append('\n');
            bytes.append(line);
        });
        characters += cp932::Decode(bytes).size();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (characters == 0)
        std::exit(1);
    return seconds;
}

long StatusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const bool memory = argc == 4 && std::strcmp(argv[1], "--memory") == 0;
    if (argc != 4) {
        std::fprintf(stderr, "usage: export-ics-time FOLDER OUT RUNS | export-ics-time --memory FOLDER OUT\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[memory ? 2 : 1])).absolutePath();
    const QString out = QDir().absoluteFilePath(QString::fromLocal8Bit(argv[memory ? 3 : 2]));
    if (!QDir::setCurrent(folder))
        return 2;
    int events = 0;
    if (memory) {
        // What every export needs once, whatever the number of plans (its code, the decode tables, the file
        // classes' first use), is loaded by an export of one day's plan first: the figure is what the plans
        // themselves cost.
        const QString one = out + QStringLiteral(".one");
        ExportSeconds(folder, one, &events, {QDate(2000, 1, 1), QDate(2000, 1, 1)});
        QFile::remove(one);
        const long before = StatusKiB("VmRSS:");
        // The peak is counted from here (Linux: 5 resets VmHWM to the present resident size).
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return 1;
        clear.close();
        ExportSeconds(folder, out, &events);
        std::printf("%ld %d\n", StatusKiB("VmHWM:") - before, events);
        return 0;
    }
    const int runs = std::atoi(argv[3]);
    ExportSeconds(folder, out, &events);
    LoaderSeconds();
    for (int i = 0; i < runs; ++i) {
        const double ours = ExportSeconds(folder, out, &events);
        const double loader = LoaderSeconds();
        std::printf("%.6f %.6f %d\n", ours, loader, events);
    }
    return 0;
}
