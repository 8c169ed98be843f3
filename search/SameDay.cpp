// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SameDay.h"

#include "PlanFiles.h"
#include "PlanSearch.h"
#include "PlanText.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>

namespace search {

QList<TSameDay> SameDayInOtherYears(const QString &folder, QDate date)
{
    if (!date.isValid())
        return {};
    // Only names PlanFileName gives, as the search takes them: never a conflict copy or a temporary file.
    QList<QDate> days;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
         it.hasNext();) {
        it.next();
        const std::optional<QDate> day = PlanDate(it.fileName());
        if (day && day->month() == date.month() && day->day() == date.day() && day->year() != date.year())
            days.append(*day);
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
