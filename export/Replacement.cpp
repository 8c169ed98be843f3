// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Replacement.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cstdio>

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

// Qt has no call that puts a file's content on disk (QSaveFile does it within, but follows a dangling link
// and leaves its temporary file under a name nothing recognises when the program ends before it commits).
bool SyncToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// QFile::rename refuses to replace a file.
bool MoveOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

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
    const bool written = !failed_ && file_.flush() && SyncToDisk(file_);
    file_.close();
    if (!written || file_.error() != QFileDevice::NoError) {
        *error = file_.errorString();
        Abandon();
        return false;
    }
    if (!MoveOver(file_.fileName(), target_)) {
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
