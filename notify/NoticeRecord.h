// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The once-a-day record: the last day whose notice was dealt with, for one plans folder. It lives in the
// user's own data folder, never in the plans folder (a sync tool would carry it to another machine, whose
// planner would then keep quiet), one small file per plans folder, named by a hash of the folder's path, so
// that two plans folders each get their notice.

#include <QDate>
#include <QString>

namespace notify {

class TNoticeRecord {
public:
    // plansFolder: the plans folder's absolute path. base: the folder holding every plans folder's record.
    // Cheap: nothing is read or made until asked.
    explicit TNoticeRecord(const QString &plansFolder, const QString &base = DefaultBase());

    // The user's data folder's "notices".
    static QString DefaultBase();

    // The last day whose notice was dealt with; invalid when none was (or the record cannot be read).
    QDate Done() const;
    // Records the day, replacing the one before in one step. False when it could not be kept.
    bool SetDone(QDate day);

    QString Path() const { return path_; }

private:
    QString plansFolder_;
    QString path_;
};

} // namespace notify
