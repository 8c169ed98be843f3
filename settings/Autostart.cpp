// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Autostart.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace settings {

namespace {

// The name shared with the menu entry and the icon.
const QString AppId = QStringLiteral(PLANNER_APP_ID);

// The plans folder as it keys its entry: the same folder entered by another path (a link, C:\Plans and
// c:\plans) keeps one entry.
QString FolderKey(const QString &plansFolder)
{
    const QFileInfo info(plansFolder);
    QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
#ifdef Q_OS_WIN
    path = path.toCaseFolded();
#endif
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// A desktop entry's string value: a backslash, and the control characters a line cannot hold, escaped.
QString EntryString(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\n', QStringLiteral("\\n"));
    value.replace(u'\t', QStringLiteral("\\t"));
    value.replace(u'\r', QStringLiteral("\\r"));
    return value;
}

} // namespace

TAutostart::TAutostart(const QString &plansFolder, const QString &program, const QString &place)
    : plansFolder_(QDir::cleanPath(QDir(plansFolder).absolutePath())),
      program_(program),
      place_(place),
      key_(FolderKey(plansFolder_))
{}

QString TAutostart::DefaultPlace()
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
#endif
}

QStringList TAutostart::Arguments(const QString &plansFolder)
{
    return {QStringLiteral("--folder"), QDir::toNativeSeparators(plansFolder), QStringLiteral("--hidden")};
}

// Reserved characters put the argument in double quotes, where ", `, $ and \ take a backslash; a field code's
// % is doubled wherever it stands.
QString TAutostart::ExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted = argument;
    quoted.replace(u'%', QStringLiteral("%%"));
    const bool quote =
        quoted.isEmpty() || std::any_of(quoted.begin(), quoted.end(), [](QChar c) { return reserved.contains(c); });
    if (!quote)
        return quoted;
    QString inQuotes;
    for (const QChar c : std::as_const(quoted)) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            inQuotes += u'\\';
        inQuotes += c;
    }
    return u'"' + inQuotes + u'"';
}

// Backslashes count only before a double quote: there they are doubled, and so are those that end the
// argument before its closing quote (a folder such as C:\).
QString TAutostart::WindowsArgument(const QString &argument)
{
    if (!argument.isEmpty()
        && !std::any_of(argument.begin(), argument.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u'"'; }))
        return argument;
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        quoted += QString(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted += QString(2 * backslashes, u'\\');
    return quoted + u'"';
}

QString TAutostart::EntryName() const
{
#ifdef Q_OS_WIN
    return QStringLiteral("day-planner-") + key_;
#else
    return QDir(place_).filePath(AppId + u'-' + key_ + QStringLiteral(".desktop"));
#endif
}

// Path is the folder too: a desktop that starts the entry in the home folder, or a hand-edited Exec line,
// still finds the plans.
QString TAutostart::DesktopEntry() const
{
    QStringList exec{ExecArgument(program_)};
    for (const QString &argument : Arguments(plansFolder_))
        exec.append(ExecArgument(argument));
    return QStringList{
               QStringLiteral("[Desktop Entry]"),
               QStringLiteral("Type=Application"),
               QStringLiteral("Name=カレンダー"),
               QStringLiteral("Comment=") + EntryString(plansFolder_),
               QStringLiteral("Exec=") + EntryString(exec.join(u' ')),
               QStringLiteral("Path=") + EntryString(plansFolder_),
               QStringLiteral("Icon=") + AppId,
               QStringLiteral("Terminal=false"),
               QStringLiteral("X-GNOME-Autostart-enabled=true"),
           }
               .join(u'\n')
        + u'\n';
}

QString TAutostart::WindowsCommand() const
{
    QStringList command{WindowsArgument(QDir::toNativeSeparators(program_))};
    for (const QString &argument : Arguments(plansFolder_))
        command.append(WindowsArgument(argument));
    return command.join(u' ');
}

bool TAutostart::Enabled() const
{
#ifdef Q_OS_WIN
    return QSettings(place_, QSettings::NativeFormat).contains(EntryName());
#else
    return QFileInfo(EntryName()).isFile();
#endif
}

bool TAutostart::SetEnabled(bool enabled)
{
#ifdef Q_OS_WIN
    QSettings run(place_, QSettings::NativeFormat);
    if (enabled)
        run.setValue(EntryName(), WindowsCommand());
    else
        run.remove(EntryName());
    run.sync();
    return run.status() == QSettings::NoError;
#else
    if (!enabled)
        return !QFileInfo::exists(EntryName()) || QFile::remove(EntryName());
    if (!QDir().mkpath(place_))
        return false;
    QSaveFile file(EntryName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(DesktopEntry().toUtf8());
    return file.commit();
#endif
}

} // namespace settings
