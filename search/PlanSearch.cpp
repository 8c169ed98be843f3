// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanSearch.h"

#include "Cp932.h"
#include "Era.h"
#include "Holidays.h"
#include "LiteralFilter.h"
#include "PlanFiles.h"
#include "PlanText.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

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
    if (!date.isValid() || fileName != QLatin1StringView(PlanFileName(date)))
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

namespace {

// A plan is read and folded a piece at a time, never as one text: a plan of one line tens of megabytes long
// is searched in time and memory proportional to it, and a search is stopped within a piece.
constexpr qsizetype PieceBytes = qsizetype(1) << 16;
constexpr qsizetype PieceChars = qsizetype(1) << 16;
// A plan up to this size is looked at whole for the words' literals, before anything else.
constexpr qsizetype JudgedWhole = qsizetype(1) << 20;

// Whether folding (the look-alikes, NFKC, case) of a text may be split right before this character: it
// starts anew, never joins what comes before it, and folds to characters that join nothing before them
// either. ASCII, kana and the common kanji are most of a plan, so such a place is never far.
bool FoldsAlone(char16_t c)
{
    return c < 0x80 || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x4E00 && c <= 0x9FFF)
        || (c >= 0xFF01 && c <= 0xFF5E);
}

// Finds the words in the lines of one plan, given as pieces of decoded text. Keeps the line that holds the
// most words (the first of those) as the row shows it, and nothing else of the text.
class TMatcher {
public:
    explicit TMatcher(const QStringList &words) : words_(words), inPlan_(std::size_t(words.size()), false)
    {
        for (const QString &word : words)
            longest_ = std::max(longest_, word.size());
    }

    void BeginLine()
    {
        raw_.clear();
        before_.clear();
        tail_.clear();
        window_.clear();
        passed_ = nullptr;
        capture_ = 0;
        inLine_.assign(std::size_t(words_.size()), false);
        countInLine_ = 0;
    }

    // The next characters of the line (never half of a surrogate pair).
    void Feed(QStringView text)
    {
        raw_.append(text);
        if (raw_.size() < PieceChars)
            return;
        qsizetype cut = raw_.size() - 1;
        while (cut > 0 && !FoldsAlone(raw_.at(cut).unicode()))
            --cut;
        if (cut == 0) {
            // No such place for a long stretch: no planner writes such text; it is folded in parts anyway.
            if (raw_.size() < 16 * PieceChars)
                return;
            cut = raw_.size() - (raw_.back().isHighSurrogate() ? 1 : 0);
        }
        Segment(QStringView(raw_).first(cut));
        raw_.remove(0, cut);
    }

    void EndLine()
    {
        Segment(raw_);
        raw_.clear();
        if (countInLine_ > bestCount_) {
            bestCount_ = countInLine_;
            best_ = ShownPart(window_, words_);
        }
    }

    // The words the line does not hold so far, as TLiteralFilter counts them.
    TLiteralFilter::TWords Lacking() const
    {
        TLiteralFilter::TWords lacking = 0;
        for (std::size_t k = 0; k < std::min<std::size_t>(inLine_.size(), 64); ++k)
            lacking |= inLine_[k] ? 0 : TLiteralFilter::TWords(1) << k;
        return lacking;
    }

    // The characters fed so far folded and searched now: where they end, folding may be split.
    void Flush()
    {
        if (!raw_.isEmpty())
            Segment(raw_);
        raw_.clear();
    }
    // The line's row is being cut from the text after its first word, which must not be passed over.
    bool Capturing() const { return capture_ > 0; }

    // A stretch of the line passed over, after Flush: it holds no word the line lacks, nor any part of one.
    // text gives its characters, decoded only when a word follows it before any other word in the line, as
    // the row then shows what comes before the word.
    void Pass(std::function<QString()> text)
    {
        tail_.clear();
        if (countInLine_ == 0)
            passed_ = std::move(text);
    }

    bool InPlan() const
    {
        return std::all_of(inPlan_.begin(), inPlan_.end(), [](bool b) { return b; });
    }
    // Nothing more can change the result: a line holds every word.
    bool Done() const { return !words_.isEmpty() && bestCount_ == words_.size(); }

