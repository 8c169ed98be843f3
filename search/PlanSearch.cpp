// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanSearch.h"

#include "Era.h"
#include "Holidays.h"
#include "PlanFiles.h"
#include "PlanText.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace search {

namespace {

// A line longer than this is shown cut around its first match: a row shows one line of text, and the
// offsets of the marks are worked out character by character.
constexpr qsizetype ShownLine = 300;
constexpr qsizetype ShownBefore = 40;

// For each i in 0..line.size(), the length of Fold(line.left(i)): how far into the folded line the line's
// character i is. Folding may join characters (ｶﾞ is ガ) or split one (㍻ is 平成), so the folded text
// has its own offsets.
QList<qsizetype> FoldedOffsets(QStringView line)
{
    QList<qsizetype> offsets(line.size() + 1);
    for (qsizetype i = 0; i <= line.size(); ++i)
        offsets[i] = Fold(line.first(i)).size();
    return offsets;
}

// The stretches of line whose folded text holds the words.
QList<TMark> MarksIn(QStringView line, const QStringList &words)
{
    const QString folded = Fold(line);
    // Which folded characters are part of a word; overlapping and adjacent words make one stretch.
    QList<bool> hit(folded.size(), false);
    bool any = false;
    for (const QString &word : words) {
        for (qsizetype at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + 1)) {
            std::fill(hit.begin() + at, hit.begin() + at + word.size(), true);
            any = true;
        }
    }
    if (!any)
        return {};
    const QList<qsizetype> offsets = FoldedOffsets(line);
    QList<TMark> marks;
    qsizetype i = 0;
    while (i < line.size()) {
        // A character of the line is marked when any of the folded characters it became is; one that folding
        // joined to the character before it (the ﾞ of ｸﾞ) goes with that one.
        qsizetype low = offsets[i], high = offsets[i + 1];
        if (high <= low) {
            low = std::max<qsizetype>(0, high - 1);
            high = low + 1;
        }
        low = std::min(low, folded.size());
        high = std::min(high, folded.size());
        const bool marked = std::any_of(hit.begin() + low, hit.begin() + high, [](bool b) { return b; });
        if (!marked) {
            ++i;
            continue;
        }
        if (!marks.isEmpty() && marks.last().start + marks.last().length == i)
            ++marks.last().length;
        else
            marks.append({i, 1});
        ++i;
    }
    return marks;
}

// A long line cut to ShownLine characters from a little before where its first word is.
QString ShownPart(const QString &line, const QStringList &words)
{
    if (line.size() <= ShownLine)
        return line;
    // The first character whose folded prefix reaches the word: Fold(line.left(i)) grows with i.
    qsizetype first = line.size();
    for (const QString &word : words) {
        const qsizetype at = Fold(line).indexOf(word);
        if (at < 0)
            continue;
        qsizetype low = 0, high = line.size();
        while (low < high) {
            const qsizetype middle = (low + high) / 2;
            if (Fold(QStringView(line).first(middle + 1)).size() > at)
                high = middle;
            else
                low = middle + 1;
        }
        first = std::min(first, low);
    }
    qsizetype start = std::max<qsizetype>(0, std::min(first, line.size()) - ShownBefore);
    if (start > 0 && line.at(start).isLowSurrogate())
        --start;
    QString shown = line.mid(start, ShownLine);
    if (shown.back().isHighSurrogate()) // never half an emoji at either end
        shown.chop(1);
    return shown;
}

// The thousands of small buffers a search reads and decodes are freed, but glibc keeps the freed memory of a
// worker thread's arena for later use; the planner runs for days with one search now and then, so the
// memory goes back to the system after each.
void ReturnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

// Qt folds each character to one (Unicode's simple case folding); full folding, as Python's casefold() and
// ICU do it, makes a few into several: ß into ss, ǰ into j and a combining caron, ᾀ into ἀι. After NFKC and
// Qt's folding only these ranges can still hold such a character.
static bool MayFoldFurther(char16_t c)
{
    return c == 0xDF || c == 0x130 || c == 0x1F0 || c == 0x390 || c == 0x3B0 || (c >= 0x1E96 && c <= 0x1E9A)
        || (c >= 0x1F50 && c <= 0x1FFF);
}

QString Fold(QStringView text)
{
    QString folded = text.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
    if (std::none_of(folded.cbegin(), folded.cend(), [](QChar c) { return MayFoldFurther(c.unicode()); }))
        return folded;
    QString full;
    full.reserve(folded.size() + 8);
    for (const QChar c : folded) {
        if (!MayFoldFurther(c.unicode())) {
            full.append(c);
            continue;
        }
        // Qt's upper case is the full one (ß is SS), and its folding then gives the full folding's letters;
        // İ has no upper case of its own, and its full folding is its lower case, i and a combining dot.
        const QString upper = QString(c).toUpper();
        full.append(c.unicode() == 0x130 ? QString(c).toLower() : upper.size() > 1 ? upper.toCaseFolded() : QString(c));
    }
    return full;
}

