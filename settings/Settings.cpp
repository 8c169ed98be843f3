// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace settings {

namespace {

const QString EraKey = QStringLiteral("era");
const QString WeekStartKey = QStringLiteral("weekStart");
const QString ExportIcsKey = QStringLiteral("exportIcs");
const QString CalendarNameKey = QStringLiteral("calendarName");
const QString PathKey = QStringLiteral("path");
const QString FolderPrefix = QStringLiteral("folder-");
const QString NotifyAtKey = QStringLiteral("notifyAt");
const QString NotifyDayKey = QStringLiteral("notifyDay");
// 08:00 is written; 8:00, as a person may type it into the file, is read too.
const QString NotifyAtWritten = QStringLiteral("HH:mm");
const QString NotifyAtRead = QStringLiteral("H:mm");

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString WeekStartText(Qt::DayOfWeek day)
{
    return day == Qt::Monday ? QStringLiteral("monday") : QStringLiteral("sunday");
}

// QSettings takes a slash as a step into a group: the folder's path is a value, and a hash names its section.
QString FolderGroup(const QString &folder)
{
    return FolderPrefix
        + QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).left(8).toHex());
}

QString NotifyDayText(TNotifyDay day)
{
    return day == TNotifyDay::Tomorrow ? QStringLiteral("tomorrow") : QStringLiteral("today");
}

QTime WholeMinutes(QTime at)
{
    return at.isValid() ? QTime(at.hour(), at.minute()) : QTime();
}

} // namespace

TSettings::TSettings(QString path, QObject *parent) : QObject(parent), path_(std::move(path))
{
    Read();
}

QString TSettings::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/day-planner/day-planner.conf");
}

TSettings &TSettings::Shared()
{
    static TSettings shared;
    return shared;
}

// Only the values written here count; anything else in the file (a typo, another version's key, a line
// that is no INI) leaves the default.
void TSettings::Read()
{
    // A missing file is the usual case: one look, and QSettings is never made.
    if (!QFileInfo(path_).isFile())
        return;
    const QSettings file(path_, QSettings::IniFormat);
    const QString era = file.value(EraKey).toString().trimmed().toLower();
    if (era == BoolText(false))
        era_ = false;
    const QString weekStart = file.value(WeekStartKey).toString().trimmed().toLower();
    if (weekStart == WeekStartText(Qt::Monday))
        weekStart_ = Qt::Monday;
    sharedExport_ = file.value(ExportIcsKey).toString();
    for (const QString &group : file.childGroups()) {
        if (!group.startsWith(FolderPrefix))
            continue;
        const QString folder = file.value(group + u'/' + PathKey).toString();
        if (!folder.isEmpty())
            folders_.insert(folder,
                            {file.value(group + u'/' + CalendarNameKey).toString(),
                             file.value(group + u'/' + ExportIcsKey).toString()});
    }
    notifyAt_ = QTime::fromString(file.value(NotifyAtKey).toString().trimmed(), NotifyAtRead);
    const QString notifyDay = file.value(NotifyDayKey).toString().trimmed().toLower();
    if (notifyDay == NotifyDayText(TNotifyDay::Tomorrow))
        notifyDay_ = TNotifyDay::Tomorrow;
}

bool TSettings::SetEra(bool era)
{
    if (era == era_)
        return true;
    era_ = era;
    emit EraChanged(era_);
    return Write({}, {{EraKey, BoolText(era_)}});
}

bool TSettings::SetWeekStart(Qt::DayOfWeek day)
{
    day = day == Qt::Monday ? Qt::Monday : Qt::Sunday;
    if (day == weekStart_)
        return true;
    weekStart_ = day;
    emit WeekStartChanged(weekStart_);
    return Write({}, {{WeekStartKey, WeekStartText(weekStart_)}});
}

bool TSettings::SetCalendarName(const QString &folder, const QString &name)
{
    if (name == CalendarName(folder))
        return true;
    folders_[folder].calendarName = name;
    emit CalendarNameChanged(folder, name);
    return WriteFolder(folder, CalendarNameKey, name);
}

bool TSettings::SetNotifyAt(QTime at)
{
    at = WholeMinutes(at);
    if (at == notifyAt_)
        return true;
    notifyAt_ = at;
    emit NotifyAtChanged(notifyAt_);
    return Write({}, {{NotifyAtKey, notifyAt_.isValid() ? notifyAt_.toString(NotifyAtWritten) : QString()}});
}

bool TSettings::SetNotifyDay(TNotifyDay day)
{
    if (day == notifyDay_)
        return true;
    notifyDay_ = day;
    emit NotifyDayChanged(notifyDay_);
    return Write({}, {{NotifyDayKey, NotifyDayText(notifyDay_)}});
}

bool TSettings::SetExportIcs(const QString &folder, const QString &path)
{
    if (path == ExportIcs(folder))
        return true;
    folders_[folder].exportIcs = path;
    emit ExportIcsChanged(folder, path);
    return WriteFolder(folder, ExportIcsKey, path);
}

void TSettings::AdoptSharedExport(const QString &folder)
{
    if (sharedExport_.isEmpty())
        return;
    const QString shared = std::exchange(sharedExport_, {});
    if (ExportIcs(folder).isEmpty())
        SetExportIcs(folder, shared);
    Write({}, {{ExportIcsKey, QString()}});
}

bool TSettings::WriteFolder(const QString &folder, const QString &key, const QString &value)
{
    return Write(FolderGroup(folder), {{PathKey, folder}, {key, value}});
}

bool TSettings::Write(const QString &group, const QList<std::pair<QString, QString>> &values)
{
    // The folder is made ours alone before the file is written into it: QSettings writes through a
    // temporary file renamed into place, whose permissions are the umask's until set below.
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSettings file(path_, QSettings::IniFormat);
    for (const auto &[key, value] : values) {
        const QString name = group.isEmpty() ? key : group + u'/' + key;
        if (value.isNull())
            file.remove(name);
        else
            file.setValue(name, value);
    }
    file.sync();
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.status() == QSettings::NoError;
}

} // namespace settings
