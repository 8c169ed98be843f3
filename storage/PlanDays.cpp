// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanDays.h"

#include "PlanFiles.h"

#include <QDir>

#include <algorithm>

std::optional<QDate> NearestPlanDay(QDate from, int step)
{
    if (!from.isValid() || (step != 1 && step != -1))
        return std::nullopt;
    QList<QDate> days;
    const QStringList names = QDir::current().entryList({QStringLiteral("????????.txt")}, QDir::Files | QDir::System);
    for (const QString &name : names) {
        const QDate day = QDate::fromString(name.left(8), QStringLiteral("yyyyMMdd"));
        if (day.isValid() && (step > 0 ? day > from : day < from))
            days.append(day);
    }
    std::sort(days.begin(), days.end());
    if (step < 0)
        std::reverse(days.begin(), days.end());
    // The listing may name a file in another case than a plan's (".TXT"), an empty file or one that went
    // away since: each day counts by its plan file as it is now.
    for (QDate day : std::as_const(days)) {
        if (PlanHasText(PlanFileName(day)))
            return day;
    }
    return std::nullopt;
}
