// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "NoticeRecord.h"

#include "OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace notify {

TNoticeRecord::TNoticeRecord(const QString &plansFolder, const QString &base)
    // Cleaned before it is made absolute too: on Windows a path of no drive keeps its "." steps there.
    : plansFolder_(QDir::cleanPath(QDir(QDir::cleanPath(plansFolder)).absolutePath())),
      path_(QDir::cleanPath(QDir(base).absolutePath()) + u'/' + PlansFolderKey(plansFolder_))
{}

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

// The user's alone, as the drafts are: it names the plans folder.
bool TNoticeRecord::SetDone(QDate day)
{
    if (!day.isValid() || !MakeOwnFolderAndParents(QFileInfo(path_).absolutePath()))
        return false;
    QString error;
    return WriteWhole(path_, day.toString(Qt::ISODate).toLatin1() + '\n' + plansFolder_.toUtf8() + '\n', error);
}

} // namespace notify
