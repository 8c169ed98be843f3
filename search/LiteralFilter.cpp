// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "LiteralFilter.h"

#include "Cp932.h"
#include "Fold.h"

#include <QStringView>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace search {

namespace {

// A line longer than a piece (64 KiB, at least 60 KiB but for a line's last) is searched a piece at a
// time, and a piece is passed over when it and its neighbours have no literal: a word must not span
// three pieces. A piece's folded text has at least a quarter as many characters as its bytes (four
// bytes to a character at most), and a quarter of those (NFKC composes a character from four at most).
constexpr qsizetype LongestWord = 1000;

// More spellings than these make a character too common to be worth looking for, and more characters than
// these a word's look-up longer than the decoding it saves.
constexpr qsizetype MostSpellings = 16;
constexpr std::size_t MostCharacters = 3;

QList<QByteArray> SpellingsIn(TPlanEncoding encoding, char32_t c)
{
    if (encoding == TPlanEncoding::Cp932)
        return cp932::Spellings(c);
    return {QString::fromUcs4(&c, 1).toUtf8()};
}

bool Holds(QByteArrayView bytes, const QList<QByteArray> &spellings)
{
    // The standard library's find runs memchr to the first byte and compares from there: several times
    // faster on plans than Qt's indexOf or memmem.
    const std::string_view text(bytes.data(), std::size_t(bytes.size()));
    return std::any_of(spellings.begin(), spellings.end(), [text](const QByteArray &spelling) {
        return text.find(std::string_view(spelling.data(), std::size_t(spelling.size()))) != std::string_view::npos;
    });
}

} // namespace

TLiteralFilter::TLiteralFilter(const QStringList &words)
{
    if (words.isEmpty() || words.size() > 64
        || std::any_of(words.begin(), words.end(), [](const QString &w) { return w.size() > LongestWord; }))
        return;
    active_ = true;
    all_ = words.size() == 64 ? ~TWords(0) : (TWords(1) << words.size()) - 1;
    for (const TPlanEncoding encoding : {TPlanEncoding::Cp932, TPlanEncoding::Utf8}) {
        std::vector<TWordLiterals> &literals = words_[std::size_t(encoding)];
        for (const QString &word : words) {
            TWordLiterals &w = literals.emplace_back();
            QList<uint> characters = QStringView(word).toUcs4();
            std::sort(characters.begin(), characters.end());
            characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
            for (const char32_t c : characters) {
                const std::optional<QList<char32_t>> origins = FoldOrigins(c);
                if (!origins)
                    continue;
                QList<QByteArray> spellings;
                for (const char32_t origin : *origins)
                    spellings.append(SpellingsIn(encoding, origin));
                if (spellings.isEmpty()) {
                    w.never = true; // nothing in this encoding folds into c
                    break;
                }
                if (spellings.size() <= MostSpellings)
                    w.characters.push_back(std::move(spellings));
            }
            // The rarest first: fewest spellings, then the longest.
            const auto shortest = [](const QList<QByteArray> &s) {
                return std::min_element(s.begin(), s.end(),
                                        [](const QByteArray &a, const QByteArray &b) { return a.size() < b.size(); })
                    ->size();
            };
            std::stable_sort(w.characters.begin(), w.characters.end(),
                             [&](const QList<QByteArray> &a, const QList<QByteArray> &b) {
                                 return a.size() != b.size() ? a.size() < b.size() : shortest(a) > shortest(b);
                             });
            if (w.characters.size() > MostCharacters)
                w.characters.resize(MostCharacters);
        }
    }
}

bool TLiteralFilter::CanJudge(QByteArrayView content)
{
    const char *p = content.data();
    const char *const end = p + content.size();
    while (p < end && (p = static_cast<const char *>(std::memchr(p, '\r', std::size_t(end - p))))) {
        while (p < end && *p == '\r')
            ++p;
        if (p < end && *p != '\n')
            return false;
    }
    return true;
}

bool TLiteralFilter::MayHoldAll(QByteArrayView bytes, TPlanEncoding encoding) const
{
    // The rarest characters first, and every word's first before any word's second: most plans lack the
    // first one looked for.
    const std::vector<TWordLiterals> &literals = words_[std::size_t(encoding)];
    if (std::any_of(literals.begin(), literals.end(), [](const TWordLiterals &w) { return w.never; }))
        return false;
    for (std::size_t j = 0; j < MostCharacters; ++j) {
        for (const TWordLiterals &w : literals) {
            if (j < w.characters.size() && !Holds(bytes, w.characters[j]))
                return false;
        }
    }
    return true;
}

TLiteralFilter::THeld TLiteralFilter::Held(QByteArrayView bytes, TPlanEncoding encoding) const
{
    THeld held{};
    const std::vector<TWordLiterals> &literals = words_[std::size_t(encoding)];
    for (std::size_t k = 0; k < literals.size(); ++k) {
        for (std::size_t j = 0; j < literals[k].characters.size(); ++j)
            if (Holds(bytes, literals[k].characters[j]))
                held[k] = std::uint8_t(held[k] | 1u << j);
    }
    return held;
}

TLiteralFilter::TWords TLiteralFilter::MayHold(TPlanEncoding encoding, const THeld &first, const THeld &second) const
{
    if (!active_)
        return all_;
    TWords may = 0;
    const std::vector<TWordLiterals> &literals = words_[std::size_t(encoding)];
    for (std::size_t k = 0; k < literals.size(); ++k) {
        const auto every = std::uint8_t((1u << literals[k].characters.size()) - 1);
        if (!literals[k].never && (first[k] | second[k]) == every)
            may |= TWords(1) << k;
    }
    return may;
}

} // namespace search
