// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Keeps an iCalendar file up to date with the plans folder: the window calls Update after each successful
// 保存 and 削除 with the path the user chose (empty: the automatic export is off). The export runs beside the
// window, one at a time; Updates that come while one runs make one more run after it, with the last path. The
// file is replaced atomically, and left untouched when its bytes would stay the same (see ExportIcs).

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <optional>

namespace planexport {

class TAutoExport : public QObject {
    Q_OBJECT
public:
    explicit TAutoExport(QObject *parent = nullptr);
    // Finishes what was asked for: the running export, then the one still waiting, so that the file holds the
    // plans as the last 保存 or 削除 left them even when the window closes right after it.
    ~TAutoExport() override;

    // Exports the plans of the current directory to icsPath; nothing when icsPath is empty.
    void Update(const QString &icsPath);

    bool IsRunning() const { return running_; }

signals:
    // After each run, in this object's thread: failure is empty when the file holds the plans, else the message
    // for the user (the file could not be written, or plans could not be read and are named).
    void Finished(const QString &icsPath, const QString &failure);

private:
    struct TRequest {
        QString folder;
        QString path;
    };
    void Start(const TRequest &request);
    void RunFinished();

    QFutureWatcher<QString> watcher_;
    QString runningPath_;
    bool running_ = false;
    std::optional<TRequest> waiting_;
};

} // namespace planexport
