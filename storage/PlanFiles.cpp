// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanFiles.h"

#include "Cp932.h"
#include "PlanFileSystem.h"
#include "PlanText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cstring>
#include <optional>

// Header-only: the hash is inlined into the read loop, and nothing is linked that Windows would lack.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

constexpr qint64 BlockSize = 64 * 1024;

// The file name a plan name stands for, or nullopt when it is not a bare name in the current directory.
// The name is decoded before it is searched: in CP932 the byte 0x5C is also the second byte of many kanji
// (表 is 95 5C), so a byte-wise search for "\" would refuse good names.
std::optional<QString> BareName(QByteArrayView name)
{
    std::optional<QString> text = cp932::DecodeStrict(name);
    if (!text || text->isEmpty() || *text == u"." || *text == u"..")
        return std::nullopt;
    for (const QChar c : *text) {
        if (c == u'/' || c == u'\\' || c == u'\0')
            return std::nullopt;
#ifdef Q_OS_WIN
        if (c == u':') // a drive ("C:x.txt") or an alternate data stream
            return std::nullopt;
#endif
    }
    return text;
}

// Applies the reading rules to the bytes of one file, block by block.
class TLineReader {
public:
    explicit TLineReader(const std::function<void(QByteArrayView)> &onLine) : onLine_(onLine) {}

    // Returns false once a SUB byte has ended the content.
    bool Feed(QByteArrayView block)
    {
        bool more = true;
        if (const void *sub = std::memchr(block.data(), 0x1A, std::size_t(block.size()))) {
            block = block.first(static_cast<const char *>(sub) - block.data());
            more = false;
        }
        while (!block.isEmpty()) {
            const void *lf = std::memchr(block.data(), '\n', std::size_t(block.size()));
            const qsizetype end = lf ? static_cast<const char *>(lf) - block.data() : block.size();
            const QByteArrayView segment = block.first(end);
            // The common case: a whole line inside one block, handed over without a copy. The CR of its
            // CR LF break is simply left out; any other CR, or a NUL, takes the byte-wise path.
            QByteArrayView text = segment;
            while (!text.isEmpty() && text.back() == '\r')
                text.chop(1);
            if (lf && line_.isEmpty() && !cut_ && IsPlain(text)) {
                any_ = true;
                onLine_(text);
            } else {
                Append(segment);
                if (lf) {
                    any_ = true;
                    EndLine();
                }
            }
            block = block.sliced(lf ? end + 1 : end);
        }
        return more;
    }

    TLoadResult Finish()
    {
        if (!any_)
            return TLoadResult::Empty;
        if (!line_.isEmpty())
            onLine_(line_);
        return TLoadResult::Loaded;
    }

private:
    static bool IsPlain(QByteArrayView bytes)
    {
        const auto size = std::size_t(bytes.size());
        return !std::memchr(bytes.data(), '\r', size) && !std::memchr(bytes.data(), '\0', size);
    }

    void Append(QByteArrayView segment)
    {
        for (const char c : segment) {
            if (c == '\r')
                continue;
            any_ = true;
            if (cut_)
                continue;
            if (c == '\0')
                cut_ = true;
            else
                line_.append(c);
        }
    }

    void EndLine()
    {
        onLine_(line_);
        line_.clear();
        cut_ = false;
    }

    const std::function<void(QByteArrayView)> &onLine_;
    QByteArray line_; // the current line so far, CRs dropped, cut at a NUL
    bool cut_ = false;
    bool any_ = false; // some byte other than CR was read
};

TPlanCheck CheckPath(const QString &path, const TExpectedPlan &expected, QByteArray *now = nullptr);
void RunBeforeReplaceHook();

