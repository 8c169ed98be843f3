// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanFileSystem.h"

#ifndef PLANNER_UNIX_FILE_SYSTEM

// The same steps with Qt and the standard library alone. What they cannot give: a special file swapped in
// between the look and the open is opened (and a FIFO then waits for a writer); a link changed between two
// looks is not noticed; owner, group, ACL and extended attributes are not taken over, only the permissions
// Qt knows; the new file's content is synced to disk on Windows alone (_commit), and no folder anywhere.

#include <QFileInfo>
#include <QThread>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace planfs {

namespace {

// What the current user may do, rather than the file's own mode: not to be copied onto another file.
constexpr QFileDevice::Permissions UserPermissions =
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

constexpr QFileDevice::Permissions AnyWrite =
    QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

TStatus StatusOf(const QFileInfo &info, TType type)
{
    TStatus status;
    status.type = type;
    status.size = info.size();
    const QFileDevice::Permissions permissions = info.permissions();
    // On Windows Qt reports the read-only attribute here.
    status.readOnly = !(permissions & AnyWrite);
    status.mode = uint((permissions & ~UserPermissions).toInt());
    return status;
}

std::filesystem::path FsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

TStatus ExamineTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return TStatus{};
    return StatusOf(info, info.isFile() ? TType::Regular : TType::Other);
}

TStatus ExamineEntry(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymbolicLink() ? StatusOf(info, TType::Link) : ExamineTarget(path);
}

bool SameFile(const TStatus &a, const TStatus &b)
{
    return a.type == TType::Regular && b.type == TType::Regular;
}

TOpenResult OpenExisting(const QString &path, QIODevice::OpenMode mode, QFile &file)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {TOpened::Missing, {}};
    if (!info.isFile())
        return {TOpened::Refused, {}};
    file.setFileName(path);
    // ExistingOnly: a file taken away after the look is not created again.
    if (!file.open(mode | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return {TOpened::Refused, {}};
    return {TOpened::Opened, StatusOf(info, TType::Regular)};
}

// NewOnly fails on any existing name, a dangling link included.
TOpenResult CreateNew(const QString &path, QIODevice::OpenMode mode, bool ownerOnly, QFile &file)
{
    file.setFileName(path);
    mode |= QIODevice::NewOnly | QIODevice::Unbuffered;
    const bool created =
        ownerOnly ? file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner) : file.open(mode);
    const QFileInfo info(path);
    if (created)
        return {TOpened::Opened, StatusOf(info, TType::Regular)};
    return {info.exists() || info.isSymbolicLink() ? TOpened::NameTaken : TOpened::Refused, {}};
}

bool MayWrite(const QString &path)
{
    return QFileInfo(path).isWritable();
}

bool TakeOver(const QString &oldPath, const TStatus &old, QFile &file)
{
    Q_UNUSED(oldPath);
    return file.setPermissions(QFileDevice::Permissions::fromInt(int(old.mode)));
}

bool Sync(QFile &file)
{
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

// Windows neither removes nor replaces a file that some program has open without sharing its deletion, as
// Qt's own files are opened: the planner's search and exports read plans so, each for a moment, and so may a
// sync tool or a virus scanner. Such a step is tried again for a while before it counts as failed.
template <typename TStep>
bool WhileShared(const QString &path, TStep step)
{
#ifdef Q_OS_WIN
    constexpr int Tries = 20;
    constexpr unsigned long PauseMs = 50;
    for (int tried = 1; tried < Tries; ++tried) {
        if (step())
            return true;
        if (!QFileInfo::exists(path))
            return false;
        QThread::msleep(PauseMs);
    }
#else
    Q_UNUSED(path);
#endif
    return step();
}

// QFile::rename will not replace an existing file; std::filesystem::rename does, in one step.
bool Replace(const QString &from, const QString &to)
{
    return WhileShared(from, [&] {
        std::error_code error;
        std::filesystem::rename(FsPath(from), FsPath(to), error);
        return !error;
    });
}

bool Remove(const QString &path)
{
    return WhileShared(path, [&] { return QFile::remove(path); });
}

bool SyncFolder(const QString &folder)
{
    Q_UNUSED(folder);
    return true;
}

} // namespace planfs

#endif
