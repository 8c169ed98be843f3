// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Startup.h"

#include "Dialogs.h"
#include "Style.h"

#include <QApplication>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QIcon>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// A folder each: the one to write into, or to find runtime files in.
constexpr const char *XdgFolders[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                      "XDG_RUNTIME_DIR"};
// Lists of folders to read from, searched after the ones above.
constexpr const char *XdgFolderLists[] = {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};

void IgnoreRelativeXdgFolders()
{
    for (const char *name : XdgFolders) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty() && !QDir::isAbsolutePath(QFile::decodeName(value)))
            qunsetenv(name);
    }
    for (const char *name : XdgFolderLists) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        QByteArrayList absolute;
        for (const QByteArray &folder : value.split(':')) {
            if (!folder.isEmpty() && QDir::isAbsolutePath(QFile::decodeName(folder)))
                absolute.append(folder);
        }
        // None left: the defaults, as for a variable not set.
        if (absolute.isEmpty())
            qunsetenv(name);
        else if (absolute.size() != value.count(':') + 1)
            qputenv(name, absolute.join(':'));
    }
}
#endif

} // namespace

void NameApplication()
{
    // ~/.local/share/day-planner and %APPDATA%\day-planner, as the README names them. No organization name,
    // which would add a folder above it.
    QCoreApplication::setApplicationName(QStringLiteral("day-planner"));
#ifdef Q_OS_UNIX
    IgnoreRelativeXdgFolders();
#endif
}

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
