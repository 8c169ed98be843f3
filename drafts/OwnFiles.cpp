// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "OwnFiles.h"

#include "FolderIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The file beside what is kept that says whose it is.
const QString NameFile = QStringLiteral("plans-folder.txt");

#ifdef Q_OS_UNIX
constexpr QFile::Permissions OwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions OwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
// The owner's, group's and others' bits, without Qt's "current user" flags that a file's permissions carry too.
constexpr QFile::Permissions ModeBits = OwnerOnlyFolder | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
#endif

QString AbsoluteClean(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// The plans folder's path as it keys its folder. Windows' paths ignore case, and the same folder may be
// entered as C:\Plans one day and c:\plans the next.
QString FolderKey(const QString &plansFolder)
{
    const QString path = AbsoluteClean(plansFolder);
#ifdef Q_OS_WIN
    return path.toCaseFolded();
#else
    return path;
#endif
}

} // namespace

bool MakeOwnFolder(const QString &path)
{
    if (!QFileInfo::exists(path)) {
#ifdef Q_OS_UNIX
        // Made with the owner's bits alone: the umask can only take bits away, so the folder is never open
        // to others, not even for a moment.
        const bool made = QDir().mkdir(path, OwnerOnlyFolder);
#else
        // The user's data folder on Windows is theirs alone already, and its folders inherit that.
        const bool made = QDir().mkdir(path);
#endif
        // A new folder outlasts a power cut only once its parent's entries are on disk: what is written into
        // it next is synced, its name in the parent would not be. Once per folder, not once per write.
        if (made)
            SyncFolder(QFileInfo(path).path());
    }
    const QFileInfo folder(path);
    if (!folder.isDir())
        return false;
#ifdef Q_OS_UNIX
    if ((folder.permissions() & ModeBits) != OwnerOnlyFolder)
        return QFile::setPermissions(path, OwnerOnlyFolder);
#endif
    return true;
}

bool MakeOwnFolderAndParents(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && MakeOwnFolder(path);
}

// The content is on disk before the rename (see WriteWhole; QSaveFile's commit flushes the file on Windows
// too), the rename itself is not until the folder is. Windows has no folder to sync: NTFS journals the rename
// itself.
bool SyncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A file system that cannot sync a folder says EINVAL; nothing more can be done there.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

// Unbuffered, so that a short write shows in write's count: through QSaveFile's own buffer, a write cut short
// at commit (a full disk, a file size limit) was taken for success by Qt 6.4 and replaced the file before
// with a part of the new one. And commit does not report a failed sync, so the content is synced here first.
bool WriteWhole(const QString &path, const QByteArray &bytes, QString &error)
{
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
#ifdef Q_OS_UNIX
    // QSaveFile gives a new file the umask's rights and a replacement the old file's. Set before a byte is
    // written, while the file has no name yet (or a temporary one inside our own 0700 folder).
    written = written && file.setPermissions(OwnerOnlyFile);
#endif
    written = written && file.write(bytes) == bytes.size();
#ifdef Q_OS_UNIX
    written = written && ::fsync(file.handle()) == 0;
#endif
    // Left uncommitted, the new file is dropped and the file before stays as it was.
    written = written && file.commit();
    if (!written)
        error = path + QStringLiteral(": ")
            + (file.errorString().isEmpty() ? QStringLiteral("not written whole") : file.errorString());
    return written;
}

QString PlansFolderKey(const QString &plansFolder)
{
    const QByteArray hash = QCryptographicHash::hash(FolderKey(plansFolder).toUtf8(), QCryptographicHash::Sha256);
    // 128 bits name a folder well enough: a person has a handful of plans folders, not billions.
    return QString::fromLatin1(hash.left(16).toHex());
}

QString PlansFolderData(const QString &base, const QString &plansFolder)
{
    // A plans folder renamed or moved finds the folder its old path named by its identity.
    return FollowPlansFolder(AbsoluteClean(base), AbsoluteClean(plansFolder),
                             AbsoluteClean(base) + u'/' + PlansFolderKey(plansFolder));
}

bool MakePlansFolderData(const QString &base, const QString &plansFolder, QString &error)
{
    const QString own = AbsoluteClean(base);
    if (!MakeOwnFolderAndParents(own)) {
        error = QStringLiteral("the folder ") + own + QStringLiteral(" cannot be made");
        return false;
    }
    const QString folder = PlansFolderData(own, plansFolder);
    if (!MakeOwnFolder(folder)) {
        error = QStringLiteral("the folder ") + folder + QStringLiteral(" cannot be made");
        return false;
    }
    const QString nameFile = folder + u'/' + NameFile;
    // For a person looking around, and for a renamed plans folder, which takes the folder over once this path
    // no longer holds the folder whose identity is recorded beside it.
    if (!QFileInfo::exists(nameFile))
        WriteWhole(nameFile, (AbsoluteClean(plansFolder) + u'\n').toUtf8(), error);
    RecordPlansFolder(folder, AbsoluteClean(plansFolder));
    return true;
}
