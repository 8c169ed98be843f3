// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

#include <future>

// What the application is to the desktop and to its own windows: its title, the caption of the window and
// of every message, its icon, and the desktop file that names it. Set once, before the window is created,
// by the program and by the tests and benches that build the same window.
void SetUpApplication();

// Starts reading the system's font configuration on a thread of its own, first thing in main: it is then
// read while Qt connects to the display, rather than when the window measures its first text (on Linux,
// about a quarter of what the window's thread did before its first frame). The program waits for it before
// it builds the window, which would otherwise read it a second time beside the thread. Where fontconfig is
// not the system's font set-up (Windows), there is nothing to read, and the answer is ready at once.
std::future<void> StartReadingFontConfiguration();
