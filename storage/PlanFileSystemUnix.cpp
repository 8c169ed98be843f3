// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanFileSystem.h"

#ifdef PLANNER_UNIX_FILE_SYSTEM

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace planfs {

namespace {

// Owns one open file descriptor.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor over to a QFile, which closes it and reports whether the close succeeded (on
    // some file systems a late write error shows there).
    bool HandTo(QFile &file, QIODevice::OpenMode mode)
    {
        if (!file.open(fd_, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
            return false;
        fd_ = -1;
        return true;
    }

private:
    int fd_;
};

QByteArray NativeName(const QString &path)
{
    return QFile::encodeName(path);
}

TStatus StatusOf(const struct stat &status)
{
    TStatus result;
    if (S_ISREG(status.st_mode))
        result.type = TType::Regular;
    else if (S_ISLNK(status.st_mode))
        result.type = TType::Link;
    else
        result.type = TType::Other;
    result.size = status.st_size;
    result.readOnly = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    result.device = status.st_dev;
    result.inode = status.st_ino;
    result.owner = status.st_uid;
    result.group = status.st_gid;
    result.mode = status.st_mode & 07777;
    return result;
}

// The descriptor's file, or a failure with errno set.
bool StatusOf(int fd, TStatus &status)
{
    struct stat native {};
    if (::fstat(fd, &native) != 0)
        return false;
    status = StatusOf(native);
    return true;
}

int AccessOf(QIODevice::OpenMode mode)
{
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        return O_RDWR;
    return mode & QIODevice::WriteOnly ? O_WRONLY : O_RDONLY;
}

#ifdef Q_OS_LINUX
// Copies the old file's extended attributes onto the new one; its ACL is one of them
// (system.posix_acl_access). One the process may not set (another user's trusted.*, a security label) is
// left out rather than failing the save: the plan itself matters more.
void CopyAttributes(const QByteArray &from, int to)
{
    const ssize_t listSize = ::llistxattr(from.constData(), nullptr, 0);
    QByteArray names(listSize > 0 ? listSize : 0, Qt::Uninitialized);
    const ssize_t got = listSize > 0 ? ::llistxattr(from.constData(), names.data(), std::size_t(names.size())) : 0;
    names.truncate(got > 0 ? got : 0);
    bool hasAcl = false;
    for (const QByteArray &attribute : names.split('\0')) {
        if (attribute.isEmpty())
            continue;
        hasAcl = hasAcl || attribute == "system.posix_acl_access";
        const ssize_t valueSize = ::lgetxattr(from.constData(), attribute.constData(), nullptr, 0);
        if (valueSize < 0)
            continue;
        QByteArray value(valueSize, Qt::Uninitialized);
        const ssize_t read = ::lgetxattr(from.constData(), attribute.constData(), value.data(), std::size_t(valueSize));
        if (read >= 0)
            ::fsetxattr(to, attribute.constData(), value.constData(), std::size_t(read), 0);
    }
    // A default ACL of the folder gave the new file an ACL that the old one did not have.
    if (!hasAcl)
        ::fremovexattr(to, "system.posix_acl_access");
}
#endif

} // namespace

namespace {

TStatus Examine(const QString &path, int (*look)(const char *, struct stat *))
{
    struct stat status {};
    if (look(NativeName(path).constData(), &status) != 0) {
        TStatus result;
        result.type = errno == ENOENT ? TType::Missing : TType::Unknown;
        return result;
    }
    return StatusOf(status);
}

} // namespace

TStatus ExamineEntry(const QString &path)
{
    return Examine(path, ::lstat);
}

TStatus ExamineTarget(const QString &path)
{
    return Examine(path, ::stat);
}

bool SameFile(const TStatus &a, const TStatus &b)
{
    return a.type == TType::Regular && b.type == TType::Regular && a.device == b.device && a.inode == b.inode;
}

// Never waits: a FIFO would block a plain open until some writer came, and the window with it. Whether it
// is a regular file is then decided on what was opened, so that a file swapped in after a check cannot slip
// through.
TOpenResult OpenExisting(const QString &path, QIODevice::OpenMode mode, QFile &file)
{
    TFd fd(::open(NativeName(path).constData(), AccessOf(mode) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    TOpenResult result;
    if (!fd)
        result.opened = errno == ENOENT ? TOpened::Missing : TOpened::Refused;
    else if (StatusOf(fd.Get(), result.status) && result.status.type == TType::Regular && fd.HandTo(file, mode))
        result.opened = TOpened::Opened;
    return result;
}

// O_EXCL fails on any existing name, a dangling link included, rather than create its target elsewhere.
TOpenResult CreateNew(const QString &path, QIODevice::OpenMode mode, bool ownerOnly, QFile &file)
{
    TFd fd(::open(NativeName(path).constData(), AccessOf(mode) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                  ownerOnly ? S_IRUSR | S_IWUSR : 0666));
    TOpenResult result;
    if (!fd)
        result.opened = errno == EEXIST ? TOpened::NameTaken : TOpened::Refused;
    else if (StatusOf(fd.Get(), result.status) && fd.HandTo(file, mode))
        result.opened = TOpened::Opened;
    return result;
}

bool MayWrite(const QString &path)
{
    return ::access(NativeName(path).constData(), W_OK) == 0;
}

// The owner and group are set where the process may (root, or a user giving a file back to a group of their
// own); the mode comes last, as a change of owner clears the set-user-ID bits and a copied ACL rewrites the
// group bits.
bool TakeOver(const QString &oldPath, const TStatus &old, QFile &file)
{
    const int fd = file.handle();
    // Failing both is no reason to fail the save: the plan then belongs to whoever saved it.
    const bool owned = ::fchown(fd, old.owner, old.group) == 0 || ::fchown(fd, uid_t(-1), old.group) == 0;
    Q_UNUSED(owned);
#ifdef Q_OS_LINUX
    CopyAttributes(NativeName(oldPath), fd);
#else
    Q_UNUSED(oldPath);
#endif
    return ::fchmod(fd, old.mode) == 0;
}

bool Sync(QFile &file)
{
    return ::fsync(file.handle()) == 0;
}

bool Replace(const QString &from, const QString &to)
{
    return ::rename(NativeName(from).constData(), NativeName(to).constData()) == 0;
}

bool Remove(const QString &path)
{
    return ::unlink(NativeName(path).constData()) == 0;
}

// A file system that cannot sync a folder says EINVAL; nothing more can be done there.
bool SyncFolder(const QString &folder)
{
    const TFd fd(::open(NativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && (::fsync(fd.Get()) == 0 || errno == EINVAL);
}

} // namespace planfs

#endif
