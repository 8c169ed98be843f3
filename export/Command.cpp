// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Command.h"

#include "MonthPage.h"
#include "PlanListing.h"
#include "Settings.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace planexport {

namespace {

constexpr int Failed = 1;

int Outcome(const TExportResult &result, const QString &file)
{
    const QString failure = FailureText(result, file);
    if (failure.isEmpty())
        return 0;
    const QByteArray bytes = (QStringLiteral("day-planner: ") + failure + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    return Failed;
}

} // namespace

int RunExportIcs(int argc, char **argv, const QString &file, TDayRange range)
{
    QCoreApplication application(argc, argv);
    const QString folder = search::CurrentFolder();
    const QString name = settings::TSettings().CalendarName(folder);
    return Outcome(ExportIcs(folder, file, range, name), file);
}

int RunExportPdf(int argc, char **argv, QDate month, const QString &file)
{
#ifndef Q_OS_WIN
    // The page is drawn by Qt itself: the offscreen platform needs no display and has the system's fonts.
    // (Windows' own platform needs no display either, and is the one a static build links.)
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication application(argc, argv);
    return Outcome(ExportMonthPdf(search::CurrentFolder(), month, file), file);
}

} // namespace planexport
