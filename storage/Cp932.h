// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The one place where text crosses between Unicode (what Qt's widgets hold) and CP932 bytes (what plan
// files, file names and the inputs' byte strings hold). CP932 is Microsoft's Shift_JIS.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <QList>

#include <optional>
#include <utility>

namespace cp932 {

// Bytes that are not valid CP932 become U+FFFD, one per invalid byte or unassigned pair. They never become
// a control character: a SUB written back into a plan would cut it short on the next load.
QString Decode(QByteArrayView bytes);

// As Decode(), but nullopt when any byte sequence is not valid CP932.
std::optional<QString> DecodeStrict(QByteArrayView bytes);

// Every byte sequence that Decode turns into c: one byte for ASCII and half-width kana, a pair for the
// rest, two or three pairs for the characters CP932 holds more than once (the NEC and IBM rows' copies);
// none for a character CP932 lacks, nor for U+FFFD, which any invalid byte becomes. For looking for text in
// CP932 bytes without decoding them.
QList<QByteArray> Spellings(char32_t c);

// nullopt when the text holds a character that CP932 cannot represent (an emoji, é, U+FFFD): such text is
// refused rather than stored with a substitute. The one exception is a short, fixed table of look-alikes
// that input methods type for CP932's own characters (the wave dash 〜 for ～ and a few more): those are
// stored as the CP932 character, so decoding gives that one back, not the one typed. A character followed
// by combining marks is stored in its composed form when CP932 has that (か and U+3099 as が).
std::optional<QByteArray> Encode(QStringView text);

// The text with each look-alike of the table Encode uses replaced by the CP932 character it is stored as
// (〜 as ～, − as －, — as ―, ...), and nothing else changed: what a text typed now reads as once saved and
// loaded again. For comparing typed text with saved plans.
QString StoredLookAlikes(QStringView text);

// The look-alikes StoredLookAlikes replaces: each as typed, and as stored.
QList<std::pair<char16_t, char16_t>> LookAlikes();

// For texts that must always give bytes, such as what the user typed into an input: each character CP932
// lacks becomes the byte 0xFF, which is never valid CP932, so a file name made from it is refused rather
// than pointing at some other file.
QByteArray EncodeMarkingInvalid(QStringView text);

} // namespace cp932
