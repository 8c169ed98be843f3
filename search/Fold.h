// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// What plan text and query are compared as, and back: which characters of a plan can become a character of
// the folded text, so that a search can tell from a plan's bytes that it cannot hold a word.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace search {

// The look-alikes as Save stores them (〜 as ～, − as －, — as ―, ...), Unicode NFKC, then case folding in
// full (ß as ss).
QString Fold(QStringView text);

// The characters that bring c into a folded text: whenever Fold(text) holds c, text holds one of them. For
// a character that folding makes from several (ｶﾞ into ガ, e and U+0301 into é), that is the one they
// start with, so that ガ's origins are カ, ガ, ｶ, ㋕ and the squares holding カ or ガ. Sorted. nullopt when
// there is no short answer: Hangul, whose syllables are made from jamo, and U+FFFD, which any byte that is
// no text becomes.
std::optional<QList<char32_t>> FoldOrigins(char32_t c);

} // namespace search
