// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Cp932.h"

#include "Cp932Table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr char16_t Replacement = u'\uFFFD';
constexpr char16_t Unmapped = 0; // table marker: not a valid CP932 character
constexpr char16_t NotAPair = 1; // pair table marker: the first byte stands alone, the second is read anew

bool IsLead(std::uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrail(std::uint8_t b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Both directions run through our own table (Cp932Table.h), so that every build converts alike, with or
// without ICU, on Windows too. The look-up tables below are spread out from it once, on first use.
struct TDecodeTable {
    std::array<char16_t, 256> single{}; // bytes 0x80..0xFF that stand alone (half-width kana)
    // first << 8 | second, for every first byte 0x80..0xFF: NotAPair unless a lead and a trail byte, so
    // that the decoding loop needs one look-up and no range tests per character.
    std::array<char16_t, 256 * 256> pair{};

    TDecodeTable()
    {
        for (std::size_t k = 0; k < std::size(cp932::table::Single); ++k)
            single[cp932::table::FirstSingle + k] = cp932::table::Single[k];
        std::size_t row = 0;
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            const bool isLead = IsLead(std::uint8_t(lead));
            for (int trail = 0; trail <= 0xFF; ++trail) {
                char16_t &c = pair[std::size_t(lead) << 8 | std::size_t(trail)];
                c = isLead && IsTrail(std::uint8_t(trail))
                    ? cp932::table::Pairs[row * cp932::table::TrailCount
                                          + std::size_t(trail - cp932::table::FirstTrail)]
                    : NotAPair;
            }
            row += isLead ? 1 : 0;
        }
    }
};

static_assert(std::is_sorted(std::begin(cp932::table::NotWritten), std::end(cp932::table::NotWritten)));

// Unicode (BMP) to the bytes written for it: lead << 8 | trail, a single byte, or 0 when CP932 lacks it.
struct TEncodeTable {
    std::array<std::uint16_t, 0x10000> code{};

    TEncodeTable()
    {
        for (int b = 0; b < 0x80; ++b)
            code[std::size_t(b)] = std::uint16_t(b);
        for (std::size_t k = 0; k < std::size(cp932::table::Single); ++k)
            code[cp932::table::Single[k]] = std::uint16_t(cp932::table::FirstSingle + k);
        std::size_t row = 0;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLead(std::uint8_t(lead)))
                continue;
            for (int k = 0; k < cp932::table::TrailCount; ++k) {
                const char16_t c = cp932::table::Pairs[row * cp932::table::TrailCount + std::size_t(k)];
                const auto bytes = std::uint16_t(lead << 8 | (cp932::table::FirstTrail + k));
                if (c != Unmapped
                    && !std::binary_search(std::begin(cp932::table::NotWritten), std::end(cp932::table::NotWritten),
                                           bytes))
                    code[c] = bytes;
            }
            ++row;
        }
    }
};

// What input methods and text from other systems bring for a character that CP932 holds under a look-alike:
// the mappings of JIS X 0208 and of Microsoft's CP932 table disagree on these few, and Mozc (through ibus or
// fcitx5) types the JIS ones, such as the wave dash for "~" in full-width mode. Each is stored as the
// CP932 character it stands for, as glibc's iconv does; loading gives that character back. The table is
// closed on purpose: any other character CP932 lacks is refused, never replaced.
struct TLookAlike {
    char16_t typed;
    char16_t stored;
};
constexpr TLookAlike LookAlikeTable[] = {
    {u'\u301C', u'\uFF5E'}, // wave dash -> full-width tilde, 81 60
    {u'\u2016', u'\u2225'}, // double vertical line -> parallel to, 81 61
    {u'\u2212', u'\uFF0D'}, // minus sign -> full-width hyphen-minus, 81 7C
    {u'\u00A2', u'\uFFE0'}, // cent sign -> full-width cent sign, 81 91
    {u'\u00A3', u'\uFFE1'}, // pound sign -> full-width pound sign, 81 92
    {u'\u00AC', u'\uFFE2'}, // not sign -> full-width not sign, 81 CA
    {u'\u2014', u'\u2015'}, // em dash -> horizontal bar, 81 5C
};

char16_t LookAlikeOf(char16_t c)
{
    for (const TLookAlike &l : LookAlikeTable)
        if (l.typed == c)
            return l.stored;
    return 0;
}

// The text as CP932 can hold it: look-alikes replaced, and each character followed by combining marks (か
// and U+3099, as text from macOS file names and some PDFs brings it) composed. Only such clusters are
// composed, not the whole text: normalising everything would also turn characters that CP932 holds
// exactly, such as the Angstrom sign and the compatibility ideographs of its IBM rows, into others.
QString FoldForCp932(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (const char16_t stored = LookAlikeOf(c.unicode())) {
            out.append(QChar(stored));
            ++i;
            continue;
        }
        if (!c.isMark() || out.isEmpty()) {
            out.append(c);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end].isMark())
            ++end;
        const qsizetype base = (out.size() >= 2 && out.back().isLowSurrogate() && out[out.size() - 2].isHighSurrogate())
            ? out.size() - 2
            : out.size() - 1;
        QString cluster = out.sliced(base);
        cluster.append(text.sliced(i, end - i));
        out.truncate(base);
        out.append(cluster.normalized(QString::NormalizationForm_C));
        i = end;
    }
    return out;
}

bool NeedsFolding(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80 && (LookAlikeOf(c.unicode()) || c.isMark()))
            return true;
    return false;
}

const TDecodeTable &Table()
{
    static const TDecodeTable t; // thread-safe, built on the first non-ASCII byte only
    return t;
}

