// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// How the window starts, from the command line (CommandLine.h takes the words): in which plans folder (--folder
// DIR; the current directory when not given), whether that folder is made when missing (--make-folder) and
// whether hidden in the notification area (--hidden). The autostart entry of ログイン時に起動 gives --folder and
// --hidden, so that the planner starts at login in the folder it was turned on in, and shows nothing until the
// day's notice or the icon is clicked; a folder gone since then is said so rather than made again empty. The
// Windows Start menu's shortcut gives --folder and --make-folder: its plans folder, Documents\カレンダー, is made
// at the first start and again when removed, as the Linux menu's launcher makes its own; Windows would
// otherwise start the program in the drive's root when the shortcut's working folder is missing.

#include <QString>

#include <optional>

struct TStartOptions {
    std::optional<QString> folder; // nullopt: the current directory
    bool makeFolder = false;
    bool hidden = false;
};

// Makes the options' folder the current directory, where the plans are, after making it when asked to. False
// after a message on stderr when it cannot be made or entered (the exit status is then 1).
bool EnterStartFolder(const TStartOptions &options);