QStringList QueryWords(const QString &query)
{
    // Folded first: NFKC makes the full-width space (U+3000) a plain one. Any other space, a tab or a line
    // break that came with pasted text separates words too.
    QStringList words;
    QString word;
    for (const QChar c : Fold(query)) {
        if (!c.isSpace()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

std::optional<QDate> PlanDate(const QString &fileName)
{
    if (!fileName.endsWith(u".txt") || fileName.size() < 4 + 5)
        return std::nullopt;
    const QStringView stem = QStringView(fileName).chopped(4);
    for (const QChar c : stem) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const QDate date(stem.chopped(4).toInt(), stem.right(4).left(2).toInt(), stem.right(2).toInt());
    // Only the one name PlanFileName gives: no leading zeros in the year, no other spelling of the day.
    if (!date.isValid() || PlanFileName(date) != fileName.toLatin1())
        return std::nullopt;
    return date;
}

QString DayLabel(QDate date, bool era)
{
    static const char16_t *const weekdays[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
    QString label = QStringLiteral("%1/%2/%3(%4)")
                        .arg(date.year())
                        .arg(date.month(), 2, 10, QLatin1Char('0'))
                        .arg(date.day(), 2, 10, QLatin1Char('0'))
                        .arg(QString::fromUtf16(weekdays[date.dayOfWeek() - 1]));
    const QString eraYear = era ? holidays::EraYearText(date) : QString();
    if (!eraYear.isEmpty())
        label += u' ' + eraYear;
    const QString holiday = holidays::HolidayName(date);
    if (!holiday.isEmpty())
        label += u' ' + holiday;
    return label;
}

std::optional<TFoundDay> MatchPlan(QDate date, const QString &text, const QStringList &words)
{
    if (words.isEmpty())
        return std::nullopt;
    const QString folded = Fold(text);
    for (const QString &word : words) {
        if (!folded.contains(word))
            return std::nullopt;
    }
    // The line holding the most of the words, the first of those. A word never holds a line break, so each
    // match lies in one line.
    QString best;
    qsizetype bestCount = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QString foldedLine = Fold(line);
        const qsizetype count =
            std::count_if(words.begin(), words.end(), [&](const QString &word) { return foldedLine.contains(word); });
        if (count > bestCount) {
            best = line.toString();
            bestCount = count;
            if (count == words.size())
                break;
        }
    }
    TFoundDay day{date, ShownPart(best, words), {}};
    day.marks = MarksIn(day.line, words);
    return day;
}

TSearchResult SearchFolder(const QString &folder, const QString &query, const std::atomic_bool &cancelled,
                           QThreadPool *pool)
{
    TSearchResult result;
    const QStringList words = QueryWords(query);
    if (words.isEmpty())
        return result;
    // The names alone decide what is looked at: nothing is examined that is not named like a plan, and the
    // names of conflict copies, sync tools' temporary files and our own unfinished saves are not. Only the
    // dates are kept (a hundred years of paths would take megabytes); each path is made again when read.
    QList<QDate> plans;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
         it.hasNext();) {
        it.next();
        if (const std::optional<QDate> date = PlanDate(it.fileName()))
            plans.append(*date);
    }
    std::sort(plans.begin(), plans.end());

    // Reading a plan costs mostly system calls, which a second core shares: idle threads of the pool help,
    // each taking the next file until none is left. A helper is only started when a thread is free at once
    // (tryStart): a search never waits for a place in the pool, which other searches may hold.
    const QString prefix = folder + u'/';
    std::atomic<qsizetype> next = 0;
    std::atomic_int unreadable = 0;
    QMutex found;
    auto work = [&] {
        QList<TFoundDay> days;
        for (qsizetype i = next++; i < plans.size() && !cancelled.load(std::memory_order_relaxed); i = next++) {
            const TPlanContent content = ReadPlanContent(prefix + QString::fromLatin1(PlanFileName(plans[i])));
            if (content.result == TPlanContentResult::Unreadable)
                ++unreadable;
            if (content.result != TPlanContentResult::Read)
                continue;
            if (std::optional<TFoundDay> day = MatchPlan(plans[i], PlanText(content.bytes), words))
                days.append(std::move(*day));
        }
        const QMutexLocker lock(&found);
        result.days.append(std::move(days));
    };
    QSemaphore helpersDone;
    int helpers = 0;
    for (int i = 1; i < QThread::idealThreadCount() && plans.size() > 1; ++i) {
        if (!pool->tryStart([&] {
                work();
                helpersDone.release();
            }))
            break;
        ++helpers;
    }
    work();
    helpersDone.acquire(helpers);
    if (cancelled.load()) {
        result.days.clear();
        result.cancelled = true;
        return result;
    }
    std::sort(result.days.begin(), result.days.end(),
              [](const TFoundDay &a, const TFoundDay &b) { return a.date < b.date; });
    result.unreadable = unreadable;
    return result;
}

struct TPlanSearch::TRun {
    std::atomic_bool cancelled = false;
    QFuture<void> future;
};

TPlanSearch::TPlanSearch(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TSearchResult>();
}

TPlanSearch::~TPlanSearch()
{
    // A search still running would hand its result to this object: every one is stopped and waited for.
    for (const std::shared_ptr<TRun> &run : runs_) {
        run->cancelled = true;
        run->future.waitForFinished();
    }
}

void TPlanSearch::Start(const QString &folder, const QString &query)
{
    Cancel();
    runs_.removeIf([](const std::shared_ptr<TRun> &run) { return run->future.isFinished(); });
    auto run = std::make_shared<TRun>();
    run_ = run;
    runs_.append(run);
    run->future = QtConcurrent::run([this, run, folder, query] {
        TSearchResult result = SearchFolder(folder, query, run->cancelled);
        ReturnFreedMemory();
        if (result.cancelled)
            return;
        // Queued to this object's thread; a run cancelled meanwhile is no longer run_ there.
        QMetaObject::invokeMethod(
            this,
            [this, run, result = std::move(result), query] {
                if (run != run_)
                    return;
                run_.reset();
                emit Finished(result, query);
            },
            Qt::QueuedConnection);
    });
}

// The running search stops at its next file; it is not waited for.
void TPlanSearch::Cancel()
{
    if (!run_)
        return;
    run_->cancelled = true;
    run_.reset();
}

bool TPlanSearch::IsRunning() const
{
    return run_ != nullptr;
}

} // namespace search
