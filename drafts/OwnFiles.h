// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The file steps of what the planner keeps in the user's own data folder (drafts, the plan history, the notice
// record): folders and files readable by the user alone, each file written whole and put on disk before the
// call returns, and one folder per plans folder. Written once here so that every kind of kept text is made
// the same way.
//
// Nothing here throws: every failure is a return value.

#include <QByteArray>
#include <QString>

// A folder readable by the user alone, made when missing. One found with more rights (made by hand, or
// restored from a backup) is narrowed. False when there is no folder at the path afterwards.
bool MakeOwnFolder(const QString &path);

// The same, after making its parents as any folder (the user's data folder may not be there yet).
bool MakeOwnFolderAndParents(const QString &path);

// Puts the folder's entries on disk, so that a file renamed into it outlasts a power cut.
bool SyncFolder(const QString &folder);

// Writes the whole file in one step and puts it on disk: a crash or a power cut leaves what stood under the
// name before or the new file, never a part of either. On Unix the file is the user's alone (0600) from before
// its first byte, whatever stood under the name before. On failure error says why and what stood there stays.
bool WriteWhole(const QString &path, const QByteArray &bytes, QString &error);

// The plans folder's name among what is kept for each plans folder: a 128-bit hash of its absolute path in hex
// (on Windows, where paths ignore case, of the path case-folded).
QString PlansFolderKey(const QString &plansFolder);

// The folder under base that holds what is kept for one plans folder: base, "/", and PlansFolderKey; for a
// plans folder renamed or moved, the folder its old path named. Every kind of kept text finds its plans
// folder's folder through here.
QString PlansFolderData(const QString &base, const QString &plansFolder);

// Makes base (its parents as any folder, base itself the user's alone) and the plans folder's folder in it,
// with a small text file in it naming the plans folder for a person looking around. Asked before every write,
// as anything may have removed them meanwhile; a few look-ups when they are there. On failure error says which
// folder could not be made.
bool MakePlansFolderData(const QString &base, const QString &plansFolder, QString &error);
