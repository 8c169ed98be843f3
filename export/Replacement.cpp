// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Replacement.h"

#include "PlanFileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace planexport {

namespace {

const QString Suffix = QStringLiteral(".planner-export");

QString NewFileName(const QString &target, quint32 random)
{
    return target + u'.' + QString::number(random, 16).rightJustified(8, u'0') + Suffix;
}

#ifndef Q_OS_WIN
// QFileInfo tells the owner of what a link leads to; whose the link itself is takes lstat.
bool AnotherUsersLink(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && status.st_uid != ::geteuid();
}
#endif

} // namespace

TReplacement::TReplacement(QString path) : path_(std::move(path))
{}

TReplacement::~TReplacement()
{
    Abandon();
}

QString TReplacement::Target(const QString &path, QString *error)
{
    const QFileInfo entry(path);
    QString target = entry.absoluteFilePath();
    if (entry.isSymbolicLink()) {
#ifndef Q_OS_WIN
        if (AnotherUsersLink(path)) {
            *error = QStringLiteral("ほかのユーザーのシンボリックリンクです");
            return {};
        }
#endif
        target = entry.canonicalFilePath();
        if (target.isEmpty()) {
            *error = QStringLiteral("シンボリックリンクの先がありません");
            return {};
        }
    } else if (!entry.exists()) {
        return target; // a new file
    }
    const QFileInfo file(target);
    if (file.isDir())
        *error = QStringLiteral("フォルダーです");
    else if (!file.isFile())
        *error = QStringLiteral("ファイルではありません");
    else if (!file.permissions().testFlag(QFileDevice::WriteOwner))
        *error = QStringLiteral("読み取り専用のファイルです");
    else if (!file.isWritable())
        *error = QStringLiteral("書き込みが許されていないファイルです");
    else
        return target;
    return {};
}

bool TReplacement::Open(QString *error)
{
    target_ = Target(path_, error);
    if (target_.isEmpty())
        return false;
    for (int attempt = 0; attempt < 16 && !file_.isOpen(); ++attempt) {
        file_.setFileName(NewFileName(target_, QRandomGenerator::global()->generate()));
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        *error = file_.errorString();
        // Not ours to remove. Only a clash of names is worth another try; anything else is the folder
        // refusing new files.
        const QFileInfo taken(file_.fileName());
        file_.setFileName({});
        if (!taken.exists() && !taken.isSymbolicLink())
            return false;
    }
    if (!file_.isOpen())
        return false;
    // What the user allowed of the old file (a calendar shared with a group, say) holds for the new one.
    if (const QFileInfo old(target_); old.exists())
        file_.setPermissions(old.permissions());
    return true;
}

bool TReplacement::Write(QByteArrayView bytes)
{
    if (!failed_ && file_.write(bytes.data(), bytes.size()) != bytes.size())
        failed_ = true;
    return !failed_;
}

bool TReplacement::Commit(QString *error)
{
    const bool written = !failed_ && file_.flush() && planfs::Sync(file_);
    file_.close();
    if (!written || file_.error() != QFileDevice::NoError) {
        *error = file_.errorString();
        Abandon();
        return false;
    }
    // As a plan is replaced: on Windows a reader holding the old file for a moment (a calendar that
    // subscribed to it, a sync tool, a virus scanner) is waited for a while.
    if (!planfs::Replace(file_.fileName(), target_)) {
        *error = qt_error_string();
        Abandon();
        return false;
    }
    file_.setFileName({});
    RemoveLeftovers();
    return true;
}

void TReplacement::Abandon()
{
    if (file_.fileName().isEmpty())
        return;
    file_.close();
    QFile::remove(file_.fileName());
    file_.setFileName({});
}

// Only files a minute old: a new one may be another export's at work (the command line beside the window).
void TReplacement::RemoveLeftovers() const
{
    const QFileInfo target(target_);
    QDir folder = target.dir();
    const QString prefix = target.fileName() + u'.';
    const qsizetype length = NewFileName(target.fileName(), 0).size();
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList entries = folder.entryInfoList({u'*' + Suffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().size() == length && entry.fileName().startsWith(prefix)
            && entry.lastModified().toUTC() < settled)
            folder.remove(entry.fileName());
    }
}

} // namespace planexport
