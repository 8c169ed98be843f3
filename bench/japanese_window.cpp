// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The floor of any Japanese window: bare_window's window with one label of Japanese text in the font
// families the planner asks for. Finding those fonts and loading their CJK glyphs is work every Japanese
// window does, so the planner's start-up and memory are measured against this rather than an empty window.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(518, 297);
    // The families and size of the planner's window font, in the same order.
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setPixelSize(12);
    window.setFont(font);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("カレンダー 予定が登録されていません 月火水木金土日")));
    window.show();
    return QApplication::exec();
}
