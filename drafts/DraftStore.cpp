// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "DraftStore.h"

#include "FolderIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The file beside the drafts that says whose they are; never taken for a day (it has no eight digits).
const QString NameFile = QStringLiteral("plans-folder.txt");
// A loose draft's name: loose-1765660000000.txt; never taken for a day either.
const QString LooseIdPrefix = QStringLiteral("loose-");

#ifdef Q_OS_UNIX
constexpr QFile::Permissions OwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions OwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
// The owner's, group's and others' bits, without Qt's "current user" flags that a file's permissions carry too.
constexpr QFile::Permissions ModeBits = OwnerOnlyFolder | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
#endif

QString TwoDigits(int number)
{
    return QString::number(number).rightJustified(2, u'0');
}

// 20030404.txt for 4 April 2003; years stay four digits wide, so that every name is eight digits.
QString DraftName(QDate day)
{
    return QString::number(day.year()).rightJustified(4, u'0') + TwoDigits(day.month()) + TwoDigits(day.day())
        + QStringLiteral(".txt");
}

bool Nameable(QDate day)
{
    return day.isValid() && day.year() >= 1 && day.year() <= 9999;
}

// The day a draft's name stands for; nullopt for any other name (the name file, a temporary file left by a
// crash in the middle of a write, anything put there by hand).
std::optional<QDate> DayOf(const QString &name)
{
    if (name.size() != 12 || !name.endsWith(QStringLiteral(".txt")))
        return std::nullopt;
    for (int i = 0; i < 8; ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return std::nullopt;
    }
    const QDate day(name.left(4).toInt(), name.mid(4, 2).toInt(), name.mid(6, 2).toInt());
    return Nameable(day) ? std::optional<QDate>(day) : std::nullopt;
}

// The plans folder's path as it keys its drafts. Windows' paths ignore case, and the same folder may be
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

// A folder readable by the user alone. One found with more rights (made by hand, or restored from a backup)
// is narrowed, as drafts hold what the user did not choose to keep anywhere yet.
bool MakeOwnFolder(const QString &path)
{
    if (!QFileInfo::exists(path)) {
#ifdef Q_OS_UNIX
        // Made with the owner's bits alone: the umask can only take bits away, so the folder is never open
        // to others, not even for a moment.
        QDir().mkdir(path, OwnerOnlyFolder);
#else
        // The user's data folder on Windows is theirs alone already, and its folders inherit that.
        QDir().mkdir(path);
#endif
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

// Puts the folder's entries on disk, so that a draft renamed into it outlasts a power cut: the content is on
// disk before the rename (see WriteWhole; QSaveFile's commit flushes the file on Windows too), the rename
// itself is not. Windows has no folder to sync: NTFS journals the rename itself.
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

// Writes the whole file in one step and puts it on disk; on Unix it is the user's alone whatever stood under
// the name before.
//
// Unbuffered, so that a short write shows in write's count: through QSaveFile's own buffer, a write cut short
// at commit (a full disk, a file size limit) was taken for success by Qt 6.4 and replaced the draft before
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
    // Left uncommitted, the new file is dropped and the draft before stays as it was.
    written = written && file.commit();
    if (!written)
        error = path + QStringLiteral(": ")
            + (file.errorString().isEmpty() ? QStringLiteral("not written whole") : file.errorString());
    return written;
}

} // namespace

TDraftStore::TDraftStore(const QString &plansFolder, const QString &base)
    : plansFolder_(QDir::cleanPath(QDir(plansFolder).absolutePath())), base_(QDir::cleanPath(QDir(base).absolutePath()))
{
    const QByteArray hash = QCryptographicHash::hash(FolderKey(plansFolder_).toUtf8(), QCryptographicHash::Sha256);
    // 128 bits name a folder well enough: a person has a handful of plans folders, not billions.
    folder_ = FollowPlansFolder(base_, plansFolder_, base_ + u'/' + QString::fromLatin1(hash.left(16).toHex()));
}

QString TDraftStore::DefaultBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/drafts");
}

bool TDraftStore::Store(QDate day, const QString &text)
{
    if (!Nameable(day))
        return Fail(QStringLiteral("no draft can be kept for the day ") + day.toString(Qt::ISODate));
    if (!MakeFolder())
        return false;
    if (!WriteWhole(PathOf(day), text.toUtf8(), error_))
        return false;
    if (listed_)
        days_.insert(day);
    if (!SyncFolder(folder_))
        return Fail(QStringLiteral("the draft was written, but the folder ") + folder_
                    + QStringLiteral(" could not be put on disk"));
    return true;
}

