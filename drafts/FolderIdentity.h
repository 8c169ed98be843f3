// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// A plans folder's own data in the user's data folder (its drafts, the plans it replaced) is named by the
// folder's path, so that a folder removed and made again at its path keeps it. A folder renamed or moved
// would leave it behind for good: on Unix the data folder also records the plans folder's identity on disk
// (its device, inode and birth time) in plans-folder.id, and a plans folder that has no data folder at its
// path takes over the one recorded with its identity, when the path recorded there no longer holds that
// folder. The birth time keeps a folder made later on a reused inode from taking over a removed folder's
// data, where the file system keeps one.
//
// The path comes first: a folder made anew at a renamed folder's old path uses the data there, as after a
// removal, until the renamed folder is opened and takes it over. On Windows the path alone counts.
//
// The plans folder itself is looked at only when a data folder is looked for (none at its path, and others
// record an identity) or first recorded, never at each write: the plans folder may be on a share that hangs.

#include <QString>

// The data folder to use for plansFolder among base's folders, where hashed is the one its path names.
// Always hashed; when hashed does not exist, the data the same folder left under a former path is first
// renamed to it (and its plans-folder.txt names the new path). When several data folders could be this
// folder's (a copy of one), none is taken.
QString FollowPlansFolder(const QString &base, const QString &plansFolder, const QString &hashed);

// Records plansFolder's identity in its data folder dataFolder, unless one is recorded there already: a
// small read at each call, and a look at the plans folder only the first time. False when it could not be
// recorded (the data then stays with the path alone). Nothing on Windows.
bool RecordPlansFolder(const QString &dataFolder, const QString &plansFolder);
