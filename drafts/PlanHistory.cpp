// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanHistory.h"

#include "OwnFiles.h"
#include "PlanText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>

namespace {

using TWhy = TPlanHistory::TWhy;

// How much of a version is read for its first line: a version of a huge plan costs no more than a small one
// when a day's versions are listed.
constexpr qint64 FirstLinePrefix = 64 * 1024;

// A name folder longer than this is named by a hash of the plan name: file names have a length limit, and
// percent-encoding triples a name's bytes.
constexpr qsizetype LongestNameFolder = 120;

QString WhyWord(TWhy why)
{
    switch (why) {
    case TWhy::Saved:
        return QStringLiteral("saved");
    case TWhy::Deleted:
        return QStringLiteral("deleted");
    case TWhy::Draft:
        break;
    }
    return QStringLiteral("draft");
}

// 20261213T120512.345Z: UTC, so that the names sort as the times do, also across a change of summer time.
QString Stamp(const QDateTime &when)
{
    return when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
}

QString VersionName(const QDateTime &when, TWhy why)
{
    return Stamp(when) + u'-' + WhyWord(why) + QStringLiteral(".txt");
}

// The version a file's name stands for; nullopt for any other name (a temporary file a crash left in the
// middle of a write, anything put there by hand).
std::optional<TPlanHistory::TVersion> VersionOf(const QFileInfo &file)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{8})T([0-9]{6}\\.[0-9]{3})Z-(saved|deleted|draft)\\.txt$"));
    const QRegularExpressionMatch match = pattern.match(file.fileName());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HHmmss.zzz"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString word = match.captured(3);
    const TWhy why = word == u"saved" ? TWhy::Saved : word == u"deleted" ? TWhy::Deleted : TWhy::Draft;
    return TPlanHistory::TVersion{QDateTime(date, time, QTimeZone::utc()), why, {}, file.filePath()};
}

// The name folder's versions, newest first. By their names alone: a plan saved often keeps many versions,
// and every 保存 lists them, so none is looked at more closely here.
QList<TPlanHistory::TVersion> List(const QString &folder)
{
    QList<TPlanHistory::TVersion> found;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden);
    while (entries.hasNext()) {
        entries.next();
        if (std::optional<TPlanHistory::TVersion> version = VersionOf(entries.fileInfo()))
            found.append(std::move(*version));
    }
    std::sort(found.begin(), found.end(), [](const TPlanHistory::TVersion &a, const TPlanHistory::TVersion &b) {
        return a.when != b.when ? a.when > b.when : a.path > b.path;
    });
    return found;
}

std::optional<QByteArray> ReadFile(const QString &path, qint64 limit = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = limit < 0 ? file.readAll() : file.read(limit);
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return bytes;
}

QString TextOf(TWhy why, QByteArrayView bytes)
{
    return why == TWhy::Draft ? QString::fromUtf8(bytes) : PlanText(bytes);
}

// The first line from the start of a version. A start cut from a longer file ends at its last line break,
// or, on one long line, after its last ASCII byte: never inside a character, whose half would otherwise turn
// a UTF-8 plan's text into another encoding's.
QString FirstLineOf(TWhy why, QByteArray start, bool cut)
{
    if (cut) {
        qsizetype end = start.lastIndexOf('\n');
        for (qsizetype i = start.size() - 1; end < 0 && i >= 0; --i) {
            if (static_cast<unsigned char>(start[i]) < 0x80)
                end = i;
        }
        if (end >= 0)
            start.truncate(end + 1);
    }
    return TPlanHistory::FirstLine(TextOf(why, start));
}

} // namespace

TPlanHistory::TPlanHistory(const QString &plansFolder, const QString &base, TClock clock)
    : plansFolder_(QDir::cleanPath(QDir(plansFolder).absolutePath())),
      base_(QDir::cleanPath(QDir(base).absolutePath())),
      folder_(PlansFolderData(base_, plansFolder_)),
      clock_(clock ? std::move(clock) : TClock([] { return QDateTime::currentDateTimeUtc(); }))
{}

QString TPlanHistory::DefaultBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/history");
}

