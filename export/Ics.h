// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The plans as an iCalendar file (RFC 5545) that phone and desktop calendars subscribe to or import: one
// all-day event a day, UTF-8, CR LF, lines folded at 75 octets. Nothing in the bytes comes from the moment,
// the machine or the path of the export: the same plan files (their text and modification times, which sync
// tools carry) under the same calendar name give the same file anywhere, so an export kept in a synced folder
// never conflicts with the same export made on another machine.
//
// Each plans folder is a calendar of its own, named by the user (by default the folder's name): the name is
// the calendar's title and makes its events' UIDs, so that two folders' exports imported into one calendar
// keep both folders' days, and a folder synced to other machines gives the same UIDs there.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <functional>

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

// The calendar a plans folder's events make.
struct TCalendar {
    QString name;    // its title (X-WR-CALNAME), NFC
    QByteArray uids; // what follows the day in each UID: "-" and 16 hex digits of the name's hash, then the domain
};

// The calendar called name (in any Unicode form: a name typed on one machine and a folder's name read on
// another give the same UIDs); an empty or blank name is the default, DefaultCalendarName(folder).
TCalendar Calendar(const QString &name, const QString &folder = {});

// The folder's own name (its last path component), or カレンダー for a folder without one.
QString DefaultCalendarName(const QString &folder);

// A plan as read: its day, its text as the planner shows it, and when its file last changed (seconds since
// 1970 UTC; 0 when unknown).
struct TDayPlan {
    QDate date;
    QString text;
    qint64 modified = 0;
};

// The day's event, or nothing for a plan with nothing to show (see SummaryOf) or a day iCalendar's four-digit
// dates cannot give with the day after it. DTSTAMP and LAST-MODIFIED are the file's modification time and
// SEQUENCE its seconds since 2000 (capped to what iCalendar's INTEGER holds): a calendar that already holds
// the event takes a changed plan as the newer version, and the same file gives the same event.
QByteArray IcsEvent(const TDayPlan &plan, const TCalendar &calendar);

// What comes before the first event and after the last.
QByteArray IcsHead(const TCalendar &calendar);
QByteArray IcsTail();

// The whole calendar of these days, in the order given.
QByteArray IcsCalendar(const TCalendar &calendar, const QList<TDayPlan> &days);

// What reading a folder's plans found besides the plans.
struct TPlansRead {
    QString folderError;    // why the folder could not be listed; then nothing was read
    QStringList unreadable; // the plan files that could not be read, in date order
    bool cancelled = false;
    bool Complete() const { return folderError.isEmpty() && unreadable.isEmpty() && !cancelled; }
};

// Reads every plan of the folder whose day is in range, in date order, and hands it to onPlan. Only files
// named as the planner names plans are read (not conflict copies or sync tools' files). Stops soon after
// cancelled (when given) becomes true.
TPlansRead ReadPlans(const QString &folder, TDayRange range, const std::function<void(const TDayPlan &plan)> &onPlan,
                     const std::atomic_bool *cancelled = nullptr);

enum class TWriteResult {
    Written,          // the file holds the new bytes
    Unchanged,        // it held them already and was not touched
    CannotWrite,      // the file could not be written; what was there stays as it was
    UnreadablePlans,  // some plans could not be read: nothing was written, so that no day goes missing
    UnreadableFolder, // the plans folder could not be listed: nothing was written, for the same reason
    Cancelled,        // stopped on request; nothing was written
};

struct TExportResult {
    TWriteResult result = TWriteResult::CannotWrite;
    QStringList unreadable; // the plan files that could not be read
    QString error;          // why the file could not be written, or the folder listed
    QString folder;         // the plans folder read
    int events = 0;
};

// The result of a read that did not find every plan, for the folder; Written when it did.
TExportResult ReadFailure(const TPlansRead &read, const QString &folder);

// Writes the calendar of the folder's plans in range to path (see TReplacement: atomically, never through
// another user's link or a dangling one), and not at all when the file holds those bytes already, so that
// nothing travels to the other machines when nothing changed. The plans are read one by one as the file is
// written: memory does not grow with their number. An empty calendarName is the folder's default.
TExportResult ExportIcs(const QString &folder, const QString &path, TDayRange range = {},
                        const QString &calendarName = {}, const std::atomic_bool *cancelled = nullptr);

// The message for a result that is no success, naming the unreadable plans or the folder; empty for a
// success.
QString FailureText(const TExportResult &result, const QString &path);

} // namespace planexport
