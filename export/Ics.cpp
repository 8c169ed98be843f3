// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Ics.h"

#include "PlanFiles.h"
#include "PlanListing.h"
#include "PlanText.h"
#include "Replacement.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace planexport {

namespace {

constexpr qsizetype MaxLineOctets = 75;

// The part of a UID that makes it this planner's. A day's UID (its date, its calendar's tag, this) is the same
// on every machine and in every export, so that a calendar that imports the file again updates the day's event
// instead of adding one.
constexpr char UidDomain[] = "@dayplanner.github.io";

// Four-digit years only: iCalendar's DATE has no other form.
bool Expressible(QDate day)
{
    return day.isValid() && day.year() >= 1 && day.addDays(1).year() <= 9999;
}

QByteArray IcsDate(QDate day)
{
    return day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

// Appends the UTF-8 of one code point.
void AppendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// Writes the file at path from what is handed to Write, comparing it with the file's bytes on the way: when
// they turn out the same to the end, the file is not touched at all (its time, its sync state). Neither the
// old nor the new content is ever held whole.
class TSameOrReplace {
public:
    explicit TSameOrReplace(const QString &path) : save_(path) {}

    bool Open(QString *error)
    {
        if (!save_.Open(error))
            return false;
        // The target is a regular file or none (see TReplacement): opening it never waits on a FIFO.
        old_.setFileName(save_.TargetPath());
        same_ = old_.open(QIODevice::ReadOnly);
        return true;
    }

    void Write(QByteArrayView bytes)
    {
        if (same_) {
            buffer_.resize(bytes.size());
            same_ = old_.read(buffer_.data(), bytes.size()) == bytes.size() && QByteArrayView(buffer_) == bytes;
        }
        save_.Write(bytes);
    }

    TWriteResult Commit(QString *error)
    {
        char more = 0;
        const bool same = same_ && old_.read(&more, 1) == 0;
        // Windows replaces no file that is open, as the one compared with still was.
        old_.close();
        if (same) {
            save_.Abandon();
            return TWriteResult::Unchanged;
        }
        return save_.Commit(error) ? TWriteResult::Written : TWriteResult::CannotWrite;
    }

    // Nothing of what was written reaches the file.
    void Abandon()
    {
        old_.close();
        save_.Abandon();
    }

private:
    TReplacement save_;
    QFile old_;
    bool same_ = false; // the old file held every byte written so far
    QByteArray buffer_;
};

// "20261213T102030Z" for a time after 1970, in seconds; QDateTime's formatting took a tenth of an export.
QByteArray Stamp(qint64 modified)
{
    constexpr qint64 Day = 86400;
    const QDate day = QDate(1970, 1, 1).addDays(modified / Day);
    const qint64 second = modified % Day;
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", day.year(), day.month(),
                                     day.day(), int(second / 3600), int(second / 60 % 60), int(second % 60));
    return QByteArray(text, length);
}

// SEQUENCE is an INTEGER, a signed 32-bit number: seconds counted from 2000 last until 2068.
qint64 Sequence(qint64 modified)
{
    constexpr qint64 Y2000 = 946684800;
    return std::clamp<qint64>(modified - Y2000, 0, std::numeric_limits<qint32>::max());
}

} // namespace

