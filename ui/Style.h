// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

#include <QPixmap>
#include <QString>

class QStyle;

namespace ui {

// The application's style: the platform's own, with a string grid's labels drawn without margins and the
// month calendar's arrows as the icon theme has them, else as Qt ships them, each read only when drawn.
// Made once the application exists; the icon theme's arrows are looked up beside the window's construction.
QStyle *NewStyle();

// Read as the PNG it is, by the reader built into Qt: left to find the format itself, the image reader asks
// every image plugin (gif, ico, jpeg ...) whether it can read the file, and each is loaded for that.
QPixmap ReadPng(const QString &path);

} // namespace ui
