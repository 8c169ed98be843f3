// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Ics.h"

#include "PlanFiles.h"
#include "PlanSearch.h"
#include "PlanText.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace planexport {

namespace {

constexpr qsizetype MaxLineOctets = 75;

// The part of a UID that makes it this planner's: a day's UID is the same on every machine and in every
// export, so that a calendar that imports the file again updates the day's event instead of adding one.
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
    explicit TSameOrReplace(const QString &path) : save_(path), old_(path) {}

    bool Open(QString *error)
    {
        if (!OpenReplacement(save_, error))
            return false;
        // Only a plain file is compared: opening anything else (a FIFO) could wait for ever.
        same_ = QFileInfo(save_.fileName()).isFile() && old_.open(QIODevice::ReadOnly);
        return true;
    }

    void Write(QByteArrayView bytes)
    {
        if (same_) {
            buffer_.resize(bytes.size());
            same_ = old_.read(buffer_.data(), bytes.size()) == bytes.size() && QByteArrayView(buffer_) == bytes;
        }
        save_.write(bytes.data(), bytes.size());
    }

    TWriteResult Commit(QString *error)
    {
        char more = 0;
        const bool same = same_ && old_.read(&more, 1) == 0;
        // Windows replaces no file that is open, as the one compared with still was.
        old_.close();
        if (same) {
            save_.cancelWriting();
            save_.commit();
            return TWriteResult::Unchanged;
        }
        if (!save_.commit()) {
            *error = save_.errorString();
            return TWriteResult::CannotWrite;
        }
        return TWriteResult::Written;
    }

    // Nothing of what was written reaches the file.
    void Abandon()
    {
        old_.close();
        save_.cancelWriting();
        save_.commit();
    }

private:
    QSaveFile save_;
    QFile old_;
    bool same_ = false; // the old file held every byte written so far
    QByteArray buffer_;
};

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

QByteArray IcsEvent(QDate date, QStringView plan)
{
    const QStringView summary = SummaryOf(plan);
    if (summary.isEmpty() || !Expressible(date))
        return {};
    const QByteArray day = IcsDate(date);
    QByteArray event;
    event.reserve(200 + plan.size() * 4);
    event.append("BEGIN:VEVENT\r\n");
    event.append("UID:" + day + UidDomain + "\r\n");
    // Required, and meant as the time the event was written; the clock would make every export differ. The
    // day itself is as honest a stamp as any, and the same everywhere.
    event.append("DTSTAMP:" + day + "T000000Z\r\n");
    event.append("DTSTART;VALUE=DATE:" + day + "\r\n");
    event.append("DTEND;VALUE=DATE:" + IcsDate(date.addDays(1)) + "\r\n");
    event.append(ContentLine("SUMMARY:", summary));
    event.append(ContentLine("DESCRIPTION:", plan));
    // A day's plan notes what happens that day; it does not take the whole day from free/busy.
    event.append("TRANSP:TRANSPARENT\r\n");
    event.append("END:VEVENT\r\n");
    return event;
}

QByteArray IcsHead()
{
    // No version in PRODID: machines with different versions must still write the same bytes.
    return "BEGIN:VCALENDAR\r\n"
           "VERSION:2.0\r\n"
           "PRODID:-//dayplanner.github.io//day-planner//JA\r\n"
           "CALSCALE:GREGORIAN\r\n"
        + ContentLine("X-WR-CALNAME:", u"カレンダー");
}

QByteArray IcsTail()
{
    return "END:VCALENDAR\r\n";
}

QByteArray IcsCalendar(const QList<TDayPlan> &days)
{
    QByteArray calendar = IcsHead();
    for (const TDayPlan &day : days)
        calendar.append(IcsEvent(day.date, day.text));
    calendar.append(IcsTail());
    return calendar;
}

QStringList ReadPlans(const QString &folder, TDayRange range,
                      const std::function<void(QDate day, const QString &text)> &onPlan)
{
    // The names alone decide what is read; only the dates are kept, and each plan is read when its turn comes.
    QList<QDate> days;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System); it.hasNext();) {
        it.next();
        if (const std::optional<QDate> day = search::PlanDate(it.fileName()); day && range.Contains(*day))
            days.append(*day);
    }
    std::sort(days.begin(), days.end());
    QStringList unreadable;
    const QString prefix = folder + u'/';
    for (const QDate day : days) {
        const QString name = QString::fromLatin1(PlanFileName(day));
        const TPlanContent content = ReadPlanContent(prefix + name);
        if (content.result == TPlanContentResult::Unreadable)
            unreadable.append(name);
        else if (content.result == TPlanContentResult::Read)
            onPlan(day, PlanText(content.bytes));
    }
    return unreadable;
}

TExportResult ExportIcs(const QString &folder, const QString &path, TDayRange range)
{
    TExportResult result;
    TSameOrReplace file(path);
    if (!file.Open(&result.error))
        return result;
    file.Write(IcsHead());
    result.unreadable = ReadPlans(folder, range, [&](QDate day, const QString &text) {
        const QByteArray event = IcsEvent(day, text);
        if (event.isEmpty())
            return;
        file.Write(event);
        ++result.events;
    });
    if (!result.unreadable.isEmpty()) {
        file.Abandon();
        result.result = TWriteResult::UnreadablePlans;
        return result;
    }
    file.Write(IcsTail());
    result.result = file.Commit(&result.error);
    return result;
}

bool OpenReplacement(QSaveFile &file, QString *error)
{
    const QFileInfo existing(file.fileName());
    if (existing.exists() && !existing.permissions().testFlag(QFileDevice::WriteOwner)) {
        *error = QStringLiteral("読み取り専用のファイルです");
        return false;
    }
    if (existing.isDir()) {
        *error = QStringLiteral("フォルダーです");
        return false;
    }
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString FailureText(const TExportResult &result, const QString &path)
{
    switch (result.result) {
    case TWriteResult::Written:
    case TWriteResult::Unchanged:
        return {};
    case TWriteResult::CannotWrite:
        return QStringLiteral("%1 に書き出せません: %2").arg(path, result.error);
    case TWriteResult::UnreadablePlans:
        return QStringLiteral("読めない予定があるため書き出しませんでした: %1").arg(result.unreadable.join(u", "));
    }
    return {};
}

} // namespace planexport
