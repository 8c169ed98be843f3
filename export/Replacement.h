// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// An export's file, replaced as a whole: the new content goes into a file of its own beside the one it
// replaces, which it takes the place of in one step once every byte is on disk. A reader, a sync tool, a
// crash or the program's end sees the old file or the new one, never a part.
//
// What stands at the path is treated as plans are (see PlanFiles.h): a symbolic link is the user's own
// arrangement, and the file it leads to is replaced while the link stays; but nothing is ever created
// through a link (a dangling one, or a loop, is refused), a link another user made is not followed, and a
// file the user may not write, or one without write permission for its owner (decided from the permission
// bits, as root may write anything), is left as it is. A folder, a FIFO or a device under the name is
// refused.
//
// The file beside is named <name>.<8 hex digits>.planner-export: one that a program's end left behind (the
// program never waits for an export, which may wait on a share) is removed by the next export there.
//
// Our own rather than QSaveFile, which follows a dangling link and leaves its temporary file, when the program
// ends before the commit, under a name nothing recognises. The file is synced and moved as plans are.

#include <QFile>
#include <QString>

namespace planexport {

class TReplacement {
public:
    explicit TReplacement(QString path);
    // What was not committed is abandoned.
    ~TReplacement();
    TReplacement(const TReplacement &) = delete;
    TReplacement &operator=(const TReplacement &) = delete;

    // Decides where the file goes and opens the new one beside it; false, with why in error, when the path
    // is refused or nothing can be created there.
    bool Open(QString *error);
    // The file a path leads to by the rules above, or why it is refused (then empty, with error set).
    static QString Target(const QString &path, QString *error);

    // The file replaced (the path, or the file its link leads to); valid after Open.
    QString TargetPath() const { return target_; }
    // The new file, open for writing.
    QFile &File() { return file_; }
    bool Write(QByteArrayView bytes);
    // Puts the new file on disk and moves it over the target. On failure error says why, and the target is
    // as it was.
    bool Commit(QString *error);
    // Removes the new file; the target stays as it was.
    void Abandon();

private:
    void RemoveLeftovers() const;

    QString path_;
    QString target_;
    QFile file_;
    bool failed_ = false; // a write fell short
};

} // namespace planexport