bool TPlanHistory::Keep(const QByteArray &planName, TWhy why, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    if (planName.isEmpty())
        return Fail(QStringLiteral("no version can be kept without a plan's name"));
    const QString folder = NameFolder(planName);
    if (!MakeFolders(folder))
        return false;

    QList<TVersion> versions = List(folder);
    // Two versions of one name never share a time: a second kept within the same millisecond (or at a time
    // the clock gives again after it was set back) is kept a millisecond later.
    const QDateTime clockNow = clock_().toUTC();
    QDateTime now = clockNow;
    while (std::any_of(versions.cbegin(), versions.cend(), [&now](const TVersion &v) { return v.when == now; }))
        now = now.addMSecs(1);
    const QString path = folder + u'/' + VersionName(now, why);

    const bool same = !versions.isEmpty() && versions.first().why == why
        && QFileInfo(versions.first().path).size() == bytes.size() && ReadFile(versions.first().path) == bytes;
    if (same) {
        // The version kept last holds these very bytes: it is moved to the time they were last there.
        if (!QFile::rename(versions.first().path, path))
            return Fail(versions.first().path + QStringLiteral(": cannot be renamed to ") + path);
        versions.first() = {now, why, {}, path};
    } else {
        if (!WriteWhole(path, bytes, error_))
            return false;
        versions.prepend({now, why, {}, path});
    }
    if (!SyncFolder(folder))
        return Fail(QStringLiteral("the version was written, but the folder ") + folder
                    + QStringLiteral(" could not be put on disk"));

    // What the bound lets go. The version just kept is never among them: its time is now. Not a failure when
    // one cannot be removed: it is kept a while longer.
    std::sort(versions.begin(), versions.end(), [](const TVersion &a, const TVersion &b) { return a.when > b.when; });
    const QDateTime kept = clockNow.addDays(-KeptDays);
    for (qsizetype i = KeptVersions; i < versions.size(); ++i) {
        if (versions[i].when < kept)
            QFile::remove(versions[i].path);
    }
    return true;
}

// Making the folders, and checking that they are the user's alone, takes a few dozen calls to the file system;
// 保存 waits on them. Once made by this object a name folder is only looked for, and made again when it has gone.
bool TPlanHistory::MakeFolders(const QString &nameFolder)
{
    if (made_.contains(nameFolder) && QFileInfo::exists(nameFolder))
        return true;
    if (!MakePlansFolderData(base_, plansFolder_, error_))
        return false;
    if (!MakeOwnFolder(nameFolder))
        return Fail(QStringLiteral("the folder ") + nameFolder + QStringLiteral(" cannot be made"));
    made_.insert(nameFolder);
    return true;
}

QString TPlanHistory::FirstLine(const QString &text)
{
    QString line = PlanFirstLine(text);
    if (line.size() > FirstLineLength) {
        qsizetype keep = FirstLineLength - 1;
        if (line[keep - 1].isHighSurrogate())
            --keep;
        line = line.left(keep) + u'…';
    }
    return line;
}

QList<TPlanHistory::TVersion> TPlanHistory::Versions(const QByteArray &planName) const
{
    QList<TVersion> versions;
    if (planName.isEmpty())
        return versions;
    for (TVersion &version : List(NameFolder(planName))) {
        // A version removed meanwhile is left out. A byte past the prefix tells that the start was cut.
        std::optional<QByteArray> start = ReadFile(version.path, FirstLinePrefix + 1);
        if (!start)
            continue;
        const bool cut = start->size() > FirstLinePrefix;
        start->truncate(FirstLinePrefix);
        version.firstLine = FirstLineOf(version.why, *start, cut);
        versions.append(std::move(version));
    }
    return versions;
}

std::optional<QByteArray> TPlanHistory::Bytes(const TVersion &version) const
{
    std::optional<QByteArray> bytes = ReadFile(version.path);
    if (!bytes)
        Fail(version.path + QStringLiteral(": cannot be read"));
    return bytes;
}

std::optional<QString> TPlanHistory::Text(const TVersion &version) const
{
    const std::optional<QByteArray> bytes = Bytes(version);
    if (!bytes)
        return std::nullopt;
    return TextOf(version.why, *bytes);
}

// The plan name as a folder's name: the bytes of ordinary names as they are (20030404.txt), any other byte
// percent-encoded, and a dot at either end too (Windows drops a trailing one, and a leading one hides the
// folder or names "." and ".."). A name too long for that is named by its hash; "%h" is no encoding's output.
QString TPlanHistory::NameFolder(const QByteArray &planName) const
{
    QByteArray encoded = planName.toPercentEncoding();
    if (encoded.startsWith('.'))
        encoded.replace(0, 1, "%2E");
    if (encoded.endsWith('.'))
        encoded.replace(encoded.size() - 1, 1, "%2E");
    if (encoded.size() > LongestNameFolder)
        encoded = "%h" + QCryptographicHash::hash(planName, QCryptographicHash::Sha256).left(16).toHex();
    return folder_ + u'/' + QString::fromLatin1(encoded);
}

bool TPlanHistory::Fail(const QString &why) const
{
    error_ = why;
    return false;
}
