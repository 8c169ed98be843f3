#include "Startup.h"

#include "Dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

void SetUpApplication()
{
    ui::SetTitle(QStringLiteral("カレンダー"));
    // Read as the PNG it is, by the reader built into Qt: left to find the format itself, the image reader
    // asks every image plugin (gif, ico, jpeg ...) whether it can read the file, and each is loaded for that.
    QImageReader icon(QStringLiteral(":/calendar.png"), "png");
    icon.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    // Names the .desktop file, whose icon and name Wayland compositors show for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLANNER_APP_ID));
}
