// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// A day's plan is one file in the current directory, named after its date (20030404.txt), holding the
// plan's lines in CP932 joined by CR LF. Every question about a day is answered by opening its file at the
// moment it is asked: there is no index and no cache.
//
// Names are CP932 byte strings, as the date inputs give them. Only a bare name is accepted: one with a
// directory part, or one the file system cannot take, is refused, so nothing outside the current
// directory is ever created, read or removed.
//
// Only regular files are plans: a folder, FIFO, socket or device under a plan's name is refused by every
// operation, and none of them ever waits on one. A symbolic link is followed to the plan it points to but
// never used to create a file: a dangling link is refused.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Far above any plan (the benchmarks load one of 50 MiB). A larger file is refused before it is read, and one
// that grows past it while it is read is refused there: a stray huge file costs neither time nor memory.
constexpr qint64 PlanSizeLimit = 64 * 1024 * 1024;

enum class TLoadResult { Loaded, Empty, CannotOpen };
// ChangedElsewhere: the file under the name no longer holds what the caller expected (see TExpectedPlan);
// nothing was written or removed. ReplacedNotSynced: the new plan replaced the old one, but the folder could
// not be put on disk, so a power cut could still bring back the old one.
enum class TStoreResult { Stored, CannotOpen, WriteFailed, ChangedElsewhere, ReplacedNotSynced };
enum class TRemoveResult { Removed, Failed, ChangedElsewhere };

// What a save or a delete expects to find under a plan's name. nullopt: the caller never looked at the file,
// and whatever is there may go. Otherwise the hash of the content it last saw (PlanFileHash), or the empty
// hash when it last found no file there. A file that is now missing or empty holds nothing to lose and
// always matches; one that holds anything else does not.
using TExpectedPlan = std::optional<QByteArray>;

// Year without leading zeros, two-digit month and day, ".txt": 4 April 2003 gives 20030404.txt.
QByteArray PlanFileName(QDate date);

// The day a plan file's name stands for; invalid for a name no day gives (the inputs may give any).
QDate PlanFileDay(QByteArrayView name);

// The three input texts joined as they are, then ".txt"; nothing is trimmed, padded or checked.
QByteArray InputFileName(QByteArrayView yearText, QByteArrayView monthText, QByteArrayView dayText);

// True when the file exists and holds at least one byte. Never creates a file.
bool PlanHasText(QByteArrayView name);

// Reads the plan and hands each line to onLine, in order, without its line break. Reading rules: every CR
// is dropped, a SUB byte ends the content, LF ends a line, a NUL cuts its line short; a last line without
// a line break counts only when it has text. Lines of any length are delivered whole.
// A missing file is read as empty and is not created: in a shared folder an empty file would travel to the
// other machines and win over a plan written there meanwhile. A read-only file cannot be opened, nor a file
// larger than PlanSizeLimit, nor a dangling link. Empty: there was no file, or its content held nothing but
// CR bytes; onLine was not called. CannotOpen may come after some lines were handed over (the file grew past
// the limit): the caller drops them.
TLoadResult LoadPlanLines(QByteArrayView name, const std::function<void(QByteArrayView line)> &onLine);

// How a plan's bytes are text. Plans are CP932, but editors on Windows and Linux save new files as UTF-8.
enum class TPlanEncoding { Cp932, Utf8 };

// Decided over the whole content (the bytes before a SUB): UTF-8 when it starts with a UTF-8 byte order
// mark, or when it is valid UTF-8 and holds a character of three or more bytes (any Japanese text does),
// unless the same bytes also read as CP932 and that reading is the more ordinary Japanese: kana, common
// (JIS level 1) kanji and full-width punctuation count for a reading, rare kanji, half-width katakana and
// other symbols against it. Everything else is CP932: CP932 Japanese text is seldom valid UTF-8, but a few
// characters can be ("ﾃｽ" is C3 BD, "驍ア" is E9 82 83 41), and those must stay what they are.
TPlanEncoding PlanEncoding(QByteArrayView content);

