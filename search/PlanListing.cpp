// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanListing.h"

#include "PlanSearch.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <QFile>

#include <cerrno>

#include <dirent.h>
#else
#include <QDirIterator>
#endif

namespace search {

namespace {

QString NoFolder()
{
    return QStringLiteral("フォルダーがありません");
}

} // namespace

#ifdef Q_OS_UNIX

// Qt's listing classes end a listing that failed as if it were complete; readdir tells the error.
TPlanListing ListPlanDays(const QString &folder)
{
    TPlanListing listing;
    if (folder.isEmpty()) {
        listing.error = NoFolder();
        return listing;
    }
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        listing.error = qt_error_string(errno);
        return listing;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                listing.error = qt_error_string(errno);
                listing.days.clear();
            }
            break;
        }
        if (const std::optional<QDate> day = PlanDate(QFile::decodeName(entry->d_name)))
            listing.days.append(*day);
    }
    ::closedir(dir);
    return listing;
}

#else

// Qt's listing says nothing of a failure: a folder that is missing or may not be read is looked at first.
TPlanListing ListPlanDays(const QString &folder)
{
    TPlanListing listing;
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) {
        listing.error = NoFolder();
        return listing;
    }
    if (!info.isReadable()) {
        listing.error = QStringLiteral("読み取りが許されていません");
        return listing;
    }
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
         it.hasNext();) {
        it.next();
        if (const std::optional<QDate> day = PlanDate(it.fileName()))
            listing.days.append(*day);
    }
    return listing;
}

#endif

QString CurrentFolder()
{
    const QString current = QDir::currentPath();
#ifdef Q_OS_LINUX
    if (current.isEmpty())
        return QFileInfo(QStringLiteral("/proc/self/cwd")).symLinkTarget();
#endif
    return current;
}

} // namespace search
