// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The drafts of one plans folder: the text the user typed for a day and has not saved. They live in the
// user's own data folder, never in the plans folder, so that a sync tool never sees one and typing writes
// nothing beside the plans. Each plans folder gets a folder of its own, named by a hash of its absolute path
// (a folder removed and made again at the same path keeps its drafts; on Unix a renamed or moved one takes
// them over, see FolderIdentity.h), with a small text file in it that names the path. One UTF-8 file per
// day, 20030404.txt, so that text Shift_JIS lacks is kept too.
//
// The drafts are readable by the user alone: on Unix the folders are made 0700 and the files 0600 from the
// start. A draft is replaced in one step and put on disk before Store returns: a crash or a power cut leaves
// the old draft or the new one, never a part of either.
//
// Nothing here throws: every failure is a return value, and ErrorString() says what went wrong.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class TDraftStore {
public:
    // plansFolder: the plans folder's absolute path. base: the folder holding every plans folder's drafts.
    // Cheap: one look into the data folder (and, when this path has none, a look for drafts this folder kept
    // under another path); nothing is made until the first call that needs it.
    explicit TDraftStore(const QString &plansFolder, const QString &base = DefaultBase());

    // The user's data folder's "drafts".
    static QString DefaultBase();

    // Keeps text as the day's draft, in place of the one before. False when it could not be kept; the
    // draft before is then still there.
    bool Store(QDate day, const QString &text);
    // The day's draft, or nullopt when it has none (or it cannot be read).
    std::optional<QString> Load(QDate day);
    // Ends the day's draft. True when the day has no draft now.
    bool Remove(QDate day);

    // What the day's plan file held when the draft began: the content's hash, or empty for no file. A save of
    // the draft in a later run then still sees a change made elsewhere meanwhile. Kept beside the draft
    // (20030404.base) until Remove.
    bool StoreBase(QDate day, const QByteArray &planHash);
    // nullopt when none was kept.
    std::optional<QByteArray> Base(QDate day) const;

    // Text that belongs to no day yet (the date inputs named none, or a day whose draft the editor had not
    // shown) is kept as a loose draft: one file per such text, named by its id, never counted among the days.
    struct TLoose {
        QString id;
        QDateTime modified;
        QString text;
    };
    // A new id, never given before in this folder.
    QString NewLooseId();
    bool StoreLoose(const QString &id, const QString &text);
    bool RemoveLoose(const QString &id);
    // Every loose draft, newest first.
    QList<TLoose> LooseDrafts() const;

    // The days that have a draft, in order. The folder is listed once, at the first question; after that the
    // answers follow this store's own writes, so that asking for a month's days reads nothing. Rescan() lists
    // the folder again, for drafts removed or added by anything else.
    QList<QDate> Days();
    bool HasDraft(QDate day);
    void Rescan();

    // This plans folder's own folder of drafts.
    QString Folder() const { return folder_; }
    QString ErrorString() const { return error_; }

private:
    bool MakeFolder();
    QString PathOf(QDate day) const;
    QString BasePathOf(QDate day) const;
    QString LoosePathOf(const QString &id) const;
    void ListOnce();
    bool Fail(const QString &why);

    QString plansFolder_;
    QString base_;
    QString folder_;
    QString error_;
    QSet<QDate> days_;
    bool listed_ = false;
};
