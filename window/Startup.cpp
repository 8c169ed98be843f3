// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Startup.h"

#include "Dialogs.h"
#include "Style.h"

#include <QApplication>
#include <QIcon>

#ifdef PLANNER_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

void SetUpApplication()
{
    ui::SetTitle(QStringLiteral("カレンダー"));
    QApplication::setStyle(ui::NewStyle());
    QApplication::setWindowIcon(QIcon(ui::ReadPng(QStringLiteral(":/calendar.png"))));
    // Names the .desktop file, whose icon and name Wayland compositors show for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLANNER_APP_ID));
}

std::future<void> StartReadingFontConfiguration()
{
#ifdef PLANNER_FONTCONFIG
    // fontconfig reads its configuration once per process, for whichever thread asks first; Qt's font
    // database then finds it read.
    return std::async(std::launch::async, [] { FcInit(); });
#else
    std::promise<void> nothingToRead;
    nothingToRead.set_value();
    return nothingToRead.get_future();
#endif
}