    std::optional<TFoundDay> Result(QDate date) const
    {
        if (words_.isEmpty() || !InPlan())
            return std::nullopt;
        TFoundDay day{date, best_, {}};
        day.marks = MarksIn(day.line, words_);
        return day;
    }

private:
    // A stretch of the line that folds alone: folded, and searched together with the end of the folded line
    // before it, where a word may have begun.
    void Segment(QStringView original)
    {
        if (capture_ > 0) {
            const QStringView more = original.first(std::min(capture_, original.size()));
            window_.append(more);
            capture_ -= more.size();
        }
        if (original.isEmpty() && !tail_.isEmpty())
            return;
        const QString searched = tail_ + Fold(original);
        const bool none = countInLine_ == 0;
        for (std::size_t k = 0; k < inLine_.size(); ++k) {
            if (inLine_[k] || !searched.contains(words_[qsizetype(k)]))
                continue;
            inLine_[k] = true;
            inPlan_[k] = true;
            ++countInLine_;
        }
        // The line's first word lies in this stretch or began in the one before: the row is cut around it,
        // from these two and what follows.
        if (none && countInLine_ > 0) {
            window_ = (passed_ ? passed_() : before_) + original.toString();
            capture_ = ShownLine;
        }
        tail_ = searched.right(longest_ - 1);
        if (countInLine_ == 0 && !original.isEmpty()) {
            before_ = original.toString();
            passed_ = nullptr;
        }
    }

    const QStringList &words_;
    qsizetype longest_ = 1;
    std::vector<bool> inPlan_;
    std::vector<bool> inLine_;
    qsizetype countInLine_ = 0;
    QString raw_;                     // the line's characters not yet folded
    QString before_;                  // the stretch folded before, while the line has no word yet
    std::function<QString()> passed_; // or the one passed over after it
    QString tail_;                    // the end of the line folded so far, shorter than the longest word
    QString window_;                  // the line around its first word
    qsizetype capture_ = 0;
    qsizetype bestCount_ = 0;
    QString best_;
};