std::optional<QString> TDraftStore::Load(QDate day)
{
    if (!Nameable(day))
        return std::nullopt;
    QFile file(PathOf(day));
    if (!file.open(QIODevice::ReadOnly)) {
        // Removed by something else since the folder was listed: the answers follow what is there.
        if (listed_ && !file.exists())
            days_.remove(day);
        Fail(file.fileName() + QStringLiteral(": ") + file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError) {
        Fail(file.fileName() + QStringLiteral(": ") + file.errorString());
        return std::nullopt;
    }
    if (listed_)
        days_.insert(day);
    return QString::fromUtf8(bytes);
}

bool TDraftStore::Remove(QDate day)
{
    if (!Nameable(day))
        return true;
    QFile file(PathOf(day));
    if (file.exists() && !file.remove())
        return Fail(file.fileName() + QStringLiteral(": ") + file.errorString());
    days_.remove(day);
    // A base left behind is only ever read beside a draft.
    QFile::remove(BasePathOf(day));
    // Not a failure when the folder cannot be synced: a power cut could then bring the draft back, which
    // loses nothing.
    SyncFolder(folder_);
    return true;
}

bool TDraftStore::StoreBase(QDate day, const QByteArray &planHash)
{
    if (!Nameable(day) || !MakeFolder())
        return false;
    return WriteWhole(BasePathOf(day), planHash.toHex(), error_);
}

std::optional<QByteArray> TDraftStore::Base(QDate day) const
{
    QFile file(BasePathOf(day));
    if (!Nameable(day) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QByteArray::fromHex(file.readAll().trimmed());
}

QList<QDate> TDraftStore::Days()
{
    ListOnce();
    QList<QDate> days(days_.cbegin(), days_.cend());
    std::sort(days.begin(), days.end());
    return days;
}

bool TDraftStore::HasDraft(QDate day)
{
    ListOnce();
    return days_.contains(day);
}

void TDraftStore::Rescan()
{
    listed_ = false;
    ListOnce();
}

// The drafts folder, this plans folder's folder in it, and the file naming the plans folder. Asked before
// every write, as anything may have removed them meanwhile; a few look-ups, at most once a write.
bool TDraftStore::MakeFolder()
{
    if (!QDir().mkpath(QFileInfo(base_).path()) || !MakeOwnFolder(base_))
        return Fail(QStringLiteral("the drafts folder ") + base_ + QStringLiteral(" cannot be made"));
    if (!MakeOwnFolder(folder_))
        return Fail(QStringLiteral("the drafts folder ") + folder_ + QStringLiteral(" cannot be made"));
    const QString nameFile = folder_ + u'/' + NameFile;
    // For a person looking around, and for a renamed plans folder, which takes the drafts over once this path
    // no longer holds the folder whose identity is recorded beside it.
    if (!QFileInfo::exists(nameFile))
        WriteWhole(nameFile, (plansFolder_ + u'\n').toUtf8(), error_);
    RecordPlansFolder(folder_, plansFolder_);
    return true;
}

QString TDraftStore::NewLooseId()
{
    // The clock's milliseconds name it for a person looking around; a later id is never smaller, so that the
    // names sort by age.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    while (QFileInfo::exists(LoosePathOf(LooseIdPrefix + QString::number(stamp))))
        ++stamp;
    return LooseIdPrefix + QString::number(stamp);
}

bool TDraftStore::StoreLoose(const QString &id, const QString &text)
{
    if (!MakeFolder())
        return false;
    if (!WriteWhole(LoosePathOf(id), text.toUtf8(), error_))
        return false;
    if (!SyncFolder(folder_))
        return Fail(QStringLiteral("the draft was written, but the folder ") + folder_
                    + QStringLiteral(" could not be put on disk"));
    return true;
}

bool TDraftStore::RemoveLoose(const QString &id)
{
    QFile file(LoosePathOf(id));
    if (file.exists() && !file.remove())
        return Fail(file.fileName() + QStringLiteral(": ") + file.errorString());
    SyncFolder(folder_);
    return true;
}

QList<TDraftStore::TLoose> TDraftStore::LooseDrafts() const
{
    QList<TLoose> loose;
    QDirIterator entries(folder_, {LooseIdPrefix + QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden);
    while (entries.hasNext()) {
        entries.next();
        QFile file(entries.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        loose.append(
            {entries.fileName().chopped(4), entries.fileInfo().lastModified(), QString::fromUtf8(file.readAll())});
    }
    std::sort(loose.begin(), loose.end(), [](const TLoose &a, const TLoose &b) { return a.id > b.id; });
    return loose;
}

QString TDraftStore::LoosePathOf(const QString &id) const
{
    return folder_ + u'/' + id + QStringLiteral(".txt");
}

QString TDraftStore::PathOf(QDate day) const
{
    return folder_ + u'/' + DraftName(day);
}

QString TDraftStore::BasePathOf(QDate day) const
{
    return PathOf(day).chopped(4) + QStringLiteral(".base");
}

void TDraftStore::ListOnce()
{
    if (listed_)
        return;
    listed_ = true;
    days_.clear();
    QDirIterator entries(folder_, QDir::Files | QDir::Hidden);
    while (entries.hasNext()) {
        entries.next();
        if (const std::optional<QDate> day = DayOf(entries.fileName()))
            days_.insert(*day);
    }
}

bool TDraftStore::Fail(const QString &why)
{
    error_ = why;
    return false;
}
