// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// ログイン時に起動: the planner started with the desktop session, in one plans folder, hidden in the
// notification area (--folder DIR --hidden), so that the day's notice comes without the window ever being
// opened. Each plans folder has an entry of its own, named by a hash of its path: turning it on in one
// folder leaves the other folders' entries as they are.
//
// On Linux the entry is an XDG autostart file, ~/.config/autostart/<app id>-<hash>.desktop, which every
// desktop that follows the XDG rules starts at login; on Windows a value of the user's Run key. Whether
// login start is on is whether the entry is there: nothing else keeps it.

#include <QString>
#include <QStringList>

namespace settings {

class TAutostart {
public:
    // plansFolder: the folder the entry starts the planner in; program: the planner's own file. place: the
    // folder of the autostart files (Linux), or the registry key of the Run values (Windows).
    TAutostart(const QString &plansFolder, const QString &program, const QString &place = DefaultPlace());

    // $XDG_CONFIG_HOME/autostart; on Windows, HKEY_CURRENT_USER's ...\CurrentVersion\Run.
    static QString DefaultPlace();

    bool Enabled() const;
    // Writes the entry (again, naming the program as it is now) or removes it. False when that failed.
    bool SetEnabled(bool enabled);

    // The entry's file (Linux) or the value's name (Windows).
    QString EntryName() const;
    // The desktop entry's text, as written on Linux.
    QString DesktopEntry() const;
    // The command line, as written into the Run key on Windows.
    QString WindowsCommand() const;

    // The options that start the planner in the folder at login.
    static QStringList Arguments(const QString &plansFolder);
    // One argument of a desktop entry's Exec line, as the XDG desktop entry rules quote it (before the
    // escapes of every string value of the file).
    static QString ExecArgument(const QString &argument);
    // One argument of a Windows command line, as the C runtime's parser splits it again.
    static QString WindowsArgument(const QString &argument);

private:
    QString plansFolder_;
    QString program_;
    QString place_;
    QString key_;
};

} // namespace settings
