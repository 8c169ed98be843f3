// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanText.h"

#include "PlanFileSystem.h"
#include "PlanFiles.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>

#ifdef PLANNER_UNIX_FILE_SYSTEM
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Reads to the end with read(buffer, count) (bytes read, 0 at the end, < 0 on an error), starting with room
// for the size the file had when opened and one more read to see that it ended there: a file that grows
// while it is read is read to its end, up to the limit.
template <class Read>
TPlanContent ReadAll(qint64 size, Read read)
{
    if (size > PlanSizeLimit)
        return {TPlanContentResult::Unreadable, {}};
    QByteArray bytes(size + 1, Qt::Uninitialized); // the one more byte, where the read that ends goes
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size())
            bytes.resize(std::min<qint64>(PlanSizeLimit + 1, std::max<qint64>(4096, total * 2)));
        const qint64 got = read(bytes.data() + total, bytes.size() - total);
        if (got < 0)
            return {TPlanContentResult::Unreadable, {}};
        if (got == 0)
            break;
        total += got;
        if (total > PlanSizeLimit)
            return {TPlanContentResult::Unreadable, {}};
    }
    bytes.truncate(total);
    return {TPlanContentResult::Read, bytes};
}

// A plan the system would not open: one this user may not read is a plan all the same; anything else under
// the name (a socket, a loop of links) is none.
TPlanContent Refused(const QString &path)
{
    const bool plan = planfs::ExamineTarget(path).type == planfs::TType::Regular;
    return {plan ? TPlanContentResult::Unreadable : TPlanContentResult::NoPlan, {}};
}

} // namespace

#ifdef PLANNER_UNIX_FILE_SYSTEM

// A search opens every plan of the folder, and there QFile's adoption of the descriptor that OpenExisting
// hands over costs two more system calls per file (statx, lseek) than the read itself: a fifth of the
// search's time. The steps are those of OpenExisting: never waiting on what is found, regular files only.
// fd is what open gave for path (negative on an error, with errno).
TPlanContent ReadOpened(int fd, const std::function<QString()> &path)
{
    if (fd < 0)
        return errno == ENOENT ? TPlanContent{} : Refused(path());
    struct stat status {};
    TPlanContent content;
    if (::fstat(fd, &status) != 0)
        content = {TPlanContentResult::Unreadable, {}};
    else if (S_ISREG(status.st_mode)) {
        content = ReadAll(status.st_size, [fd](char *buffer, qint64 count) -> qint64 {
            ssize_t got;
            do
                got = ::read(fd, buffer, std::size_t(count));
            while (got < 0 && errno == EINTR);
            return got;
        });
        if (content.result == TPlanContentResult::Read)
            content.modified = status.st_mtime;
    }
    ::close(fd);
    return content;
}

constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

TPlanContent ReadPlanContent(const QString &path)
{
    return ReadOpened(::open(QFile::encodeName(path).constData(), OpenFlags), [&path] { return path; });
}

TPlanFolderReader::TPlanFolderReader(const QString &folder)
    : folder_(folder), fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{}

TPlanFolderReader::~TPlanFolderReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

TPlanContent TPlanFolderReader::Read(QByteArrayView name) const
{
    const auto path = [this, name] { return folder_ + u'/' + QString::fromLatin1(name); };
    char terminated[256];
    if (fd_ < 0 || name.size() >= qsizetype(sizeof terminated))
        return ReadPlanContent(path());
    std::memcpy(terminated, name.data(), std::size_t(name.size()));
    terminated[name.size()] = '\0';
    return ReadOpened(::openat(fd_, terminated, OpenFlags), path);
}

#else

TPlanContent ReadPlanContent(const QString &path)
{
    QFile file;
    const planfs::TOpenResult open = planfs::OpenExisting(path, QIODevice::ReadOnly, file);
    if (open.opened == planfs::TOpened::Missing)
        return {};
    if (open.opened == planfs::TOpened::Refused) // opened, but no regular file; or refused by the system
        return open.status.type == planfs::TType::Missing ? Refused(path) : TPlanContent{};
    TPlanContent content =
        ReadAll(open.status.size, [&file](char *buffer, qint64 count) { return file.read(buffer, count); });
    if (content.result == TPlanContentResult::Read)
        content.modified = file.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch();
    return content;
}

TPlanFolderReader::TPlanFolderReader(const QString &folder) : folder_(folder)
{}

TPlanFolderReader::~TPlanFolderReader() = default;

TPlanContent TPlanFolderReader::Read(QByteArrayView name) const
{
    return ReadPlanContent(folder_ + u'/' + QString::fromLatin1(name));
}

#endif

QString PlanText(QByteArrayView content)
{
    const qsizetype sub = content.indexOf('\x1A');
    if (sub >= 0)
        content = content.first(sub);
    const TPlanEncoding encoding = PlanEncoding(content);
    QByteArray lines;
    lines.reserve(content.size());
    if (!content.isEmpty() && std::memchr(content.data(), '\0', std::size_t(content.size()))) {
        bool cut = false;
        for (const char c : content) {
            if (c == '\n')
                cut = false;
            else if (c == '\0')
                cut = true;
            if (!cut && c != '\r' && c != '\0')
                lines.append(c);
        }
    } else {
        // The common plan: the runs between its CRs are copied whole.
        while (!content.isEmpty()) {
            const void *cr = std::memchr(content.data(), '\r', std::size_t(content.size()));
            const qsizetype run = cr ? static_cast<const char *>(cr) - content.data() : content.size();
            lines.append(content.first(run));
            content = content.sliced(cr ? run + 1 : run);
        }
    }
    if (lines.endsWith('\n'))
        lines.chop(1);
    return DecodePlanText(lines, encoding);
}

QString PlanFirstLine(const QString &text)
{
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed.toString();
    }
    return {};
}
