// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The same day in other years: what was planned on this month and day in every other year of the plans
// folder. The folder's names are listed once and the days picked from them, so that a folder of a century of
// plans costs one listing and the reads of the few days found, never a look-up per year.

#include <QDate>
#include <QList>
#include <QString>

namespace search {

struct TSameDay {
    QDate date;
    QString firstLine;       // the plan's first line that holds more than spaces; empty when none does
    bool unreadable = false; // the plan is there but could not be read
    friend bool operator==(const TSameDay &, const TSameDay &) = default;
};

// The plans (files holding at least one byte, by the strip's rule) on date's month and day in every year
// but date's own, newest first. 29 February is found in leap years only: a file named after a day that
// does not exist is no plan. A folder that cannot be listed gives none, and why in folderError (else empty).
QList<TSameDay> SameDayInOtherYears(const QString &folder, QDate date, QString *folderError = nullptr);

} // namespace search
