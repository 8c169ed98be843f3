// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Fold.h"

#include "Cp932.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace search {

namespace {

// Qt folds each character to one (Unicode's simple case folding); full folding, as Python's casefold() and
// ICU do it, makes a few into several: ß into ss, ǰ into j and a combining caron, ᾀ into ἀι. After NFKC and
// Qt's folding only these ranges can still hold such a character.
bool MayFoldFurther(char32_t c)
{
    return c == 0xDF || c == 0x130 || c == 0x1F0 || c == 0x390 || c == 0x3B0 || (c >= 0x1E96 && c <= 0x1E9A)
        || (c >= 0x1F50 && c <= 0x1FFF);
}

// Fold's last step, on text that NFKC has made.
QString FoldCase(const QString &text)
{
    QString folded = text.toCaseFolded();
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

// Every code point that Qt decomposes, or changes in case, lies in the first three planes, and none in the
// large blocks below (Hangul syllables excepted, which decompose into jamo, for which FoldOrigins has no
// answer anyway): only the rest is looked at (tst_search folds every code point, and would find a change
// outside).
constexpr char32_t LastChanged = 0x2FFFF;
struct TBlock {
    char32_t first;
    char32_t last;
};
constexpr TBlock Unchanged[] = {
    {0x3400, 0x4DBF},   // CJK unified ideographs, extension A
    {0x4E00, 0x9FFF},   // CJK unified ideographs
    {0xA000, 0xA4CF},   // Yi
    {0xAC00, 0xD7A3},   // Hangul syllables
    {0xD800, 0xF8FF},   // surrogates, private use
    {0x20000, 0x2F7FF}, // CJK unified ideographs, extensions B to F
};

bool IsJamo(char32_t c)
{
    return c >= 0x1100 && c <= 0x11FF;
}

QString OneCharacter(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// The code points NFKD makes of c: its decomposition mappings, canonical and compatibility, applied until
// none is left (the order, which NFKD also sorts marks in, does not matter here).
void Decompose(char32_t c, std::vector<char32_t> &into)
{
    const QString mapping = QChar::decomposition(c);
    if (mapping.isEmpty()) {
        into.push_back(c);
        return;
    }
    for (const uint d : QStringView(mapping).toUcs4())
        Decompose(d, into);
}

// A pair of code points as one number, which sorts as the pair does.
std::uint64_t Pair(char32_t key, char32_t value)
{
    return std::uint64_t(key) << 32 | value;
}

// Fold's steps read backwards, character by character, for every code point at once: made once per process,
// on the first search (a few milliseconds).
struct TFoldTables {
    std::vector<char32_t> changed; // sorted: code points that the look-alikes or NFKD make into others
    // Pair(b, x), sorted: b is one of the code points that the look-alikes and NFKD make of x, x in changed
    std::vector<std::uint64_t> decomposedFrom;
    // Pair(c, e), sorted: c is one of the code points that FoldCase makes of e, where that is not e itself
    std::vector<std::uint64_t> casedFrom;

    TFoldTables()
    {
        QList<std::pair<char16_t, char16_t>> lookAlikes = cp932::LookAlikes();
        std::sort(lookAlikes.begin(), lookAlikes.end());
        std::vector<char32_t> decomposed;
        const TBlock *skip = std::begin(Unchanged);
        for (char32_t x = 0; x <= LastChanged; ++x) {
            if (skip != std::end(Unchanged) && x == skip->first) {
                x = skip++->last;
                continue;
            }
            const auto lookAlike = x > 0xFFFF
                ? lookAlikes.end()
                : std::lower_bound(lookAlikes.begin(), lookAlikes.end(), std::pair(char16_t(x), char16_t(0)));
            const bool isLookAlike = lookAlike != lookAlikes.end() && lookAlike->first == x;
            if (isLookAlike || QChar::decompositionTag(x) != QChar::NoDecomposition) {
                changed.push_back(x);
                decomposed.clear();
                Decompose(isLookAlike ? lookAlike->second : x, decomposed);
                for (const char32_t b : decomposed)
                    decomposedFrom.push_back(Pair(b, x));
            }
            if (QChar::toCaseFolded(x) != x || QChar::toLower(x) != x || MayFoldFurther(x)) {
                const QString folded = FoldCase(OneCharacter(x));
                if (folded == OneCharacter(x))
                    continue;
                for (const uint c : QStringView(folded).toUcs4())
                    casedFrom.push_back(Pair(c, x));
            }
        }
        std::sort(decomposedFrom.begin(), decomposedFrom.end());
        std::sort(casedFrom.begin(), casedFrom.end());
    }
};

const TFoldTables &Tables()
{
    static const TFoldTables tables; // thread-safe
    return tables;
}

// The values paired with key in sorted.
std::vector<char32_t> Paired(const std::vector<std::uint64_t> &sorted, char32_t key)
{
    std::vector<char32_t> values;
    for (auto it = std::lower_bound(sorted.begin(), sorted.end(), Pair(key, 0)); it != sorted.end() && *it >> 32 == key;
         ++it)
        values.push_back(char32_t(*it & 0xFFFFFFFF));
    return values;
}

} // namespace

QString Fold(QStringView text)
{
    // The look-alikes first: an input method types 〜 where Save stores ～, and NFKC keeps them apart.
    return FoldCase(cp932::StoredLookAlikes(text).normalized(QString::NormalizationForm_KC));
}

std::optional<QList<char32_t>> FoldOrigins(char32_t c)
{
    const TFoldTables &t = Tables();
    // What NFKC made that case folding made c of: c, or one of the characters c is the folding of.
    std::vector<char32_t> made = Paired(t.casedFrom, c);
    made.push_back(c);
    // NFKC decomposes the text (NFKD), then composes each character that has a canonical decomposition
    // again from the characters it decomposes into: the first of those was in the decomposed text.
    QList<char32_t> origins;
    for (const char32_t e : made) {
        const char32_t first = OneCharacter(e).normalized(QString::NormalizationForm_D).toUcs4().value(0);
        if (IsJamo(first) || first == 0xFFFD)
            return std::nullopt;
        if (!std::binary_search(t.changed.begin(), t.changed.end(), first))
            origins.append(first);
        for (const char32_t x : Paired(t.decomposedFrom, first))
            origins.append(x);
    }
    std::sort(origins.begin(), origins.end());
    origins.erase(std::unique(origins.begin(), origins.end()), origins.end());
    return origins;
}

} // namespace search
