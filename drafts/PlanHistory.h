// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The plan history of one plans folder: a plan's bytes kept right before 保存 replaced them or 削除 removed
// them, and a draft's text kept when the draft ended unsaved, so that no mistaken click loses a plan for
// ever. Each kept text is a version of a plan file's name ("20030404.txt"; names of days no calendar has,
// such as "20030431.txt", are plan names too).
//
// The history lives in the user's own data folder beside the drafts, never in the plans folder, so that a sync
// tool never sees it: one folder per plans folder (PlansFolderData), in it one folder per plan name, in that
// one file per version, named by the time it was kept (UTC) and why: 20261213T120512.345Z-saved.txt. The
// file holds the bytes exactly as they were kept (a plan's CP932 or UTF-8, CR LF, a SUB and all; a draft's
// text as UTF-8), so that a person can copy one back by hand too. Folders 0700, files 0600, each file
// written whole and put on disk before Keep returns (OwnFiles).
//
// Bound: each name keeps at least its last KeptVersions versions and every version of the last KeptDays
// days; older ones go as the name gets a new version. The same bytes kept twice in a row for the same reason
// are stored once, under the later time: saving an unchanged plan again adds no version.
//
// Nothing here throws: every failure is a return value, and ErrorString() says what went wrong.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class TPlanHistory {
public:
    enum class TWhy {
        Saved,   // 保存 replaced it
        Deleted, // 削除 removed it
        Draft,   // a draft ended unsaved
    };

    struct TVersion {
        QDateTime when; // when it was kept, in UTC
        TWhy why = TWhy::Saved;
        // The first line that holds more than spaces, trimmed; a long one cut, ending in "…". Empty when no
        // line holds text.
        QString firstLine;
        QString path; // the version's file
    };

    // The time it is now, in UTC; a test sets its own.
    using TClock = std::function<QDateTime()>;

    static constexpr int KeptVersions = 20;
    static constexpr int KeptDays = 30;
    // The longest first line given whole, in characters.
    static constexpr int FirstLineLength = 100;

    // plansFolder: the plans folder's absolute path. base: the folder holding every plans folder's history.
    // Cheap: nothing is read or made until the first call that needs it.
    explicit TPlanHistory(const QString &plansFolder, const QString &base = DefaultBase(), TClock clock = {});

    // The user's data folder's "history".
    static QString DefaultBase();

    // Keeps bytes as the newest version of the plan name: a plan's bytes exactly as its file held them, or
    // for a draft the UTF-8 of its text. Empty bytes hold nothing to keep: true, nothing written. Then drops
    // the versions of the name past the bound. False when the version could not be kept.
    bool Keep(const QByteArray &planName, TWhy why, const QByteArray &bytes);

    // The name's versions, newest first; empty when it has none (or they cannot be listed).
    QList<TVersion> Versions(const QByteArray &planName) const;

    // A version's bytes as they were kept; nullopt when it cannot be read (removed meanwhile).
    std::optional<QByteArray> Bytes(const TVersion &version) const;
    // A version as text: a plan's bytes read as the planner reads a plan file (its encoding found, CR LF
    // as LF, a SUB ending the content), a draft's as UTF-8.
    std::optional<QString> Text(const TVersion &version) const;

    // How a version is named in a list: the first line of the text that holds more than spaces, trimmed, and
    // cut to FirstLineLength characters, ending in "…", when longer. Also for a draft that is no version.
    static QString FirstLine(const QString &text);

    // This plans folder's own folder of history.
    QString Folder() const { return folder_; }
    QString ErrorString() const { return error_; }

private:
    QString NameFolder(const QByteArray &planName) const;
    bool MakeFolders(const QString &nameFolder);
    bool Fail(const QString &why) const;

    QString plansFolder_;
    QString base_;
    QString folder_;
    TClock clock_;
    QSet<QString> made_; // name folders this object made or found
    mutable QString error_;
};
