// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The floor of any Japanese window: bare_window's window with one label of Japanese text in the font
// families the planner asks for. Finding those fonts and loading their CJK glyphs is work every Japanese
// window does, so the planner's start-up and memory are measured against this rather than an empty window.

#include "Fonts.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(518, 297);
    // The planner's window font, asked for as the planner asks for it.
    window.setFont(ui::JapaneseFont({QStringLiteral("ＭＳ Ｐゴシック")}, 12));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("カレンダー 予定が登録されていません 月火水木金土日")));
    window.show();
    return QApplication::exec();
}
