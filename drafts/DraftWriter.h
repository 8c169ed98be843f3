// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The pace of draft writes: not one per key, yet never far behind the keys. A change is stored once the
// changes pause for the interval (2 s), and while they go on, at the latest the longest wait (5 s) after the
// first change not yet stored, so that steady typing is kept too. Flush() stores at once, for whatever is
// about to replace the editor or end the program. An empty text ends the day's draft instead of keeping it.
//
// The text is asked for only when it is stored, so that a key costs a timer's restart and no copy of the
// editor. Everything runs on the thread that owns the writer.

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class TDraftStore;

class TDraftWriter : public QObject {
    Q_OBJECT

public:
    using TText = std::function<QString()>;
    // Keeps the text as the day's draft; false with why when it could not.
    using TWrite = std::function<bool(QDate day, const QString &text, QString &why)>;

    // Writes into the store, which must outlive the writer.
    explicit TDraftWriter(TDraftStore &store, QObject *parent = nullptr);
    // Writes through write, for a caller that decides where the text goes only when it is written.
    explicit TDraftWriter(TWrite write, QObject *parent = nullptr);

    // The day's text changed; text gives it when it is stored, and must stay callable until then (or until
    // Flush or Forget). A change for another day than the one pending stores that one's text at once.
    void Changed(QDate day, TText text);
    void Changed(QDate day, const QString &text);
    // Stores what is pending now: for a switch to another day, quitting, the session's end. True when
    // nothing is pending any more; after a failure the change stays pending and is tried again after the
    // longest wait, at the next change or at Flush.
    bool Flush();
    // Drops the day's pending change unstored: its draft just ended (saved, deleted or discarded), and a
    // late write would bring it back.
    void Forget(QDate day);

    // The day whose change is waiting to be stored, if any.
    std::optional<QDate> Pending() const;
    // How many times a draft was written (tried), for bench/run's figure.
    int WriteCount() const { return writes_; }

    // For tests and benches; the longest wait is at least the interval.
    void SetPace(std::chrono::milliseconds interval, std::chrono::milliseconds longestWait);

signals:
    void Stored(QDate day);
    void StoreFailed(QDate day, const QString &why);

private:
    TWrite write_;
    QTimer *pause_;
    std::chrono::milliseconds interval_{2000};
    std::chrono::milliseconds longestWait_{5000};
    // Since the first change that is not stored yet.
    QElapsedTimer waiting_;
    std::optional<QDate> day_;
    TText text_;
    int writes_ = 0;
};