QByteArray ContentLine(QByteArrayView name, QStringView value, bool escape)
{
    QByteArray out;
    out.reserve(name.size() + value.size() * 3 + value.size() / 20 + 2);
    out.append(name);
    qsizetype lineOctets = name.size();
    QByteArray unit;
    // Each unit (an escape, or one character's UTF-8) goes whole onto a line: a fold never splits a character,
    // and never an escape, which some readers unfold wrongly.
    auto put = [&] {
        if (lineOctets + unit.size() > MaxLineOctets) {
            out.append("\r\n ");
            lineOctets = 1;
        }
        out.append(unit);
        lineOctets += unit.size();
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t c = value[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(value[i].unicode(), value[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        unit.clear();
        if (escape && (c == u'\\' || c == u';' || c == u',')) {
            unit.append('\\');
            unit.append(char(c));
        } else if (escape && c == u'\n') {
            unit.append("\\n");
        } else if ((c < 0x20 && c != u'\t') || c == 0x7F) {
            continue; // TEXT may hold no other control character; a plan's NUL or bell shows nothing anyway
        } else {
            AppendUtf8(unit, c);
        }
        put();
    }
    out.append("\r\n");
    return out;
}

QStringView SummaryOf(QStringView plan)
{
    for (const QStringView line : plan.split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

QByteArray IcsEvent(const TDayPlan &plan, const TCalendar &calendar)
{
    const QStringView summary = SummaryOf(plan.text);
    if (summary.isEmpty() || !Expressible(plan.date))
        return {};
    const QByteArray day = IcsDate(plan.date);
    QByteArray event;
    event.reserve(300 + plan.text.size() * 4);
    event.append("BEGIN:VEVENT\r\n");
    event.append("UID:" + day + calendar.uids + "\r\n");
    // Required, and meant as the time the event was last changed: the plan file's, which travels with it.
    // A file whose time is unknown gets its day, as honest a stamp as any and the same everywhere.
    if (plan.modified > 0) {
        const QByteArray stamp = Stamp(plan.modified);
        event.append("DTSTAMP:" + stamp + "\r\n");
        event.append("LAST-MODIFIED:" + stamp + "\r\n");
        event.append("SEQUENCE:" + QByteArray::number(Sequence(plan.modified)) + "\r\n");
    } else {
        event.append("DTSTAMP:" + day + "T000000Z\r\n");
    }
    event.append("DTSTART;VALUE=DATE:" + day + "\r\n");
    event.append("DTEND;VALUE=DATE:" + IcsDate(plan.date.addDays(1)) + "\r\n");
    event.append(ContentLine("SUMMARY:", summary));
    event.append(ContentLine("DESCRIPTION:", plan.text));
    // A day's plan notes what happens that day; it does not take the whole day from free/busy.
    event.append("TRANSP:TRANSPARENT\r\n");
    event.append("END:VEVENT\r\n");
    return event;
}

QString DefaultCalendarName(const QString &folder)
{
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    return name.isEmpty() ? QStringLiteral("カレンダー") : name;
}

TCalendar Calendar(const QString &name, const QString &folder)
{
    TCalendar calendar;
    calendar.name = (name.trimmed().isEmpty() ? DefaultCalendarName(folder) : name.trimmed())
                        .normalized(QString::NormalizationForm_C);
    // The name's bytes would make UIDs of any length and character; 64 bits of its hash keep two calendars
    // apart as well, in a few ASCII characters every reader takes.
    const QByteArray hash = QCryptographicHash::hash(calendar.name.toUtf8(), QCryptographicHash::Sha256);
    calendar.uids = '-' + hash.left(8).toHex() + UidDomain;
    return calendar;
}

QByteArray IcsHead(const TCalendar &calendar)
{
    // No version in PRODID: machines with different versions must still write the same bytes.
    return "BEGIN:VCALENDAR\r\n"
           "VERSION:2.0\r\n"
           "PRODID:-//dayplanner.github.io//day-planner//JA\r\n"
           "CALSCALE:GREGORIAN\r\n"
        + ContentLine("X-WR-CALNAME:", calendar.name);
}

QByteArray IcsTail()
{
    return "END:VCALENDAR\r\n";
}

QByteArray IcsCalendar(const TCalendar &calendar, const QList<TDayPlan> &days)
{
    QByteArray bytes = IcsHead(calendar);
    for (const TDayPlan &day : days)
        bytes.append(IcsEvent(day, calendar));
    bytes.append(IcsTail());
    return bytes;
}

TPlansRead ReadPlans(const QString &folder, TDayRange range, const std::function<void(const TDayPlan &plan)> &onPlan,
                     const std::atomic_bool *cancelled)
{
    TPlansRead read;
    // The names alone decide what is read; only the dates are kept, and each plan is read when its turn comes.
    search::TPlanListing listing = search::ListPlanDays(folder);
    if (!listing.Listed()) {
        read.folderError = listing.error;
        return read;
    }
    QList<QDate> &days = listing.days;
    days.removeIf([range](QDate day) { return !range.Contains(day); });
    std::sort(days.begin(), days.end());
    const QString prefix = folder + u'/';
    for (const QDate day : std::as_const(days)) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) {
            read.cancelled = true;
            return read;
        }
        const QString name = QString::fromLatin1(PlanFileName(day));
        const TPlanContent content = ReadPlanContent(prefix + name);
        if (content.result == TPlanContentResult::Unreadable)
            read.unreadable.append(name);
        else if (content.result == TPlanContentResult::Read)
            onPlan({day, PlanText(content.bytes), content.modified});
    }
    return read;
}

TExportResult ReadFailure(const TPlansRead &read, const QString &folder)
{
    TExportResult result;
    result.folder = folder;
    result.unreadable = read.unreadable;
    if (read.cancelled)
        result.result = TWriteResult::Cancelled;
    else if (!read.folderError.isEmpty()) {
        result.result = TWriteResult::UnreadableFolder;
        result.error = read.folderError;
    } else if (!read.unreadable.isEmpty())
        result.result = TWriteResult::UnreadablePlans;
    else
        result.result = TWriteResult::Written;
    return result;
}

TExportResult ExportIcs(const QString &folder, const QString &path, TDayRange range, const QString &calendarName,
                        const std::atomic_bool *cancelled)
{
    TExportResult result;
    result.folder = folder;
    // A run stopped before it began (the window ended with it waiting) leaves not even a file beside.
    if (cancelled && cancelled->load()) {
        result.result = TWriteResult::Cancelled;
        return result;
    }
    TSameOrReplace file(path);
    if (!file.Open(&result.error))
        return result;
    const TCalendar calendar = Calendar(calendarName, folder);
    file.Write(IcsHead(calendar));
    int events = 0;
    const TPlansRead read = ReadPlans(
        folder, range,
        [&](const TDayPlan &plan) {
            const QByteArray event = IcsEvent(plan, calendar);
            if (event.isEmpty())
                return;
            file.Write(event);
            ++events;
        },
        cancelled);
    if (!read.Complete()) {
        file.Abandon();
        return ReadFailure(read, folder);
    }
    file.Write(IcsTail());
    // The last moment to stop: the file is replaced in one step from here.
    if (cancelled && cancelled->load()) {
        file.Abandon();
        result.result = TWriteResult::Cancelled;
        return result;
    }
    result.result = file.Commit(&result.error);
    result.events = events;
    return result;
}

QString FailureText(const TExportResult &result, const QString &path)
{
    switch (result.result) {
    case TWriteResult::Written:
    case TWriteResult::Unchanged:
    case TWriteResult::Cancelled:
        return {};
    case TWriteResult::CannotWrite:
        return QStringLiteral("%1 に書き出せません: %2").arg(path, result.error);
    case TWriteResult::UnreadablePlans:
        return QStringLiteral("読めない予定があるため書き出しませんでした: %1").arg(result.unreadable.join(u", "));
    case TWriteResult::UnreadableFolder:
        return QStringLiteral("予定のフォルダー %1 を読めないため書き出しませんでした: %2")
            .arg(result.folder.isEmpty() ? QStringLiteral("(カレントディレクトリ)")
                                         : QDir::toNativeSeparators(result.folder),
                 result.error);
    }
    return {};
}

} // namespace planexport
