// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SameDay.h"

#include "PlanFiles.h"
#include "PlanListing.h"
#include "PlanText.h"

#include <algorithm>

namespace search {

QList<TSameDay> SameDayInOtherYears(const QString &folder, QDate date, QString *folderError)
{
    if (!date.isValid())
        return {};
    // Only names PlanFileName gives, as the search takes them: never a conflict copy or a temporary file.
    const TPlanListing listing = ListPlanDays(folder);
    if (folderError)
        *folderError = listing.error;
    QList<QDate> days;
    for (const QDate day : listing.days) {
        if (day.month() == date.month() && day.day() == date.day() && day.year() != date.year())
            days.append(day);
    }
    std::sort(days.begin(), days.end(), std::greater<>());

    QList<TSameDay> found;
    const QString prefix = folder + u'/';
    for (const QDate day : std::as_const(days)) {
        const TPlanContent content = ReadPlanContent(prefix + QString::fromLatin1(PlanFileName(day)));
        if (content.result == TPlanContentResult::Unreadable)
            found.append({day, {}, true});
        else if (content.result == TPlanContentResult::Read && !content.bytes.isEmpty())
            found.append({day, PlanFirstLine(PlanText(content.bytes)), false});
    }
    return found;
}

} // namespace search
