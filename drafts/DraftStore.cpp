// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "DraftStore.h"

#include "OwnFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// A loose draft's name: loose-1765660000000.txt; never taken for a day (it has no eight digits).
const QString LooseIdPrefix = QStringLiteral("loose-");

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

} // namespace

TDraftStore::TDraftStore(const QString &plansFolder, const QString &base)
    : plansFolder_(QDir::cleanPath(QDir(plansFolder).absolutePath())),
      base_(QDir::cleanPath(QDir(base).absolutePath())),
      folder_(PlansFolderData(base_, plansFolder_))
{}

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

// Asked before every write, as anything may have removed the folders meanwhile.
bool TDraftStore::MakeFolder()
{
    return MakePlansFolderData(base_, plansFolder_, error_);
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
