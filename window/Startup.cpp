#include "Startup.h"

#include "Dialogs.h"

#include <QApplication>
#include <QIcon>

void SetUpApplication()
{
    ui::SetTitle(QStringLiteral("カレンダー"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/calendar.png")));
    // Names the .desktop file, whose icon and name Wayland compositors show for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLANNER_APP_ID));
}
