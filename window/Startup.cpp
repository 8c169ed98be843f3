// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Startup.h"

#include "Dialogs.h"
#include "Style.h"

#include <QApplication>
#include <QIcon>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void SetUpApplication()
{
    ui::SetTitle(QStringLiteral("カレンダー"));
    QApplication::setStyle(ui::NewStyle());
    QApplication::setWindowIcon(QIcon(ui::ReadPng(QStringLiteral(":/calendar.png"))));
    // Names the .desktop file, whose icon and name Wayland compositors show for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLANNER_APP_ID));
}

void GiveBackStartMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
