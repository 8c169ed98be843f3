// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Keeps an iCalendar file up to date with a plans folder: the window calls Update after each successful 保存
// and 削除 with the folder's file (empty: the automatic export is off). The export runs beside the window
// (background::Pool), one at a time; Updates that come while one runs make one more run after it, with the
// last request. The file is written as ExportIcs writes it.
//
// Nothing waits for an export: the window's end leaves a run that waits on a share to the process's end. So
// that the file still comes to hold what the last 保存 or 削除 left, each Update notes the folder in the
// user's data folder until a run has followed it; the window's next start in that folder asks Pending and
// exports again.

#include "Background.h"

#include <QObject>
#include <QString>

#include <optional>

namespace planexport {

class TAutoExport : public QObject {
    Q_OBJECT
public:
    struct TRequest {
        QString folder;       // the plans folder, absolute
        QString path;         // the file; empty when the folder's export is off
        QString calendarName; // empty: the folder's default
    };

    // notes: the folder of the notes of exports not yet done; the user's data folder by default.
    explicit TAutoExport(QObject *parent = nullptr, QString notes = DefaultNotesFolder());
    // Stops the running export at its next step, and waits for nothing.
    ~TAutoExport() override;

    static QString DefaultNotesFolder();

    void Update(const TRequest &request);
    // Whether an export of the folder was asked for and no run followed it (the program ended first).
    bool Pending(const QString &folder) const;

    bool IsRunning() const { return running_.has_value(); }

signals:
    // After each run, in this object's thread: failure is empty when the file holds the plans, else the message
    // for the user (the file could not be written, or the folder or some plans could not be read).
    void Finished(const QString &icsPath, const QString &failure);

private:
    void Start(const TRequest &request);
    void RunFinished(const QString &failure);
    QString NotePath(const QString &folder) const;
    void Note(const QString &folder);
    void Forget(const QString &folder);

    QString notes_;
    std::optional<TRequest> running_;
    std::optional<TRequest> waiting_;
    background::TCancel cancel_;
};

} // namespace planexport
