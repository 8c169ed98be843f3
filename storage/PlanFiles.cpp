#include "PlanFiles.h"

#include "Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace {

constexpr qint64 BlockSize = 64 * 1024;

// The file name a plan name stands for, or nullopt when it is not a bare name in the current directory.
// The name is decoded before it is searched: in CP932 the byte 0x5C is also the second byte of many kanji
// (表 is 95 5C), so a byte-wise search for "\" would refuse good names.
std::optional<QString> bareName(QByteArrayView name)
{
    std::optional<QString> text = Cp932::decodeStrict(name);
    if (!text || text->isEmpty() || *text == u"." || *text == u"..")
        return std::nullopt;
    for (const QChar c : *text) {
        if (c == u'/' || c == u'\\' || c == u'\0')
            return std::nullopt;
    }
    return text;
}

// Decided from the permission bits alone: root may open and delete anything, but a file that nobody may
// write to is one the user meant to keep as it is.
bool isReadOnly(const struct stat &status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Owns one open file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd &&other) noexcept : fd_(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        Fd old(std::exchange(fd_, other.release()));
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor over, e.g. to a QFile that closes it.
    int release() { return std::exchange(fd_, -1); }
    // Closes now, reporting whether the close succeeded (on some file systems a late write error shows here).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

QByteArray nativeName(const QString &path) { return QFile::encodeName(path); }

// Opens a file under a plan's name without ever waiting: a FIFO would block a plain open until some writer
// came, and the window with it. Whether it is a plan is then decided on what was opened, so that a file
// swapped in after a check cannot slip through. Only regular files are plans; a link is followed to one.
Fd openPlan(const QString &path, int access, struct stat &status)
{
    const QByteArray native = nativeName(path);
    Fd fd(::open(native.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd && (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
        errno = EINVAL; // there is something under the name, and it is no plan
        return Fd();
    }
    return fd;
}

// Applies the reading rules to the bytes of one file, block by block.
class LineReader {
public:
    explicit LineReader(const std::function<void(QByteArrayView)> &onLine) : onLine_(onLine) {}

    // Returns false once a SUB byte has ended the content.
    bool feed(QByteArrayView block)
    {
        bool more = true;
        if (const void *sub = std::memchr(block.data(), 0x1A, std::size_t(block.size()))) {
            block = block.first(static_cast<const char *>(sub) - block.data());
            more = false;
        }
        while (!block.isEmpty()) {
            const void *lf = std::memchr(block.data(), '\n', std::size_t(block.size()));
            const qsizetype end = lf ? static_cast<const char *>(lf) - block.data() : block.size();
            const QByteArrayView segment = block.first(end);
            // The common case: a whole line inside one block, handed over without a copy. The CR of its
            // CR LF break is simply left out; any other CR, or a NUL, takes the byte-wise path.
            QByteArrayView text = segment;
            while (!text.isEmpty() && text.back() == '\r')
                text.chop(1);
            if (lf && line_.isEmpty() && !cut_ && isPlain(text)) {
                any_ = true;
                onLine_(text);
            } else {
                append(segment);
                if (lf) {
                    any_ = true;
                    endLine();
                }
            }
            block = block.sliced(lf ? end + 1 : end);
        }
        return more;
    }

    TLoadResult finish()
    {
        if (!any_)
            return TLoadResult::Empty;
        if (!line_.isEmpty())
            onLine_(line_);
        return TLoadResult::Loaded;
    }

private:
    static bool isPlain(QByteArrayView bytes)
    {
        const auto size = std::size_t(bytes.size());
        return !std::memchr(bytes.data(), '\r', size) && !std::memchr(bytes.data(), '\0', size);
    }

    void append(QByteArrayView segment)
    {
        for (const char c : segment) {
            if (c == '\r')
                continue;
            any_ = true;
            if (cut_)
                continue;
            if (c == '\0')
                cut_ = true;
            else
                line_.append(c);
        }
    }

    void endLine()
    {
        onLine_(line_);
        line_.clear();
        cut_ = false;
    }

    const std::function<void(QByteArrayView)> &onLine_;
    QByteArray line_; // the current line so far, CRs dropped, cut at a NUL
    bool cut_ = false;
    bool any_ = false; // some byte other than CR was read
};

// A plan is saved into a file of its own beside it, which then replaces the plan in one step: whenever the
// program stops, the plan is the old one or the new one, whole. The name marks the file as ours, so that
// one left by a save that was cut short can be removed without risk to the user's own files.
// The save is our own rather than QSaveFile because Qt 6.4's QSaveFile follows a dangling link and creates
// its target, and a kill between its link and rename steps left a finished temporary file behind under a
// name nothing recognises; what is added on top here (owner, ACL, folder sync) would be needed either way.
const QString SaveSuffix = QStringLiteral(".planner-save");

QString saveFileName(const QString &path, quint32 random)
{
    return path + u'.' + QString::number(random, 16).rightJustified(8, u'0') + SaveSuffix;
}

// The file beside the plan. Over an existing plan it starts readable by its owner alone and is given the
// plan's mode only once it holds the plan: a private plan's new text is never open to others. A new plan
// has no mode to keep, so its file gets what any new file would (the umask applies).
Fd createSaveFile(const QString &path, bool replacing, QString &savePath)
{
    const mode_t mode = replacing ? S_IRUSR | S_IWUSR : 0666;
    for (int attempt = 0; attempt < 16; ++attempt) {
        savePath = saveFileName(path, QRandomGenerator::global()->generate());
        Fd fd(::open(nativeName(savePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd || errno != EEXIST)
            return fd; // made, or the folder refuses new files
    }
    return Fd();
}

#ifdef Q_OS_LINUX
// Copies the old file's extended attributes onto the new one; its ACL is one of them
// (system.posix_acl_access). One the process may not set (another user's trusted.*, a security label) is
// left out rather than failing the save: the plan itself matters more.
void copyAttributes(const QByteArray &from, int to)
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

// Makes the new file what the old one was besides its content. The owner and group are set where the
// process may (root, or a user giving a file back to a group of their own); the mode comes last, as a
// change of owner clears the set-user-ID bits and a copied ACL rewrites the group bits.
bool takeOverAttributes(const QString &oldPath, const struct stat &old, int fd)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        ::fchown(fd, uid_t(-1), old.st_gid);
#ifdef Q_OS_LINUX
    copyAttributes(nativeName(oldPath), fd);
#else
    Q_UNUSED(oldPath);
#endif
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// After a rename the new name lives only in the folder's entry until the folder itself is on disk: a power
// cut could otherwise bring back the old plan after the save reported success. A file system that cannot
// sync a folder says EINVAL; nothing more can be done there.
bool syncFolder(const QString &folder)
{
    const Fd fd(::open(nativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && (::fsync(fd.get()) == 0 || errno == EINVAL);
}

// Saves of this plan that a crash or a kill cut short.
void removeUnfinishedSaves(const QString &path)
{
    const QFileInfo plan(path);
    QDir folder = plan.dir();
    const QString prefix = plan.fileName() + u'.';
    const qsizetype length = saveFileName(plan.fileName(), 0).size();
    const QStringList entries = folder.entryList({u'*' + SaveSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.size() == length && entry.startsWith(prefix))
            folder.remove(entry);
    }
}

// Where the plan under this name is to be written, and what it is now. A link is the user's own
// arrangement: its target is replaced and the link stays. Nothing is ever created through a link: a
// dangling one, or a loop, is refused. Missing: a new plan in the current directory.
enum class TTarget { Existing, Missing, Refused };
TTarget findTarget(const QString &path, QString &target, struct stat &status)
{
    const QByteArray native = nativeName(path);
    struct stat link{};
    if (::lstat(native.constData(), &link) != 0) {
        target = path;
        return errno == ENOENT ? TTarget::Missing : TTarget::Refused;
    }
    if (::stat(native.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return TTarget::Refused;
    target = S_ISLNK(link.st_mode) ? QFileInfo(path).canonicalFilePath() : path;
    // The link may have been changed since: write only where the file just examined is.
    struct stat now{};
    if (target.isEmpty() || ::lstat(nativeName(target).constData(), &now) != 0 || now.st_dev != status.st_dev
        || now.st_ino != status.st_ino)
        return TTarget::Refused;
    return TTarget::Existing;
}

} // namespace

QByteArray PlanFileName(QDate date)
{
    return QByteArray::number(date.year()) + QByteArray::number(date.month()).rightJustified(2, '0')
        + QByteArray::number(date.day()).rightJustified(2, '0') + ".txt";
}

QByteArray InputFileName(QByteArrayView yearText, QByteArrayView monthText, QByteArrayView dayText)
{
    QByteArray name;
    name.reserve(yearText.size() + monthText.size() + dayText.size() + 4);
    name.append(yearText).append(monthText).append(dayText).append(".txt");
    return name;
}

bool PlanHasText(QByteArrayView name)
{
    const std::optional<QString> path = bareName(name);
    if (!path)
        return false;
    struct stat status{};
    return openPlan(*path, O_RDONLY, status) && status.st_size >= 1;
}

TLoadResult LoadPlanLines(QByteArrayView name, const std::function<void(QByteArrayView line)> &onLine)
{
    const std::optional<QString> path = bareName(name);
    if (!path)
        return TLoadResult::CannotOpen;
    // Read and write, as a plan being read is one the user may save again. A missing file is created
    // empty; O_EXCL makes a dangling link under the name fail rather than create its target elsewhere.
    struct stat status{};
    Fd fd = openPlan(*path, O_RDWR, status);
    if (!fd && errno == ENOENT) {
        fd = Fd(::open(nativeName(*path).constData(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
        if (fd && ::fstat(fd.get(), &status) != 0)
            return TLoadResult::CannotOpen;
    }
    if (!fd || isReadOnly(status) || status.st_size > PlanSizeLimit)
        return TLoadResult::CannotOpen;

    QFile file;
    if (!file.open(fd.release(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return TLoadResult::CannotOpen;
    LineReader reader(onLine);
    QByteArray block(BlockSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(block.data(), BlockSize);
        if (got < 0)
            return TLoadResult::CannotOpen;
        // The file grew while it was read: the lines handed over so far are to be dropped by the caller.
        total += got;
        if (total > PlanSizeLimit)
            return TLoadResult::CannotOpen;
        if (got == 0 || !reader.feed(QByteArrayView(block.constData(), got)))
            break;
    }
    return reader.finish();
}

TLoadResult LoadPlanLines(QByteArrayView name, QList<QByteArray> &lines)
{
    return LoadPlanLines(name, [&lines](QByteArrayView line) { lines.append(line.toByteArray()); });
}

TStoreResult StorePlanLines(QByteArrayView name, const QList<QByteArray> &lines)
{
    const std::optional<QString> path = bareName(name);
    if (!path)
        return TStoreResult::CannotOpen;
    QString target;
    struct stat old{};
    const TTarget found = findTarget(*path, target, old);
    if (found == TTarget::Refused)
        return TStoreResult::CannotOpen;
    const bool replacing = found == TTarget::Existing;
    // A file this user may not write is not replaced either, though the folder would allow the rename.
    if (replacing && (isReadOnly(old) || ::access(nativeName(target).constData(), W_OK) != 0))
        return TStoreResult::CannotOpen;

    QByteArray content;
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    content.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            content.append("\r\n");
        content.append(lines[i]);
    }

    QString savePath;
    Fd fd = createSaveFile(target, replacing, savePath);
    if (!fd)
        return TStoreResult::CannotOpen;
    bool written = false;
    {
        // Unbuffered, so that a short write (disk full, file size limit) shows in write()'s count.
        QFile file;
        written = file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)
            && file.write(content) == content.size();
    }
    written = written && (!replacing || takeOverAttributes(target, old, fd.get())) && ::fsync(fd.get()) == 0;
    written = fd.close() && written
        && ::rename(nativeName(savePath).constData(), nativeName(target).constData()) == 0;
    if (!written) {
        QFile::remove(savePath);
        return TStoreResult::WriteFailed;
    }
    if (!syncFolder(QFileInfo(target).path()))
        return TStoreResult::WriteFailed;
    removeUnfinishedSaves(target);
    return TStoreResult::Stored;
}

bool RemovePlanFile(QByteArrayView name)
{
    const std::optional<QString> path = bareName(name);
    if (!path)
        return false;
    // Only a plan is removed: not a folder, a FIFO or a device under its name, nor a dangling link.
    struct stat status{};
    if (::stat(nativeName(*path).constData(), &status) != 0 || !S_ISREG(status.st_mode) || isReadOnly(status))
        return false;
    return QFile::remove(*path);
}
