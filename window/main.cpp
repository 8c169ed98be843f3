#include "Application.h"
#include "SingleInstance.h"
#include "TrayIcon.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Names the .desktop file, whose icon and name Wayland compositors show for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLANNER_APP_ID));
    try {
        // The plans folder is the current directory; a planner already showing it gets the window back.
        ui::TSingleInstance instance(QDir::currentPath());
        if (instance.Claim() == ui::TSingleInstance::TStart::HandedOver)
            return 0;

        ui::SetTitle(QStringLiteral("カレンダー"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/calendar.png")));
        TForm1 form;
        instance.OnShowRequest(ui::Handler([&form] { form.TrayIcon1->RestoreForm(); }));
        form.show();
        QApplication::exec();
    } catch (const std::exception &error) {
        ui::ShowException(error);
    }
    return 0;
}
