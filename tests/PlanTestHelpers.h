#pragma once

// What several tests of plan files need besides the scratch directory.

#include "PlanFiles.h"

#include <QByteArray>
#include <QList>

// The plan's lines as a list, appended to lines.
inline TLoadResult LoadPlanLines(QByteArrayView name, QList<QByteArray> &lines)
{
    return LoadPlanLines(name, [&lines](QByteArrayView line) { lines.append(line.toByteArray()); });
}