// Lines as delivered by one load, joined by LF, as text; a UTF-8 byte order mark is dropped.
QString DecodePlanText(QByteArrayView lines, TPlanEncoding encoding);

// What one load found besides the lines.
struct TPlanRead {
    TLoadResult result = TLoadResult::CannotOpen;
    TPlanEncoding encoding = TPlanEncoding::Cp932;
    // A 128-bit hash of every byte of the file as this very read saw them (also those after a SUB); empty
    // when there was no file or it could not be read. Taken in the same read as the lines, so that it is the
    // hash of what was shown.
    QByteArray hash;
    // There was no file under the name (result Empty); nothing was created.
    bool missing = false;
};

// LoadPlanLines, telling also the content's encoding and hash.
TPlanRead ReadPlan(QByteArrayView name, const std::function<void(QByteArrayView line)> &onLine);

// The hash ReadPlan gives for the file as it is now, without creating it; nullopt when there is no plan file
// under the name or it cannot be read. A file too large to be a plan gives a value no read ever gives.
std::optional<QByteArray> PlanFileHash(QByteArrayView name);

// Every byte of the plan file under the name as it is now, CRs, a SUB and what follows it included; without
// creating it. nullopt when there is no plan file under the name (nothing, a folder, a FIFO, a dangling link),
// it cannot be read, or it is larger than PlanSizeLimit. What a save is about to replace or a delete to remove,
// read so that it can be kept first.
std::optional<QByteArray> PlanFileBytes(QByteArrayView name);

// The hash ReadPlan gives once StorePlanLines has stored these lines.
QByteArray PlanLinesHash(const QList<QByteArray> &lines);

// Whether the file under the name still holds what was expected (see TExpectedPlan). Unreadable: it holds
// something that could not be read to compare. When changed, now (if given) receives the file's hash.
enum class TPlanCheck { AsExpected, Changed, Unreadable };
TPlanCheck CheckPlan(QByteArrayView name, const TExpectedPlan &expected, QByteArray *now = nullptr);

// Runs in every save and delete right before the plan is compared for the last time and then replaced or
// removed: where a test plays another program that writes the plan just then. nullptr: nothing runs.
void SetBeforeReplaceHook(std::function<void()> hook);

// Whether fileName is a copy that a sync tool left beside the plan file planName after two machines changed
// it at once: base.sync-conflict-20261212-152312-ZADSZNJ.txt, "base (conflicted copy 2026-12-12 152312).txt"
// or "base (name's conflicted copy 2026-12-12).txt" for the plan base.txt.
bool IsConflictCopy(const QString &fileName, const QString &planName);

// The names of the plan's conflict copies in the current directory, sorted. They are only named here:
// nothing opens, changes or removes them.
QStringList ConflictCopies(QByteArrayView planName);

// Replaces the file's content with the lines joined by CR LF (no line break after the last one).
// The new content is written to a file beside it and moved over it only once every byte is written and on
// disk, so a failed write (WriteFailed), a crash or a kill leaves the old file byte for byte as it was; what
// an interrupted save left beside it is removed by the next save of the same plan, and once Stored is
// returned the new plan survives a power cut. A read-only file, or one the user may not write, cannot be
// opened and is not touched. A replaced file keeps its mode, its owner and group where the process may set
// them, its ACL and its extended attributes; the new text is readable by its owner alone until it has them.
// A plan reached through a symbolic link is replaced beside its target and the link stays; a hard link to
// the plan keeps the old content.
// With an expected content, the plan is compared with it once more right before the replace, after the
// new text is on disk (which takes seconds on a slow share): a version that arrived meanwhile is kept and
// ChangedElsewhere returned.
TStoreResult StorePlanLines(QByteArrayView name, const QList<QByteArray> &lines,
                            const TExpectedPlan &expected = std::nullopt);

// Deletes the file. Fails when it is missing, read-only, no plan (see above) or cannot be removed. A symbolic
// link is removed itself: the file it leads to, outside the plan's name, stays.
bool RemovePlanFile(QByteArrayView name);
// The same, compared with the expected content right before the file is removed.
TRemoveResult RemovePlanFile(QByteArrayView name, const TExpectedPlan &expected);