// Where a piece of a plan's line may end: at the end of a character, whatever follows; where it can, right
// before an ASCII character other than a CR, so that the pieces fold apart (FoldsAlone).
qsizetype PieceEnd(QByteArrayView line, TPlanEncoding encoding)
{
    const auto byte = [&line](qsizetype i) { return std::uint8_t(line[i]); };
    qsizetype end = PieceBytes;
    // A byte below 0x40 is a character of its own in CP932, neither the first nor the second byte of a pair;
    // in UTF-8, any byte below 0x80 is.
    const std::uint8_t alone = encoding == TPlanEncoding::Utf8 ? 0x80 : 0x40;
    for (qsizetype i = end - 1; i >= end - 4096; --i) {
        if (byte(i) < alone && byte(i) != '\r')
            return i;
    }
    if (encoding == TPlanEncoding::Utf8) {
        while (end > PieceBytes - 4 && (byte(end) & 0xC0) == 0x80)
            --end;
        return end;
    }
    // None near: the characters are counted from the line's start, as the decoder reads them.
    const auto isLead = [](std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    const auto isTrail = [](std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; };
    qsizetype i = 0;
    for (;;) {
        const qsizetype step = isLead(byte(i)) && i + 1 < line.size() && isTrail(byte(i + 1)) ? 2 : 1;
        if (i + step > end)
            return i;
        i += step;
    }
}

// A piece of a line as text, by the reading rules of PlanText: CRs dropped, a UTF-8 byte order mark at the
// start of the plan dropped.
QString PieceText(QByteArrayView piece, TPlanEncoding encoding, bool planStart)
{
    QByteArray withoutCr;
    if (std::memchr(piece.data(), '\r', std::size_t(piece.size()))) {
        withoutCr.reserve(piece.size());
        for (const char c : piece) {
            if (c != '\r')
                withoutCr.append(c);
        }
        piece = withoutCr;
    }
    if (encoding == TPlanEncoding::Cp932)
        return cp932::Decode(piece);
    if (planStart && piece.startsWith("\xEF\xBB\xBF"))
        piece = piece.sliced(3);
    return QString::fromUtf8(piece);
}

// Whether folding may be split right before rest, the part of a line after a piece: at the line's end, or
// before a character that folds alone.
bool FoldsApartBefore(QByteArrayView rest, TPlanEncoding encoding)
{
    if (rest.isEmpty())
        return true;
    const auto b = std::uint8_t(rest[0]);
    if (b < 0x80)
        return b != '\r'; // a CR is dropped, and what follows it read on
    const qsizetype length = encoding == TPlanEncoding::Cp932 ? 2 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    const QString first = PieceText(rest.first(std::min(length, rest.size())), encoding, false);
    return !first.isEmpty() && !first.front().isSurrogate() && FoldsAlone(first.front().unicode());
}

// Feeds the matcher one line, a piece at a time. With literals, a piece is passed over, neither decoded nor
// folded, when no word the line lacks may be in it, nor in it and a piece beside it together (a word spans
// two pieces at most), and folding may be split at both its ends: nothing in it can change the result.
// Returns false once cancelled.
bool SearchLine(TMatcher &matcher, QByteArrayView line, TPlanEncoding encoding, const TLiteralFilter *literals,
                bool planStart, const std::atomic_bool &cancelled)
{
    const auto take = [encoding](QByteArrayView &rest) {
        const QByteArrayView piece = rest.first(rest.size() <= PieceBytes ? rest.size() : PieceEnd(rest, encoding));
        rest = rest.sliced(piece.size());
        return piece;
    };
    const auto held = [&](QByteArrayView piece) {
        return literals && !piece.isEmpty() ? literals->Held(piece, encoding) : TLiteralFilter::THeld{};
    };
    QByteArrayView rest = line;
    QByteArrayView piece = take(rest);
    TLiteralFilter::THeld before{};
    TLiteralFilter::THeld here = held(piece);
    bool startApart = true;
    do {
        const QByteArrayView following = take(rest);
        const TLiteralFilter::THeld after = held(following);
        const bool endApart = FoldsApartBefore(following, encoding);
        bool pass = literals && startApart && endApart
            && ((literals->MayHold(encoding, before, here) | literals->MayHold(encoding, here, after))
                & matcher.Lacking())
                == 0;
        if (pass) {
            // What came before may hold a word, whose row then takes the text after it.
            matcher.Flush();
            pass = !matcher.Capturing();
        }
        if (pass)
            matcher.Pass([piece, encoding, planStart] { return PieceText(piece, encoding, planStart); });
        else
            matcher.Feed(PieceText(piece, encoding, planStart));
        planStart = false;
        if (cancelled.load(std::memory_order_relaxed))
            return false;
        before = here;
        here = after;
        piece = following;
        startApart = endApart;
    } while (!piece.isEmpty());
    return true;
}

// The day's match in a plan file's bytes, as MatchPlan finds it in PlanText of them; nullopt also when
// cancelled meanwhile.
std::optional<TFoundDay> MatchPlanContent(QDate date, QByteArrayView content, const QStringList &words,
                                          const TLiteralFilter &literals, const std::atomic_bool &cancelled)
{
    if (words.isEmpty())
        return std::nullopt;
    const qsizetype sub = content.indexOf('\x1A');
    if (sub >= 0)
        content = content.first(sub);
    const TPlanEncoding encoding = PlanEncoding(content);
    // Most plans lack a word, and that shows in their bytes: they are never decoded. A large one is judged a
    // piece at a time instead, where a cancel is seen.
    const bool judged = literals.Active() && TLiteralFilter::CanJudge(content);
    if (judged && content.size() <= JudgedWhole && !literals.MayHoldAll(content, encoding))
        return std::nullopt;
    const bool nul = !content.isEmpty() && std::memchr(content.data(), '\0', std::size_t(content.size()));
    TMatcher matcher(words);
    bool planStart = true;
    for (qsizetype at = 0; at <= content.size() && !matcher.Done();) {
        const void *lf = std::memchr(content.data() + at, '\n', std::size_t(content.size() - at));
        const qsizetype end = lf ? static_cast<const char *>(lf) - content.data() : content.size();
        QByteArrayView line = content.sliced(at, end - at);
        if (nul) {
            if (const void *zero = std::memchr(line.data(), '\0', std::size_t(line.size())))
                line = line.first(static_cast<const char *>(zero) - line.data());
        }
        matcher.BeginLine();
        if (!SearchLine(matcher, line, encoding, judged ? &literals : nullptr, planStart, cancelled))
            return std::nullopt;
        matcher.EndLine();
        planStart = false;
        if (!lf)
            break;
        at = end + 1;
    }
    return matcher.Result(date);
}

} // namespace

