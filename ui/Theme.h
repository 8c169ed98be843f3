// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Text colours that stay readable under whatever theme the desktop uses, light or dark.

#include <QColor>
#include <QList>

namespace ui {

// What the Web Content Accessibility Guidelines ask of normal text (level AA).
constexpr double MinimumContrast = 4.5;

// The contrast ratio of two colours, from 1 (the same luminance) to 21 (black on white).
double ContrastRatio(const QColor &a, const QColor &b);

// wanted, when it reaches the minimum contrast on every background; else wanted mixed with black or white,
// whichever the backgrounds are further from, just enough to reach it. The hue of a colour that means
// something (Saturday's blue) is kept as far as that allows.
QColor Readable(const QColor &wanted, const QList<QColor> &backgrounds);

} // namespace ui