// A plan is saved into a file of its own beside it, which then replaces the plan in one step: whenever the
// program stops, the plan is the old one or the new one, whole. The name marks the file as ours, so that
// one left by a save that was cut short can be removed without risk to the user's own files.
// The save is our own rather than QSaveFile because Qt 6.4's QSaveFile follows a dangling link and creates
// its target, and a kill between its link and rename steps left a finished temporary file behind under a
// name nothing recognises; what is added on top here (owner, ACL, folder sync) would be needed either way.
const QString SaveSuffix = QStringLiteral(".planner-save");

QString SaveFileName(const QString &path, quint32 random)
{
    return path + u'.' + QString::number(random, 16).rightJustified(8, u'0') + SaveSuffix;
}

// The file beside the plan. Over an existing plan it starts readable by its owner alone and is given the
// plan's mode only once it holds the plan: a private plan's new text is never open to others. A new plan
// has no mode to keep, so its file gets what any new file would (the umask applies).
// Returns the file's path, or nullopt when none could be created.
std::optional<QString> CreateSaveFile(const QString &path, bool replacing, QFile &file)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString savePath = SaveFileName(path, QRandomGenerator::global()->generate());
        switch (planfs::CreateNew(savePath, QIODevice::WriteOnly, replacing, file).opened) {
        case planfs::TOpened::Opened:
            return savePath;
        case planfs::TOpened::NameTaken:
            continue;
        case planfs::TOpened::Missing:
        case planfs::TOpened::Refused:
            return std::nullopt; // not a clash of names: the folder refuses new files
        }
    }
    return std::nullopt;
}

// Saves of this plan that a crash or a kill cut short.
void RemoveUnfinishedSaves(const QString &path)
{
    const QFileInfo plan(path);
    QDir folder = plan.dir();
    const QString prefix = plan.fileName() + u'.';
    const qsizetype length = SaveFileName(plan.fileName(), 0).size();
    const QStringList entries = folder.entryList({u'*' + SaveSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.size() == length && entry.startsWith(prefix))
            folder.remove(entry);
    }
}

// Where the plan under a name is to be written, and what is there now.
struct TTarget {
    QString path;
    std::optional<planfs::TStatus> existing; // nullopt: a new plan
};

// A link is the user's own arrangement: its target is replaced and the link stays. Nothing is ever created
// through a link: a dangling one, or a loop, is refused (nullopt). Nothing under the name: a new plan in the
// current directory.
std::optional<TTarget> FindTarget(const QString &path)
{
    const planfs::TStatus entry = planfs::ExamineEntry(path);
    if (entry.type == planfs::TType::Missing)
        return TTarget{path, std::nullopt};
    if (entry.type == planfs::TType::Unknown)
        return std::nullopt;
    const planfs::TStatus status = planfs::ExamineTarget(path);
    if (status.type != planfs::TType::Regular)
        return std::nullopt;
    const QString target = entry.type == planfs::TType::Link ? QFileInfo(path).canonicalFilePath() : path;
    // The link may have been changed since: write only where the file just examined is.
    if (target.isEmpty() || !planfs::SameFile(planfs::ExamineEntry(target), status))
        return std::nullopt;
    return TTarget{target, status};
}

// The lines joined by CR LF, without a line break after the last one.
QByteArray JoinPlanLines(const QList<QByteArray> &lines)
{
    return lines.join("\r\n");
}