std::optional<TFoundDay> MatchPlan(QDate date, const QString &text, const QStringList &words)
{
    TMatcher matcher(words);
    for (const QStringView line : QStringView(text).split(u'\n')) {
        matcher.BeginLine();
        matcher.Feed(line);
        matcher.EndLine();
        if (matcher.Done())
            break;
    }
    return matcher.Result(date);
}

TSearchResult SearchFolder(const QString &folder, const QString &query, const std::atomic_bool &cancelled,
                           QThreadPool *pool)
{
    TSearchResult result;
    const QStringList words = QueryWords(query);
    if (words.isEmpty())
        return result;
    const TLiteralFilter literals(words);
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
    const TPlanFolderReader reader(folder);
    std::atomic<qsizetype> next = 0;
    std::atomic_int unreadable = 0;
    std::atomic_int read = 0;
    QMutex found;
    auto work = [&] {
        QList<TFoundDay> days;
        for (qsizetype i = next++; i < plans.size() && !cancelled.load(std::memory_order_relaxed); i = next++) {
            const TPlanContent content = reader.Read(PlanFileName(plans[i]));
            ++read;
            if (content.result == TPlanContentResult::Unreadable)
                ++unreadable;
            if (content.result != TPlanContentResult::Read)
                continue;
            if (std::optional<TFoundDay> day = MatchPlanContent(plans[i], content.bytes, words, literals, cancelled))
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
    result.read = read;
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
    // Who is told the result; null once it is gone. Read and cleared under the lock, so that a result is
    // never posted to an object being destroyed.
    QMutex lock;
    TPlanSearch *owner = nullptr;
};

namespace {

// The searches' threads. Not Qt's global pool: the application waits for that one as it ends, and a search
// waiting on a hung share would hold the quit for as long as the share hangs (for ever on a hard NFS
// mount). Never destroyed, for the same reason; the process's end takes a thread that still waits.
QThreadPool *SearchPool()
{
    static QThreadPool *const pool = new QThreadPool;
    return pool;
}

} // namespace

TPlanSearch::TPlanSearch(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TSearchResult>();
}

TPlanSearch::~TPlanSearch()
{
    // A search still running is abandoned, as the folder's hung check is: told to stop, and never waited for,
    // since its file may be on a share that does not answer. It tells nobody afterwards.
    for (const std::shared_ptr<TRun> &run : runs_) {
        run->cancelled = true;
        const QMutexLocker lock(&run->lock);
        run->owner = nullptr;
    }
}

void TPlanSearch::Start(const QString &folder, const QString &query)
{
    Cancel();
    runs_.removeIf([](const std::shared_ptr<TRun> &run) { return run->future.isFinished(); });
    auto run = std::make_shared<TRun>();
    run->owner = this;
    run_ = run;
    runs_.append(run);
    emit Started(query);
    // The count outlives this object as a run may: a run on a hung share is abandoned, not waited for.
    run->future = QtConcurrent::run(SearchPool(), [run, folder, query, filesRead = filesRead_] {
        TSearchResult result = SearchFolder(folder, query, run->cancelled, SearchPool());
        *filesRead += result.read;
        ReturnFreedMemory();
        if (result.cancelled)
            return;
        const QMutexLocker lock(&run->lock);
        TPlanSearch *owner = run->owner;
        if (!owner)
            return;
        // Queued to the owner's thread (and dropped with the owner); a run cancelled meanwhile is no longer
        // run_ there.
        QMetaObject::invokeMethod(
            owner,
            [owner, run, result = std::move(result), query] {
                if (run != owner->run_)
                    return;
                owner->run_.reset();
                emit owner->Finished(result, query);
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
