// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The file system steps that plan storage is built from, each one as the system at hand takes it: on Unix
// with the system's own calls (PlanFileSystemUnix.cpp), elsewhere with Qt alone (PlanFileSystemQt.cpp).
// What a plan is, what is refused and the order of a save's steps are decided in PlanFiles.cpp, never here.
// Internal to storage/.

#include <QFile>
#include <QString>

// PLANNER_PORTABLE_STORAGE builds the Qt-only steps on Unix too, so that they are built and tested somewhere.
#if defined(Q_OS_UNIX) && !defined(PLANNER_PORTABLE_STORAGE)
#define PLANNER_UNIX_FILE_SYSTEM 1
#endif

namespace planfs {

// What stands under a name. Unknown: it could not be looked at (no permission, a loop of links).
enum class TType { Missing, Regular, Link, Other, Unknown };

struct TStatus {
    TType type = TType::Missing;
    qint64 size = 0;
    // Nobody may write to it, decided from the permission bits alone (root may write anything).
    bool readOnly = false;
    // Which file it is and what a replacement takes over from it; only the functions below read these.
    quint64 device = 0;
    quint64 inode = 0;
    uint owner = 0;
    uint group = 0;
    uint mode = 0;
};

// The name itself: a symbolic link is a Link.
TStatus ExamineEntry(const QString &path);

// What the name leads to: a symbolic link is followed.
TStatus ExamineTarget(const QString &path);

// Both are the same existing regular file (what a check found, and what is there now).
bool SameFile(const TStatus &a, const TStatus &b);

// What opening or creating a file gave: status describes the file that was opened, when one was.
enum class TOpened {
    Opened,
    Missing,   // opening: nothing under the name, or a dangling link
    NameTaken, // creating: something is under the name already, a dangling link included
    Refused,
};

struct TOpenResult {
    TOpened opened = TOpened::Refused;
    TStatus status;
};

// Opens an existing regular file into file, ReadOnly or ReadWrite and unbuffered, following links, without
// ever waiting on what is found.
TOpenResult OpenExisting(const QString &path, QIODevice::OpenMode mode, QFile &file);

// Creates a new file for writing into file (ReadWrite or WriteOnly, unbuffered), never through a link.
// ownerOnly: readable and writable by the owner alone from the start, else as any new file (the umask
// applies).
TOpenResult CreateNew(const QString &path, QIODevice::OpenMode mode, bool ownerOnly, QFile &file);

// Whether this user may write to the file, as the system decides it for this process.
bool MayWrite(const QString &path);

// Gives the open file what the old one had besides its content, as far as the system and the process allow.
// False only when its mode could not be set.
bool TakeOver(const QString &oldPath, const TStatus &old, QFile &file);

// Puts the open file's content on disk.
bool Sync(QFile &file);

// Moves from over to in one step, replacing what is there.
bool Replace(const QString &from, const QString &to);

// Removes the file.
bool Remove(const QString &path);

// Puts the folder's entries on disk, so that a rename in it survives a power cut.
bool SyncFolder(const QString &folder);

} // namespace planfs
