// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// A month on paper, as Japanese paper calendars lay it out: the year and month as title, the weeks from
// Sunday, each day with its number (Sundays and holidays in red with the holiday's name, Saturdays in blue)
// and as many lines of its plan as the box holds, a cut plan ending with "…". Drawn with QPainter, so the same
// page goes to a PDF file and to a printer, its text kept as text.

#include "Ics.h"

#include <QDate>
#include <QFont>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace planexport {

struct TMonthPlans {
    QDate first;              // the month's first day
    QMap<int, QString> plans; // day of the month -> the plan's text, for the days that have one
    TPlansRead read;          // whether every plan was read: the page is only drawn when it was
};

// The month's plans in the folder, as the planner shows them.
TMonthPlans ReadMonth(const QString &folder, QDate first, const std::atomic_bool *cancelled = nullptr);

// The font of the page: a Japanese one the system has, which the PDF embeds.
QFont PageFont();

// Draws the month into the rectangle (the page's printable area, in the painter's device coordinates).
void DrawMonthPage(QPainter &painter, const QRectF &page, const TMonthPlans &month);

// The month as one landscape A4 page of PDF at path, written as ExportIcs writes. A folder that cannot be
// listed or plans that cannot be read give no file, as there.
TExportResult ExportMonthPdf(const QString &folder, QDate first, const QString &path,
                             const std::atomic_bool *cancelled = nullptr);

} // namespace planexport