// Writes content to a file beside the target, puts it on disk and moves it over the target; the old file's
// mode, owner and attributes go over to it first. Unbuffered, so that a short write (disk full, file size
// limit) shows in write()'s count; the close is checked too, as on some file systems a late write error
// shows only there.
TStoreResult ReplaceContent(const TTarget &target, const QByteArray &content, const TExpectedPlan &expected)
{
    QFile file;
    const std::optional<QString> savePath = CreateSaveFile(target.path, target.existing.has_value(), file);
    if (!savePath)
        return TStoreResult::CannotOpen;
    bool written = file.write(content) == content.size()
        && (!target.existing || planfs::TakeOver(target.path, *target.existing, file)) && planfs::Sync(file);
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    // Writing and syncing may have taken seconds on a slow disk or share: a version that arrived meanwhile
    // is found here, right before the replace. What remains is a moment no file system lets us close.
    TStoreResult refused = TStoreResult::Stored;
    if (written) {
        RunBeforeReplaceHook();
        const TPlanCheck check = CheckPath(target.path, expected);
        if (check != TPlanCheck::AsExpected)
            refused = check == TPlanCheck::Changed ? TStoreResult::ChangedElsewhere : TStoreResult::CannotOpen;
    }
    if (!written || refused != TStoreResult::Stored || !planfs::Replace(*savePath, target.path)) {
        QFile::remove(*savePath);
        return written && refused != TStoreResult::Stored ? refused : TStoreResult::WriteFailed;
    }
    // After the rename the new name lives only in the folder's entry until the folder itself is on disk: a
    // power cut could otherwise bring back the old plan after the save reported success.
    if (!planfs::SyncFolder(QFileInfo(target.path).path()))
        return TStoreResult::ReplacedNotSynced;
    RemoveUnfinishedSaves(target.path);
    return TStoreResult::Stored;
}

// The content's hash, to tell whether a plan changed since it was read. Only the plan's own programs and
// sync tools write the folder, and whoever may write there can change any plan anyway: no cryptographic
// strength is needed, only a collision-free 128 bits at the speed of reading. XXH3 runs at memory speed,
// where Qt 6.4's SHA-256 (its own portable code, without the CPU's SHA instructions) took longer than the
// whole read and decode.
class TContentHash {
public:
    TContentHash() { XXH3_128bits_reset(&state_); }
    void Add(QByteArrayView bytes) { XXH3_128bits_update(&state_, bytes.data(), std::size_t(bytes.size())); }
    QByteArray Result() const
    {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&state_));
        return QByteArray(reinterpret_cast<const char *>(canonical.digest), sizeof canonical.digest);
    }

private:
    XXH3_state_t state_;
};

// What PlanFileHash gives for a file too large to be a plan: no hash of any content is this short.
const QByteArray TooLargeHash = QByteArrayLiteral("too large");

// The JIS level 1 kanji, the common ones every Japanese text is made of, by code point from U+4E00.
constexpr char32_t KanjiFirst = 0x4E00, KanjiLast = 0x9FFF;
using TKanjiSet = std::bitset<KanjiLast - KanjiFirst + 1>;

const TKanjiSet &CommonKanji()
{
    static const TKanjiSet set = [] {
        // Level 1 runs from 88 9F to 98 72 in CP932: decoding the codes gives its code points.
        QByteArray codes;
        for (int lead = 0x88; lead <= 0x98; ++lead) {
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const int code = lead << 8 | trail;
                if (trail == 0x7F || code < 0x889F || code > 0x9872)
                    continue;
                codes.append(char(lead)).append(char(trail));
            }
        }
        TKanjiSet kanji;
        for (const char32_t c : cp932::Decode(codes).toUcs4()) {
            if (c >= KanjiFirst && c <= KanjiLast)
                kanji.set(c - KanjiFirst);
        }
        return kanji;
    }();
    return set;
}

// How much a character counts for a reading being ordinary Japanese: kana, common kanji and full-width
// punctuation for it, rare kanji, half-width katakana and other symbols against it.
int Ordinariness(char32_t c)
{
    if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF01 && c <= 0xFF5E))
        return 1;
    if (c >= KanjiFirst && c <= KanjiLast)
        return CommonKanji().test(c - KanjiFirst) ? 1 : -1;
    return -1;
}

// Whether a CP932 pair (lead byte, trail byte) stands for a character: the byte ranges alone let through
// pairs that no table assigns (EF AC, say), and a reading that holds one is no CP932 text. Made on first use,
// which only content that is valid UTF-8 up to a complete pair reaches.
bool Cp932Assigns(int code)
{
    static const std::bitset<0x10000> assigned = [] {
        std::bitset<0x10000> pairs;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                if (cp932::DecodeStrict(QByteArrayView(pair, 2)))
                    pairs.set(std::size_t(lead << 8 | trail));
            }
        }
        return pairs;
    }();
    return assigned.test(std::size_t(code));
}

