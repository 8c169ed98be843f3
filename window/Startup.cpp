// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Startup.h"

#include "Dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QProxyStyle>

namespace {

// Read as the PNG it is, by the reader built into Qt: left to find the format itself, the image reader asks
// every image plugin (gif, ico, jpeg ...) whether it can read the file, and each is loaded for that.
QPixmap ReadPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// The application's style, with the calendar's month arrows made as the style makes them where the icon theme
// has none, from Qt's own PNGs, but read as PNGs (see ReadPng).
class TStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption *option, const QWidget *widget) const override
    {
        const bool left = pixmap == SP_ArrowLeft;
        if ((!left && pixmap != SP_ArrowRight)
            || QIcon::hasThemeIcon(QString::fromLatin1(left ? "go-previous" : "go-next")))
            return QProxyStyle::standardIcon(pixmap, option, widget);
        QIcon icon;
        for (const int size : {16, 32, 128})
            icon.addPixmap(ReadPng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                       .arg(QLatin1String(left ? "left" : "right"))
                                       .arg(size)));
        return icon;
    }
};

} // namespace

void SetUpApplication()
{
    ui::SetTitle(QStringLiteral("カレンダー"));
    QApplication::setStyle(new TStyle);
    QApplication::setWindowIcon(QIcon(ReadPng(QStringLiteral(":/calendar.png"))));
    // Names the .desktop file, whose icon and name Wayland compositors show for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLANNER_APP_ID));
}
