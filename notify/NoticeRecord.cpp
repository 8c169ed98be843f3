// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "NoticeRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace notify {

namespace {

// The plans folder's path as it keys its record. Windows' paths ignore case, and the same folder may be
// entered as C:\Plans one day and c:\plans the next.
QString FolderKey(const QString &plansFolder)
{
    const QString path = QDir::cleanPath(QDir(plansFolder).absolutePath());
#ifdef Q_OS_WIN
    return path.toCaseFolded();
#else
    return path;
#endif
}

} // namespace

TNoticeRecord::TNoticeRecord(const QString &plansFolder, const QString &base)
    // Cleaned before it is made absolute too: on Windows a path of no drive keeps its "." steps there.
    : plansFolder_(QDir::cleanPath(QDir(QDir::cleanPath(plansFolder)).absolutePath()))
{
    const QByteArray hash = QCryptographicHash::hash(FolderKey(plansFolder_).toUtf8(), QCryptographicHash::Sha256);
    path_ = QDir::cleanPath(QDir(base).absolutePath()) + u'/' + QString::fromLatin1(hash.left(16).toHex());
}

QString TNoticeRecord::DefaultBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/notices");
}

// The first line is the day; the second names the plans folder, for a person looking around.
QDate TNoticeRecord::Done() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QDate::fromString(QString::fromLatin1(file.readLine(64).trimmed()), Qt::ISODate);
}

bool TNoticeRecord::SetDone(QDate day)
{
    if (!day.isValid() || !QDir().mkpath(QFileInfo(path_).absolutePath()))
        return false;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(day.toString(Qt::ISODate).toLatin1() + '\n' + plansFolder_.toUtf8() + '\n');
    return file.commit();
}

} // namespace notify