// The same for a CP932 pair (lead byte, trail byte).
int Cp932Ordinariness(int code)
{
    const bool ordinary = (code >= 0x8140 && code <= 0x81FC) // punctuation
        || (code >= 0x824F && code <= 0x82F1)                // full-width digits, letters, hiragana
        || (code >= 0x8340 && code <= 0x8396)                // katakana
        || (code >= 0x889F && code <= 0x9872);               // level 1 kanji
    return ordinary ? 1 : -1;
}

// Follows the content block by block and decides its encoding at the end (see PlanEncoding): a plan is read
// once, however large. Text that is no UTF-8 is known as soon as a byte shows it, which for a CP932 plan is
// its first Japanese character; from there on a block costs nothing. Runs of ASCII are skipped eight bytes
// at a time, as they read the same both ways.
class TEncodingGuess {
public:
    void Feed(QByteArrayView bytes)
    {
        if (!valid_)
            return;
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        const auto *end = p + bytes.size();
        for (; p < end && position_ < 3; ++p, ++position_) {
            bom_ = bom_ && *p == static_cast<unsigned char>("\xEF\xBB\xBF"[position_]);
            if (!FeedByte(*p))
                return;
        }
        while (p < end) {
            if (due_ == 0 && lead_ == 0) {
                p = SkipAscii(p, end);
                if (p == end)
                    break;
            }
            if (!FeedByte(*p++))
                return;
        }
    }

