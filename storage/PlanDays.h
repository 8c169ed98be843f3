// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Finding days by their plan files in the current directory, without probing day by day.

#include <QDate>

#include <optional>

// The nearest day before from (step -1) or after it (step +1) whose plan file holds at least one byte, or
// nullopt when there is none. The folder is listed once; only the days whose names it holds are probed, the
// nearest first.
std::optional<QDate> NearestPlanDay(QDate from, int step);
