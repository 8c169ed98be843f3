// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The user's choices, kept as an INI file in the user's configuration folder
// ($XDG_CONFIG_HOME/day-planner/day-planner.conf on Linux), never in the plans folder, which holds plans
// alone. The file is read once, when the object is made, and written at each change; whoever shows a choice
// follows the change signals, so nothing waits for a restart.
//
// A missing, empty or unreadable file, and a key whose value is none of those written here, give the
// default without a word: the planner must start whatever is left in the file. The file and its folder are
// readable by the user alone.
//
// Some choices belong to a plans folder (its calendar's name, the file its plans are kept exported to): each
// folder has a section of its own, [folder-<hash of its path>], that names the folder's absolute path (key
// path) beside them.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

#include <utility>

namespace settings {

// Whose plan the day's notification tells: the day it comes on, or the day after (an evening's look ahead).
enum class TNotifyDay { Today, Tomorrow };

class TSettings : public QObject {
    Q_OBJECT

public:
    // The settings of the file at path; the user's own file by default.
    explicit TSettings(QString path = DefaultPath(), QObject *parent = nullptr);

    // QStandardPaths' configuration folder, then day-planner/day-planner.conf.
    static QString DefaultPath();
    // The settings the planner's windows share: made at the first call, at the user's own file.
    static TSettings &Shared();

    QString Path() const { return path_; }

    // Era years (和暦) beside the western ones: key era, true or false; on by default.
    bool Era() const { return era_; }
    // The month calendar's first column: key weekStart, sunday (the default, as Japanese calendars print
    // it) or monday.
    Qt::DayOfWeek WeekStart() const { return weekStart_; }
    // The folder's calendar, as its iCalendar exports name it and make their UIDs from it: key calendarName;
    // empty (the default) for the folder's own name.
    QString CalendarName(const QString &folder) const { return folders_.value(folder).calendarName; }
    // The file the folder's plans are exported to as iCalendar after each change: key exportIcs; empty (the
    // default) for no export. Kept here only; the export itself reads it.
    QString ExportIcs(const QString &folder) const { return folders_.value(folder).exportIcs; }

    // The export's file as one key for every folder, as the planner kept it before a folder had choices of its
    // own: the first folder the window shows takes it over (a user of one folder keeps the export), and the
    // key is removed, so that two folders never write one file.
    void AdoptSharedExport(const QString &folder);

    // The time of the day's notification of a plan: key notifyAt, HH:MM; none (an invalid time, the default)
    // for no notification. Whole minutes.
    QTime NotifyAt() const { return notifyAt_; }
    // Which day's plan it tells: key notifyDay, today (the default) or tomorrow.
    TNotifyDay NotifyDay() const { return notifyDay_; }

    // Each stores the choice at once and tells of a real change. A week start other than Sunday or Monday
    // is taken as Sunday. False when the file could not be written (the choice still holds until the
    // planner quits).
    bool SetEra(bool era);
    bool SetWeekStart(Qt::DayOfWeek day);
    bool SetCalendarName(const QString &folder, const QString &name);
    bool SetExportIcs(const QString &folder, const QString &path);
    // Seconds are dropped; an invalid time turns the notification off.
    bool SetNotifyAt(QTime at);
    bool SetNotifyDay(TNotifyDay day);

signals:
    void EraChanged(bool era);
    void WeekStartChanged(Qt::DayOfWeek day);
    void CalendarNameChanged(const QString &folder, const QString &name);
    void ExportIcsChanged(const QString &folder, const QString &path);
    void NotifyAtChanged(QTime at);
    void NotifyDayChanged(settings::TNotifyDay day);

private:
    struct TFolder {
        QString calendarName;
        QString exportIcs;
    };

    void Read();
    // Sets each key to its value in group (empty: the general section), or removes it for a null value.
    bool Write(const QString &group, const QList<std::pair<QString, QString>> &values);
    bool WriteFolder(const QString &folder, const QString &key, const QString &value);

    QString path_;
    bool era_ = true;
    Qt::DayOfWeek weekStart_ = Qt::Sunday;
    QHash<QString, TFolder> folders_; // by the folder's absolute path
    QString sharedExport_;            // the key exportIcs of the general section, not yet taken over
    QTime notifyAt_;
    TNotifyDay notifyDay_ = TNotifyDay::Today;
};

} // namespace settings
