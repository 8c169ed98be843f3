// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "FolderIdentity.h"

#include "OwnFiles.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QList>

#include <optional>
#include <sys/stat.h>
#endif

#ifdef Q_OS_UNIX

namespace {

const QString IdentityFile = QStringLiteral("plans-folder.id");
const QString NameFile = QStringLiteral("plans-folder.txt");

struct TIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    // ms since 1970; -1 where the file system keeps no birth time.
    qint64 birth = -1;

    // A birth time known on one side only (the folder copied to a file system without one) does not tell
    // the folders apart.
    bool Same(const TIdentity &other) const
    {
        return device == other.device && inode == other.inode && (birth < 0 || other.birth < 0 || birth == other.birth);
    }
    QByteArray Text() const
    {
        return QByteArray::number(device) + ' ' + QByteArray::number(inode) + ' ' + QByteArray::number(birth) + '\n';
    }
};

std::optional<TIdentity> IdentityOf(const QString &folder)
{
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    const QDateTime birth = QFileInfo(folder).birthTime();
    return TIdentity{quint64(status.st_dev), quint64(status.st_ino), birth.isValid() ? birth.toMSecsSinceEpoch() : -1};
}

QByteArray ReadSmallFile(const QString &path)
{
    QFile file(path);
    // Ours are a line; anything longer was put there by something else.
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
}

std::optional<TIdentity> RecordedIdentity(const QString &dataFolder)
{
    const QList<QByteArray> words = ReadSmallFile(dataFolder + u'/' + IdentityFile).trimmed().split(' ');
    if (words.size() != 3)
        return std::nullopt;
    bool device = false, inode = false, birth = false;
    TIdentity identity{words[0].toULongLong(&device), words[1].toULongLong(&inode), words[2].toLongLong(&birth)};
    if (!device || !inode || !birth)
        return std::nullopt;
    return identity;
}

// The plans folder the data folder was made or last taken over for, as plans-folder.txt names it.
QString RecordedPath(const QString &dataFolder)
{
    QString path = QString::fromUtf8(ReadSmallFile(dataFolder + u'/' + NameFile));
    if (path.endsWith(u'\n'))
        path.chop(1);
    return path;
}

// Written as every file of the user's own folders is: whole, the user's alone, on disk.
bool WriteSmallFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    return WriteWhole(path, bytes, error);
}

struct TRecord {
    QString folder;
    TIdentity identity;
};

// Every data folder under base that records its plans folder's identity: the user's handful.
QList<TRecord> Records(const QString &base)
{
    QList<TRecord> records;
    QDirIterator folders(base, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (folders.hasNext()) {
        const QString folder = folders.next();
        if (const std::optional<TIdentity> identity = RecordedIdentity(folder))
            records.append({folder, *identity});
    }
    return records;
}

// The data folder another path left behind for this folder: recorded with its identity, and its path now
// gone or another folder. A link or a second mount of a folder in use at its recorded path takes nothing.
QString LeftBehindFor(const QList<TRecord> &records, const TIdentity &identity)
{
    QStringList found;
    for (const TRecord &record : records) {
        if (!record.identity.Same(identity))
            continue;
        const QString path = RecordedPath(record.folder);
        if (path.isEmpty())
            continue;
        if (const std::optional<TIdentity> there = IdentityOf(path); there && there->Same(record.identity))
            continue;
        found.append(record.folder);
    }
    return found.size() == 1 ? found.front() : QString();
}

} // namespace

QString FollowPlansFolder(const QString &base, const QString &plansFolder, const QString &hashed)
{
    // The usual case costs one look into the user's own data folder.
    if (QFileInfo::exists(hashed))
        return hashed;
    // Only a data folder with an identity can be taken over: without one, the plans folder is not looked at.
    const QList<TRecord> records = Records(base);
    if (records.isEmpty())
        return hashed;
    const std::optional<TIdentity> identity = IdentityOf(plansFolder);
    if (!identity)
        return hashed;
    const QString left = LeftBehindFor(records, *identity);
    // Not replacing a folder made meanwhile: the rename fails then, and that one is used.
    if (left.isEmpty() || !QDir().rename(left, hashed))
        return hashed;
    WriteSmallFile(hashed + u'/' + NameFile, (QDir::cleanPath(QDir(plansFolder).absolutePath()) + u'\n').toUtf8());
    return hashed;
}

bool RecordPlansFolder(const QString &dataFolder, const QString &plansFolder)
{
    // Read, not only looked for: a record a power cut left empty is written again.
    if (RecordedIdentity(dataFolder))
        return true;
    const std::optional<TIdentity> identity = IdentityOf(plansFolder);
    return identity && WriteSmallFile(dataFolder + u'/' + IdentityFile, identity->Text());
}

#else

QString FollowPlansFolder(const QString &, const QString &, const QString &hashed)
{
    return hashed;
}

bool RecordPlansFolder(const QString &, const QString &)
{
    return true;
}

#endif
