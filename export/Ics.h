// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The plans as an iCalendar file (RFC 5545) that phone and desktop calendars subscribe to or import: one
// all-day event a day, UTF-8, CR LF, lines folded at 75 octets. Nothing in the bytes comes from the moment or
// the machine of the export: the same plans give the same file anywhere, so an export kept in a synced
// folder never conflicts with the same export made on another machine.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

class QSaveFile;

namespace planexport {

// The days an export covers, both ends included; an invalid end leaves that side open.
struct TDayRange {
    QDate from;
    QDate to;
    bool Contains(QDate day) const { return (!from.isValid() || day >= from) && (!to.isValid() || day <= to); }
};

// One content line, "NAME:value" with its CR LF, folded so that no line is longer than 75 octets and no fold
// falls inside a UTF-8 sequence or an escape. With escape, the value is iCalendar TEXT: backslash, semicolon,
// comma and line break escaped, and the control characters TEXT may not hold left out.
QByteArray ContentLine(QByteArrayView name, QStringView value, bool escape = true);

// What a day's event is called on a calendar: the first line of the plan that holds more than spaces,
// trimmed; empty when no line does.
QStringView SummaryOf(QStringView plan);

// The day's event, or nothing for a plan with nothing to show (see SummaryOf) or a day iCalendar's four-digit
// dates cannot give with the day after it.
QByteArray IcsEvent(QDate date, QStringView plan);

// What comes before the first event and after the last.
QByteArray IcsHead();
QByteArray IcsTail();

struct TDayPlan {
    QDate date;
    QString text;
};

// The whole calendar of these days, in the order given.
QByteArray IcsCalendar(const QList<TDayPlan> &days);

// Reads every plan of the folder whose day is in range, in date order, and hands it to onPlan as the text
// the planner shows. Only files named as the planner names plans are read (not conflict copies or sync tools'
// files). Returns the names of the plan files that could not be read, in date order.
QStringList ReadPlans(const QString &folder, TDayRange range,
                      const std::function<void(QDate day, const QString &text)> &onPlan);

enum class TWriteResult {
    Written,         // the file holds the new bytes
    Unchanged,       // it held them already and was not touched
    CannotWrite,     // the file could not be written; what was there stays as it was
    UnreadablePlans, // some plans could not be read: nothing was written, so that no day goes missing
};

struct TExportResult {
    TWriteResult result = TWriteResult::CannotWrite;
    QStringList unreadable; // the plan files that could not be read
    QString error;          // why the file could not be written
    int events = 0;
};

// Writes the calendar of the folder's plans in range to path: atomically (a reader, a sync tool or a crash
// sees the old file or the new one, never a part), and not at all when the file holds those bytes already, so
// that nothing travels to the other machines when nothing changed. A file without write permission is left
// alone. The plans are read one by one as the file is written: memory does not grow with their number.
TExportResult ExportIcs(const QString &folder, const QString &path, TDayRange range = {});

// Opens file (a QSaveFile) to replace what is at its path. Refused, with the reason in error, where the user
// would not have it replaced: a file without write permission for its owner (decided from the permission
// bits, as root may write anything), a folder, or a place the system will not write.
bool OpenReplacement(QSaveFile &file, QString *error);

// The message for a result that is no success, naming the unreadable plans; empty for a success.
QString FailureText(const TExportResult &result, const QString &path);

} // namespace planexport
