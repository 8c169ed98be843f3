// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Who the program is to the user's folders, whatever name it was started by: QStandardPaths' data folder is
// named after the application, which Qt takes from the program's file name unless one is set, so a link
// named カレンダー, or a renamed .exe, found no drafts. On Unix, an XDG base folder given as a relative path
// is dropped from the environment, as the XDG Base Directory rules say to ignore it: Qt 6.4 takes it as it
// is, against the current directory, which is the plans folder, and drafts and settings then went there.
// First in main, before anything reads the environment or starts a thread.
void NameApplication();

// What the application is to the desktop and to its own windows: its title, the caption of the window and
// of every message, its icon, and the desktop file that names it. Set once, before the window is created,
// by the program and by the tests and benches that build the same window.
void SetUpApplication();

// Gives the system back the memory that the start used only once (the icon theme's index, read on a thread of
// its own and so in a heap of its own; the fonts' set-up): glibc keeps freed memory for later use.
void GiveBackStartMemory();
