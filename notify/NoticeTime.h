// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// When the day's notice of a plan is due. One notice a calendar day, at the time the user chose; one that
// was missed (the planner was not running, the machine slept) is due at once, but only on the day it was
// missed: a start the next morning does not bring yesterday's.

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace notify {

// The moment of the day's notice: at on day, local time. Where at falls in the hour the clocks skip (02:30
// where they jump from 02:00 to 03:00), as long after the day's start as at says, so that the moment is
// always one that comes.
QDateTime NoticeMoment(QDate day, QTime at);

// When the next notice is due, seen at now, with done the last day whose notice was dealt with: now itself
// when today's moment has passed and today's notice was not dealt with (a catch-up), else the next moment
// still to come. A done day after today (a clock that was set back) is not believed. Invalid when at is.
QDateTime NextNotice(const QDateTime &now, QTime at, QDate done);

} // namespace notify
