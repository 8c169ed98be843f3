// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// What several tests of plan files need besides the scratch directory.

#include "PlanFiles.h"

#include <QByteArray>
#include <QFileDevice>
#include <QList>

// A file nobody may write to: the planner decides "read-only" from these bits alone, also for root.
constexpr QFileDevice::Permissions ReadOnlyBits =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The plan's lines as a list, appended to lines.
inline TLoadResult LoadPlanLines(QByteArrayView name, QList<QByteArray> &lines)
{
    return LoadPlanLines(name, [&lines](QByteArrayView line) { lines.append(line.toByteArray()); });
}
