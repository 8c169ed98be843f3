// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// What the day's notice says: the day in full as the tray's tooltip writes it (the era year unless turned
// off, the holiday's name), and the first lines of the plan that say something, each short enough for a
// notification's popup.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace notify {

struct TNotice {
    QDate day;
    QString summary; // the day: "令和8年5月5日 火曜日 こどもの日"
    QString body;    // the plan's first lines, one a line; "…" on a last line of its own when more follow
};

// The notice of a day's plan, from its lines; nullopt when no line says anything (an empty plan, blank
// lines only), as there is nothing to tell.
std::optional<TNotice> NoticeOf(QDate day, const QStringList &lines, bool era);

// The day's plan in the current directory, read as the window reads it (CP932 or UTF-8), then NoticeOf.
// Only the first lines are read whole, and of a line only its start. nullopt also when there is no plan or
// it cannot be read. May wait on a share that does not answer: ReadNoticeLater keeps that off the UI thread.
std::optional<TNotice> ReadNotice(QDate day, bool era);

// ReadNotice on a thread of its own, told on the reader's thread. A read that hangs is never waited for, not
// even when the reader goes or the program ends; it tells nobody afterwards.
class TNoticeReader : public QObject {
    Q_OBJECT

public:
    explicit TNoticeReader(QObject *parent = nullptr);
    ~TNoticeReader() override;

    void Read(QDate day, bool era);

signals:
    void Finished(const std::optional<notify::TNotice> &notice);

private:
    struct TOwner;
    std::shared_ptr<TOwner> owner_;
};

} // namespace notify
