// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The window's Japanese fonts: the system's font configuration read ahead, and the fonts asked for so that Qt
// finds them without a detour.

#include <QFont>
#include <QStringList>

#include <future>

namespace ui {

// Starts reading the system's font configuration on a thread of its own, first thing in main: it is then
// read while Qt connects to the display, rather than when the window measures its first text (on Linux,
// about a quarter of what the window's thread did before its first frame). The program waits for it before
// it builds the window, which would otherwise read it a second time beside the thread. Where fontconfig is
// not the system's font set-up (Windows), there is nothing to read, and the answer is ready at once.
std::future<void> StartReadingFontConfiguration();

// The font of the given families and pixel size, followed by the Japanese fonts Linux desktops ship, so that
// Japanese text never falls back to a font without kana and kanji. The list starts at its first family the
// system has (see InstalledFrom); where it has none of them, it stands as asked.
QFont JapaneseFont(const QStringList &families, int pixelSize);

// families from the first one installed on the system, by that very name; all of them where none is, and
// where fontconfig is not the system's font set-up (Windows). A family Qt does not have costs it a look-up
// in fontconfig's whole fallback order, for each script, before it tries the next family of the list; the
// answer would only ever come after the list's own families, so Qt's choice is the same without it.
QStringList InstalledFrom(const QStringList &families);

} // namespace ui
