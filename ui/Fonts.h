// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The window's Japanese fonts, asked for so that Qt finds them without a detour.

#include <QFont>
#include <QStringList>

namespace ui {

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
