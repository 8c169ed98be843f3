// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Which days of a plans folder have a plan file, by the names alone, and whether the folder could be listed
// at all. A reader that goes on from a failed listing as if it were empty loses every day: an export would
// write a calendar of no events that looks like success. So a listing that fails says so, and why.

#include <QDate>
#include <QList>
#include <QString>

namespace search {

struct TPlanListing {
    QList<QDate> days; // the days whose plan file's name PlanFileName gives, in the folder's order
    QString error;     // why the folder could not be listed; empty when it was
    bool Listed() const { return error.isEmpty(); }
};

// Lists the folder (an absolute path; an empty one is a plans folder removed under the process). Fails where
// the folder is missing, is no folder, may not be listed, or its listing breaks off (a share that stops
// answering mid-way, on systems that tell).
TPlanListing ListPlanDays(const QString &folder);

// The current directory's absolute path. For one removed under the process, where it was as the system tells
// it ("/home/u/plans (deleted)" on Linux; empty elsewhere): a message can then name it, and a listing of it
// fails.
QString CurrentFolder();

} // namespace search
