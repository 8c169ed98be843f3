// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "NoticeText.h"

#include "DayText.h"
#include "PlanFiles.h"

#include <QList>
#include <QMutex>
#include <QThreadPool>

namespace notify {

namespace {

// A notification is a glance: a few lines, each short enough for a popup of a few hundred pixels.
constexpr int NoticeLines = 3;
constexpr int NoticeLineLength = 60;
// A line's first bytes are enough for the characters shown: four bytes at most to a character (UTF-8).
constexpr qsizetype LineBytes = 4 * (NoticeLineLength + 1);

QString Shortened(const QString &line)
{
    return line.size() > NoticeLineLength ? line.left(NoticeLineLength - 1) + u'…' : line;
}

// The reads' threads. Not Qt's global pool, which the application waits for as it ends: a read hung on a
// dead share would hold the quit. Never destroyed, for the same reason.
QThreadPool *ReadPool()
{
    static QThreadPool *const pool = new QThreadPool;
    return pool;
}

} // namespace

std::optional<TNotice> NoticeOf(QDate day, const QStringList &lines, bool era)
{
    QStringList shown;
    bool more = false;
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        if (shown.size() == NoticeLines) {
            more = true;
            break;
        }
        shown.append(Shortened(text));
    }
    if (shown.isEmpty())
        return std::nullopt;
    if (more)
        shown.append(QStringLiteral("…"));
    return TNotice{day, holidays::LongDayText(day, era), shown.join(u'\n')};
}

std::optional<TNotice> ReadNotice(QDate day, bool era)
{
    const QByteArray name = PlanFileName(day);
    // A missing file must not be read: reading would create it empty.
    if (!PlanHasText(name))
        return std::nullopt;
    // One line more than is shown, to know whether more follow.
    QList<QByteArray> lines;
    const TPlanRead read = ReadPlan(name, [&lines](QByteArrayView line) {
        if (lines.size() <= NoticeLines && !line.trimmed().isEmpty())
            lines.append(line.first(std::min(line.size(), LineBytes)).toByteArray());
    });
    if (read.result != TLoadResult::Loaded)
        return std::nullopt;
    QStringList decoded;
    for (const QByteArray &line : std::as_const(lines))
        decoded.append(DecodePlanText(line, read.encoding));
    return NoticeOf(day, decoded, era);
}

// Who is told; null once the reader is gone. Read and cleared under the lock, so that nothing is posted to a
// reader being destroyed.
struct TNoticeReader::TOwner {
    QMutex lock;
    TNoticeReader *reader = nullptr;
};

TNoticeReader::TNoticeReader(QObject *parent) : QObject(parent), owner_(std::make_shared<TOwner>())
{
    owner_->reader = this;
}

TNoticeReader::~TNoticeReader()
{
    const QMutexLocker lock(&owner_->lock);
    owner_->reader = nullptr;
}

void TNoticeReader::Read(QDate day, bool era)
{
    ReadPool()->start([owner = owner_, day, era] {
        std::optional<TNotice> notice = ReadNotice(day, era);
        const QMutexLocker lock(&owner->lock);
        if (TNoticeReader *reader = owner->reader)
            QMetaObject::invokeMethod(
                reader, [reader, notice = std::move(notice)] { emit reader->Finished(notice); }, Qt::QueuedConnection);
    });
}

} // namespace notify
