// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// What the application is to the desktop and to its own windows: its title, the caption of the window and
// of every message, its icon, and the desktop file that names it. Set once, before the window is created,
// by the program and by the tests and benches that build the same window.
void SetUpApplication();

// Gives the system back the memory that the start used only once (the icon theme's index, read on a thread of
// its own and so in a heap of its own; the fonts' set-up): glibc keeps freed memory for later use.
void GiveBackStartMemory();
