// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Telling from a plan's bytes that its text cannot hold a word, before they are decoded and folded, as fast
// grep tools skip what holds none of a literal's bytes. A word is looked for by a few of its characters,
// each in every spelling, in the plan's encoding, of every character that folds into it (FoldOrigins): for
// 歯医者 in CP932, 歯's two bytes; for ガ, the bytes of カ, ガ, ｶ and of the squares that hold them.

#include "PlanFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace search {

class TLiteralFilter {
public:
    using TWords = std::uint64_t; // bit k for the query's word k
    // What some bytes hold of the characters a word is looked for by: for word k, bit j for its j-th.
    using THeld = std::array<std::uint8_t, 64>;

    // The words as QueryWords gives them.
    explicit TLiteralFilter(const QStringList &words);

    // Whether the filter tells anything: not for more than 64 words, nor for a word so long that it could
    // span more than two of the pieces a long line is searched in.
    bool Active() const { return active_; }
    TWords All() const { return all_; }

    // Whether a plan's bytes (before any SUB) can be judged by their literals at all: not when a CR inside a
    // line joins the bytes on either side into a character once reading drops it.
    static bool CanJudge(QByteArrayView content);

    // Whether text with these bytes, read in this encoding, may hold every word: when not, it certainly
    // lacks one. True when inactive.
    bool MayHoldAll(QByteArrayView bytes, TPlanEncoding encoding) const;

    // What the bytes hold, for MayHold.
    THeld Held(QByteArrayView bytes, TPlanEncoding encoding) const;
    // The words that text made of two stretches of bytes, one after the other, may hold, from what each
    // holds: a word left out is certainly not in it, not even across where they meet. All() when inactive.
    TWords MayHold(TPlanEncoding encoding, const THeld &first, const THeld &second = {}) const;

private:
    // A word as looked for in one encoding: never there (a character of it has no spelling in the
    // encoding), or there only if each of these characters is, in one of its spellings.
    struct TWordLiterals {
        bool never = false;
        std::vector<QList<QByteArray>> characters;
    };

    bool active_ = false;
    TWords all_ = 0;
    std::array<std::vector<TWordLiterals>, 2> words_; // by TPlanEncoding
};

} // namespace search