const TEncodeTable &WriteTable()
{
    static const TEncodeTable t; // thread-safe, built on the first non-ASCII character only
    return t;
}

// Returns the decoded text and whether every byte was valid.
QString DecodeImpl(QByteArrayView bytes, bool *valid)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const qsizetype n = bytes.size();
    QString out(n, Qt::Uninitialized); // never more characters than bytes
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = o;
    bool ok = true;
    const TDecodeTable *t = nullptr;
    qsizetype i = 0;
    while (i < n) {
        // ASCII, most of a plan's bytes, eight at a time.
        while (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080u)
                break;
            for (int k = 0; k < 8; ++k)
                o[k] = p[i + k];
            o += 8;
            i += 8;
        }
        if (i == n)
            break;
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            *o++ = b;
            ++i;
            continue;
        }
        if (!t)
            t = &Table();
        if (i + 1 < n) {
            const char16_t c = t->pair[std::size_t(b) << 8 | p[i + 1]];
            if (c != NotAPair) {
                ok = ok && c != Unmapped;
                *o++ = c == Unmapped ? Replacement : c;
                i += 2;
                continue;
            }
        }
        // A lone byte: half-width kana, or an invalid byte (a lead without its trail stands for itself
        // and the next byte is read on its own, as Windows does).
        const char16_t c = t->single[b];
        ok = ok && c != Unmapped;
        *o++ = c == Unmapped ? Replacement : c;
        ++i;
    }
    out.truncate(o - begin);
    if (valid)
        *valid = ok;
    return out;
}

// Every pair and lone byte above ASCII that decodes to a character, grouped by the character: the decoding
// table read backwards, for Spellings.
struct TSpellingTable {
    std::vector<std::uint32_t> first = std::vector<std::uint32_t>(0x10001, 0); // where each character's start
    std::vector<std::uint16_t> bytes;                                          // lead << 8 | trail, or the byte

    TSpellingTable()
    {
        const TDecodeTable &t = Table();
        const auto each = [&t](auto &&onSpelling) {
            for (std::size_t b = 0x80; b <= 0xFF; ++b) {
                if (t.single[b] != Unmapped)
                    onSpelling(t.single[b], std::uint16_t(b));
                for (std::size_t trail = 0; trail <= 0xFF; ++trail) {
                    const char16_t c = t.pair[b << 8 | trail];
                    if (c != NotAPair && c != Unmapped)
                        onSpelling(c, std::uint16_t(b << 8 | trail));
                }
            }
        };
        each([this](char16_t c, std::uint16_t) { ++first[std::size_t(c) + 1]; });
        for (std::size_t c = 1; c < first.size(); ++c)
            first[c] += first[c - 1];
        bytes.resize(first.back());
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        each([&](char16_t c, std::uint16_t spelling) { bytes[next[c]++] = spelling; });
    }
};

// Only characters CP932 holds exactly; the look-alikes are folded before.
std::optional<QByteArray> EncodeExact(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    const TEncodeTable *t = nullptr;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        if (!t)
            t = &WriteTable();
        // Surrogates, and so every character beyond the BMP, have no code and are refused here.
        const std::uint16_t code = t->code[c];
        if (code == 0)
            return std::nullopt;
        if (code > 0xFF)
            out.append(char(code >> 8));
        out.append(char(code & 0xFF));
    }
    return out;
}

} // namespace

namespace cp932 {

QString Decode(QByteArrayView bytes)
{
    return DecodeImpl(bytes, nullptr);
}

std::optional<QString> DecodeStrict(QByteArrayView bytes)
{
    bool valid = false;
    QString text = DecodeImpl(bytes, &valid);
    if (!valid)
        return std::nullopt;
    return text;
}

QString StoredLookAlikes(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        if (const char16_t stored = c.unicode() >= 0x80 ? LookAlikeOf(c.unicode()) : 0)
            c = QChar(stored);
    }
    return out;
}

QList<QByteArray> Spellings(char32_t c)
{
    if (c < 0x80)
        return {QByteArray(1, char(c))};
    if (c > 0xFFFF || c == Replacement)
        return {};
    static const TSpellingTable t; // thread-safe, built on first use
    QList<QByteArray> spellings;
    for (std::uint32_t i = t.first[c]; i < t.first[c + 1]; ++i) {
        const char pair[2] = {char(t.bytes[i] >> 8), char(t.bytes[i] & 0xFF)};
        spellings.append(t.bytes[i] > 0xFF ? QByteArray(pair, 2) : QByteArray(pair + 1, 1));
    }
    return spellings;
}

QList<std::pair<char16_t, char16_t>> LookAlikes()
{
    QList<std::pair<char16_t, char16_t>> pairs;
    for (const TLookAlike &l : LookAlikeTable)
        pairs.emplace_back(l.typed, l.stored);
    return pairs;
}

std::optional<QByteArray> Encode(QStringView text)
{
    if (!NeedsFolding(text))
        return EncodeExact(text);
    return EncodeExact(FoldForCp932(text));
}

QByteArray EncodeMarkingInvalid(QStringView text)
{
    const QString folded = NeedsFolding(text) ? FoldForCp932(text) : text.toString();
    if (std::optional<QByteArray> exact = EncodeExact(folded))
        return *exact;
    QByteArray out;
    qsizetype i = 0;
    while (i < folded.size()) {
        const qsizetype width =
            (folded[i].isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate()) ? 2 : 1;
        const std::optional<QByteArray> one = EncodeExact(QStringView(folded).sliced(i, width));
        out.append(one ? *one : QByteArray(1, '\xFF'));
        i += width;
    }
    return out;
}

} // namespace cp932
