#include "PlanFiles.h"

#include "Cp932.h"
#include "PlanFileSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <optional>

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
TStoreResult ReplaceContent(const TTarget &target, const QByteArray &content)
{
    QFile file;
    const std::optional<QString> savePath = CreateSaveFile(target.path, target.existing.has_value(), file);
    if (!savePath)
        return TStoreResult::CannotOpen;
    bool written = file.write(content) == content.size()
        && (!target.existing || planfs::TakeOver(target.path, *target.existing, file)) && planfs::Sync(file);
    file.close();
    written = written && file.error() == QFileDevice::NoError && planfs::Replace(*savePath, target.path);
    if (!written) {
        QFile::remove(*savePath);
        return TStoreResult::WriteFailed;
    }
    // After the rename the new name lives only in the folder's entry until the folder itself is on disk: a
    // power cut could otherwise bring back the old plan after the save reported success.
    if (!planfs::SyncFolder(QFileInfo(target.path).path()))
        return TStoreResult::WriteFailed;
    RemoveUnfinishedSaves(target.path);
    return TStoreResult::Stored;
}

constexpr QCryptographicHash::Algorithm HashAlgorithm = QCryptographicHash::Sha256;

// Follows the content block by block and decides its encoding at the end (see PlanEncoding): a plan is read
// once, however large.
class TEncodingGuess {
public:
    void Feed(QByteArrayView bytes)
    {
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (position_ < 3)
                bom_ = bom_ && b == static_cast<unsigned char>("\xEF\xBB\xBF"[position_]);
            ++position_;
            if (!valid_) {
                if (position_ >= 3)
                    return;
                continue;
            }
            FeedUtf8(b);
        }
    }

    TPlanEncoding Result() const
    {
        const bool hasBom = bom_ && position_ >= 3;
        return hasBom || (valid_ && due_ == 0 && wide_) ? TPlanEncoding::Utf8 : TPlanEncoding::Cp932;
    }

private:
    // UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
    void FeedUtf8(unsigned char b)
    {
        if (due_ > 0) {
            if (b < low_ || b > high_) {
                valid_ = false;
                return;
            }
            --due_;
            low_ = 0x80;
            high_ = 0xBF;
            return;
        }
        if (b < 0x80)
            return;
        if (b >= 0xC2 && b <= 0xDF) {
            due_ = 1;
            return;
        }
        if (b >= 0xE0 && b <= 0xF4) {
            wide_ = true;
            due_ = b >= 0xF0 ? 3 : 2;
            if (b == 0xE0)
                low_ = 0xA0;
            else if (b == 0xED)
                high_ = 0x9F;
            else if (b == 0xF0)
                low_ = 0x90;
            else if (b == 0xF4)
                high_ = 0x8F;
            return;
        }
        valid_ = false;
    }

    qint64 position_ = 0;
    bool bom_ = true;          // the bytes so far are the start of a byte order mark
    bool valid_ = true;        // the bytes so far are valid UTF-8
    bool wide_ = false;        // a character of three or more bytes was seen
    int due_ = 0;              // continuation bytes the current character still needs
    unsigned char low_ = 0x80; // the range of its next continuation byte
    unsigned char high_ = 0xBF;
};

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
    return QByteArray::number(date.year()) + QByteArray::number(date.month()).rightJustified(2, '0')
        + QByteArray::number(date.day()).rightJustified(2, '0') + ".txt";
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
    // Read and write, as a plan being read is one the user may save again. A missing file is created
    // empty, but never through a dangling link under the name.
    QFile file;
    planfs::TOpenResult open = planfs::OpenExisting(*path, QIODevice::ReadWrite, file);
    if (open.opened == planfs::TOpened::Missing)
        open = planfs::CreateNew(*path, QIODevice::ReadWrite, false, file);
    if (open.opened != planfs::TOpened::Opened || open.status.readOnly || open.status.size > PlanSizeLimit)
        return {};

    TLineReader reader(onLine);
    TEncodingGuess encoding;
    QCryptographicHash hash(HashAlgorithm);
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
        hash.addData(bytes);
        // After a SUB the bytes are no content, but they are the file's: a change there is a change too.
        if (inContent) {
            const qsizetype sub = bytes.indexOf('\x1A');
            encoding.Feed(sub < 0 ? bytes : bytes.first(sub));
            inContent = reader.Feed(bytes);
        }
    }
    return {reader.Finish(), encoding.Result(), hash.result()};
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
    if (open.status.size > PlanSizeLimit)
        return QByteArray("too large");
    QCryptographicHash hash(HashAlgorithm);
    QByteArray block(BlockSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(block.data(), BlockSize);
        if (got < 0)
            return std::nullopt;
        total += got;
        if (total > PlanSizeLimit)
            return QByteArray("too large");
        if (got == 0)
            return hash.result();
        hash.addData(QByteArrayView(block.constData(), got));
    }
}

QByteArray PlanLinesHash(const QList<QByteArray> &lines)
{
    return QCryptographicHash::hash(JoinPlanLines(lines), HashAlgorithm);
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

TStoreResult StorePlanLines(QByteArrayView name, const QList<QByteArray> &lines)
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
    return ReplaceContent(*target, JoinPlanLines(lines));
}

bool RemovePlanFile(QByteArrayView name)
{
    const std::optional<QString> path = BareName(name);
    if (!path)
        return false;
    // Only a plan is removed: not a folder, a FIFO or a device under its name, nor a dangling link.
    const planfs::TStatus status = planfs::ExamineTarget(*path);
    if (status.type != planfs::TType::Regular || status.readOnly)
        return false;
    return QFile::remove(*path);
}