    TPlanEncoding Result() const
    {
        if (bom_ && position_ >= 3)
            return TPlanEncoding::Utf8;
        if (!valid_ || due_ != 0 || !wide_)
            return TPlanEncoding::Cp932;
        const bool cp932Reads = cp932Valid_ && lead_ == 0;
        return cp932Reads && cp932Score_ > utf8Score_ ? TPlanEncoding::Cp932 : TPlanEncoding::Utf8;
    }

private:
    static const unsigned char *SkipAscii(const unsigned char *p, const unsigned char *end)
    {
        while (end - p >= 8) {
            quint64 eight;
            std::memcpy(&eight, p, 8);
            if (eight & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        while (p < end && *p < 0x80)
            ++p;
        return p;
    }

    // Returns false once the content is no UTF-8. The CP932 reading only matters while the UTF-8 one holds,
    // so that CP932 text, which stops being UTF-8 at its first Japanese byte, never gets that far.
    bool FeedByte(unsigned char b)
    {
        if (!FeedUtf8(b))
            valid_ = false;
        else
            FeedCp932(b);
        return valid_;
    }

    // UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool FeedUtf8(unsigned char b)
    {
        if (due_ > 0) {
            if (b < low_ || b > high_)
                return false;
            low_ = 0x80;
            high_ = 0xBF;
            code_ = code_ << 6 | (b & 0x3F);
            if (--due_ == 0)
                utf8Score_ += Ordinariness(code_);
            return true;
        }
        if (b < 0x80)
            return true;
        if (b >= 0xC2 && b <= 0xDF) {
            due_ = 1;
            code_ = b & 0x1F;
            return true;
        }
        if (b >= 0xE0 && b <= 0xF4) {
            wide_ = true;
            due_ = b >= 0xF0 ? 3 : 2;
            code_ = b & (b >= 0xF0 ? 0x07 : 0x0F);
            if (b == 0xE0)
                low_ = 0xA0;
            else if (b == 0xED)
                high_ = 0x9F;
            else if (b == 0xF0)
                low_ = 0x90;
            else if (b == 0xF4)
                high_ = 0x8F;
            return true;
        }
        return false;
    }

    // The same bytes as CP932, scored only as long as they are valid CP932.
    void FeedCp932(unsigned char b)
    {
        if (lead_ != 0) {
            if (b < 0x40 || b == 0x7F || b > 0xFC || !Cp932Assigns(lead_ << 8 | b))
                cp932Valid_ = false;
            else
                cp932Score_ += Cp932Ordinariness(lead_ << 8 | b);
            lead_ = 0;
            return;
        }
        if (b < 0x80)
            return;
        if (b >= 0xA1 && b <= 0xDF)
            --cp932Score_; // half-width katakana
        else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            lead_ = b;
        else
            cp932Valid_ = false;
    }

    qint64 position_ = 0;      // counted up to 3, for the byte order mark
    bool bom_ = true;          // the bytes so far are the start of a byte order mark
    bool valid_ = true;        // the bytes so far are valid UTF-8
    bool wide_ = false;        // a character of three or more bytes was seen
    int due_ = 0;              // continuation bytes the current character still needs
    unsigned char low_ = 0x80; // the range of its next continuation byte
    unsigned char high_ = 0xBF;
    char32_t code_ = 0;     // the current character's bits so far
    qint64 utf8Score_ = 0;  // how ordinary the text reads as UTF-8 ...
    qint64 cp932Score_ = 0; // ... and as CP932
    bool cp932Valid_ = true;
    int lead_ = 0; // a CP932 lead byte waiting for its trail byte
};

// The hash of an open file's content read from its start, TooLargeHash when it is too large to be a plan,
// nullopt when it could not be read.
std::optional<QByteArray> HashOfOpenFile(QFile &file, qint64 size)
{
    if (size > PlanSizeLimit)
        return TooLargeHash;
    TContentHash hash;
    QByteArray block(BlockSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(block.data(), BlockSize);
        if (got < 0)
            return std::nullopt;
        total += got;
        if (total > PlanSizeLimit)
            return TooLargeHash;
        if (got == 0)
            return hash.Result();
        hash.Add(QByteArrayView(block.constData(), got));
    }
}

TPlanCheck CheckPath(const QString &path, const TExpectedPlan &expected, QByteArray *now)
{
    if (!expected)
        return TPlanCheck::AsExpected;
    QFile file;
    const planfs::TOpenResult open = planfs::OpenExisting(path, QIODevice::ReadOnly, file);
    if (open.opened == planfs::TOpened::Missing)
        return TPlanCheck::AsExpected; // nothing to lose
    if (open.opened != planfs::TOpened::Opened)
        return TPlanCheck::Unreadable;
    const std::optional<QByteArray> hash = HashOfOpenFile(file, open.status.size);
    if (!hash)
        return TPlanCheck::Unreadable;
    if (*hash == TContentHash().Result() || *hash == *expected)
        return TPlanCheck::AsExpected; // the same, or emptied: nothing to lose either
    if (now)
        *now = *hash;
    return TPlanCheck::Changed;
}

std::function<void()> &BeforeReplaceHook()
{
    static std::function<void()> hook;
    return hook;
}

void RunBeforeReplaceHook()
{
    if (BeforeReplaceHook())
        BeforeReplaceHook()();
}

// Splits a plan name into what sync tools keep in front of their mark and the extension they keep after it.
std::pair<QString, QString> SplitExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

} // namespace

QByteArray PlanFileName(QDate date)
{
    // A search names every plan of the folder: one conversion of the date, and one allocation.
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    char name[32];
    char *end = std::to_chars(name, name + 16, year).ptr;
    for (const int two : {month, day}) {
        *end++ = char('0' + two / 10);
        *end++ = char('0' + two % 10);
    }
    std::memcpy(end, ".txt", 4);
    return QByteArray(name, end + 4 - name);
}

QDate PlanFileDay(QByteArrayView name)
{
    const QByteArrayView stem = name.chopped(std::min<qsizetype>(4, name.size()));
    const QDate day = QDate::fromString(QString::fromLatin1(stem), QStringLiteral("yyyyMMdd"));
    return day.isValid() && PlanFileName(day) == name ? day : QDate();
}

QByteArray InputFileName(QByteArrayView yearText, QByteArrayView monthText, QByteArrayView dayText)
{
    QByteArray name;
    name.reserve(yearText.size() + monthText.size() + dayText.size() + 4);
    name.append(yearText).append(monthText).append(dayText).append(".txt");
    return name;
}

bool PlanHasText(QByteArrayView name)
{
    const std::optional<QString> path = BareName(name);
    if (!path)
        return false;
    QFile file;
    const planfs::TOpenResult open = planfs::OpenExisting(*path, QIODevice::ReadOnly, file);
    return open.opened == planfs::TOpened::Opened && open.status.size >= 1;
}

// Here, in a save and in a delete, a file that nobody may write to is one the user meant to keep as it is:
// it is refused even to root, who may open and delete anything.
TPlanRead ReadPlan(QByteArrayView name, const std::function<void(QByteArrayView line)> &onLine)
{
    const std::optional<QString> path = BareName(name);
    if (!path)
        return {};
    // Read and write, as a plan being read is one the user may save again. A dangling link under the name
    // is no missing plan: a save could not create it either.
    QFile file;
    const planfs::TOpenResult open = planfs::OpenExisting(*path, QIODevice::ReadWrite, file);
    if (open.opened == planfs::TOpened::Missing && planfs::ExamineEntry(*path).type == planfs::TType::Missing) {
        TPlanRead missing;
        missing.result = TLoadResult::Empty;
        missing.missing = true;
        return missing;
    }
    if (open.opened != planfs::TOpened::Opened || open.status.readOnly || open.status.size > PlanSizeLimit)
        return {};

    TLineReader reader(onLine);
    TEncodingGuess encoding;
    TContentHash hash;
    QByteArray block(BlockSize, Qt::Uninitialized);
    qint64 total = 0;
    bool inContent = true;
    for (;;) {
        const qint64 got = file.read(block.data(), BlockSize);
        if (got < 0)
            return {};
        // The file grew while it was read: the lines handed over so far are to be dropped by the caller.
        total += got;
        if (total > PlanSizeLimit)
            return {};
        if (got == 0)
            break;
        const QByteArrayView bytes(block.constData(), got);
        hash.Add(bytes);
        // After a SUB the bytes are no content, but they are the file's: a change there is a change too.
        if (inContent) {
            const qsizetype sub = bytes.indexOf('\x1A');
            encoding.Feed(sub < 0 ? bytes : bytes.first(sub));
            inContent = reader.Feed(bytes);
        }
    }
    return {reader.Finish(), encoding.Result(), hash.Result()};
}

TLoadResult LoadPlanLines(QByteArrayView name, const std::function<void(QByteArrayView line)> &onLine)
{
    return ReadPlan(name, onLine).result;
}

TPlanEncoding PlanEncoding(QByteArrayView content)
{
    TEncodingGuess guess;
    guess.Feed(content);
    return guess.Result();
}

QString DecodePlanText(QByteArrayView lines, TPlanEncoding encoding)
{
    if (encoding == TPlanEncoding::Cp932)
        return cp932::Decode(lines);
    if (lines.startsWith("\xEF\xBB\xBF"))
        lines = lines.sliced(3);
    return QString::fromUtf8(lines);
}

std::optional<QByteArray> PlanFileHash(QByteArrayView name)
{
    const std::optional<QString> path = BareName(name);
    if (!path)
        return std::nullopt;
    QFile file;
    const planfs::TOpenResult open = planfs::OpenExisting(*path, QIODevice::ReadOnly, file);
    if (open.opened != planfs::TOpened::Opened)
        return std::nullopt;
    return HashOfOpenFile(file, open.status.size);
}

std::optional<QByteArray> PlanFileBytes(QByteArrayView name)
{
    const std::optional<QString> path = BareName(name);
    if (!path)
        return std::nullopt;
    TPlanContent content = ReadPlanContent(*path);
    if (content.result != TPlanContentResult::Read)
        return std::nullopt;
    return std::move(content.bytes);
}

QByteArray PlanLinesHash(const QList<QByteArray> &lines)
{
    TContentHash hash;
    hash.Add(JoinPlanLines(lines));
    return hash.Result();
}

TPlanCheck CheckPlan(QByteArrayView name, const TExpectedPlan &expected, QByteArray *now)
{
    const std::optional<QString> path = BareName(name);
    return path ? CheckPath(*path, expected, now) : TPlanCheck::Unreadable;
}

void SetBeforeReplaceHook(std::function<void()> hook)
{
    BeforeReplaceHook() = std::move(hook);
}

bool IsConflictCopy(const QString &fileName, const QString &planName)
{
    const auto [base, extension] = SplitExtension(planName);
    if (base.isEmpty())
        return false;
    // The three tools' own forms, with their own digits: Syncthing adds the date, the time and the first
    // seven characters of the device's id (base32) before the extension; Nextcloud and Dropbox add a
    // bracketed note after a space.
    static const QString forms = QStringLiteral("(?:\\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z2-7]{7}"
                                                "| \\(conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\\)"
                                                "| \\([^/\\n]+'s conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2}\\))");
    const QRegularExpression pattern(u'^' + QRegularExpression::escape(base) + forms
                                     + QRegularExpression::escape(extension) + u'$');
    return pattern.match(fileName).hasMatch();
}

QStringList ConflictCopies(QByteArrayView planName)
{
    const std::optional<QString> name = BareName(planName);
    if (!name)
        return {};
    const QString base = SplitExtension(*name).first;
    QStringList copies;
    // Filtered by name as the folder is read, and only the few matches sorted: in a folder of many files,
    // sorting every name cost more than the rest of a View.
    const bool wild = std::any_of(base.begin(), base.end(), [](QChar c) { return QStringLiteral("*?[]").contains(c); });
    QDirIterator entries(QStringLiteral("."), {wild ? QStringLiteral("*") : base + u'*'},
                         QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QString entry = entries.fileName();
        if (entry.startsWith(base) && entry != *name && IsConflictCopy(entry, *name))
            copies.append(entry);
    }
    copies.sort();
    return copies;
}

TStoreResult StorePlanLines(QByteArrayView name, const QList<QByteArray> &lines, const TExpectedPlan &expected)
{
    const std::optional<QString> path = BareName(name);
    if (!path)
        return TStoreResult::CannotOpen;
    const std::optional<TTarget> target = FindTarget(*path);
    if (!target)
        return TStoreResult::CannotOpen;
    // A file this user may not write is not replaced either, though the folder would allow the rename.
    if (target->existing && (target->existing->readOnly || !planfs::MayWrite(target->path)))
        return TStoreResult::CannotOpen;
    return ReplaceContent(*target, JoinPlanLines(lines), expected);
}

bool RemovePlanFile(QByteArrayView name)
{
    return RemovePlanFile(name, std::nullopt) == TRemoveResult::Removed;
}

TRemoveResult RemovePlanFile(QByteArrayView name, const TExpectedPlan &expected)
{
    const std::optional<QString> path = BareName(name);
    if (!path)
        return TRemoveResult::Failed;
    // Only a plan is removed: not a folder, a FIFO or a device under its name, nor a dangling link.
    const planfs::TStatus status = planfs::ExamineTarget(*path);
    if (status.type != planfs::TType::Regular || status.readOnly)
        return TRemoveResult::Failed;
    RunBeforeReplaceHook();
    switch (CheckPath(*path, expected)) {
    case TPlanCheck::AsExpected:
        break;
    case TPlanCheck::Changed:
        return TRemoveResult::ChangedElsewhere;
    case TPlanCheck::Unreadable:
        return TRemoveResult::Failed;
    }
    return planfs::Remove(*path) ? TRemoveResult::Removed : TRemoveResult::Failed;
}
