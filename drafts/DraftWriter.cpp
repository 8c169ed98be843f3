// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "DraftWriter.h"

#include "DraftStore.h"

#include <QTimer>

#include <algorithm>
#include <utility>

TDraftWriter::TDraftWriter(TDraftStore &store, QObject *parent)
    : TDraftWriter(
        [&store](QDate day, const QString &text, QString &why) {
            // Nothing typed is nothing to keep: an emptied editor ends the day's draft instead.
            const bool kept = text.isEmpty() ? store.Remove(day) : store.Store(day, text);
            if (!kept)
                why = store.ErrorString();
            return kept;
        },
        parent)
{}

TDraftWriter::TDraftWriter(TWrite write, QObject *parent)
    : QObject(parent), write_(std::move(write)), pause_(new QTimer(this))
{
    pause_->setObjectName(QStringLiteral("draftPause"));
    pause_->setSingleShot(true);
    connect(pause_, &QTimer::timeout, this, &TDraftWriter::Flush);
}

void TDraftWriter::Changed(QDate day, TText text)
{
    if (day_ && *day_ != day)
        Flush();
    if (!day_)
        waiting_.start();
    day_ = day;
    text_ = std::move(text);
    const std::chrono::milliseconds waited(waiting_.elapsed());
    pause_->start(std::clamp(longestWait_ - waited, std::chrono::milliseconds(0), interval_));
}

void TDraftWriter::Changed(QDate day, const QString &text)
{
    Changed(day, [text] { return text; });
}

bool TDraftWriter::Flush()
{
    if (!day_)
        return true;
    pause_->stop();
    const QDate day = *day_;
    ++writes_;
    QString why;
    if (!write_(day, text_(), why)) {
        // Tried again after the whole pace: a disk that refuses would otherwise be asked at every key, and a
        // disk that frees up keeps the text without another key.
        waiting_.start();
        pause_->start(longestWait_);
        emit StoreFailed(day, why);
        return false;
    }
    day_.reset();
    text_ = nullptr;
    emit Stored(day);
    return true;
}

void TDraftWriter::Forget(QDate day)
{
    if (day_ != day)
        return;
    pause_->stop();
    day_.reset();
    text_ = nullptr;
}

std::optional<QDate> TDraftWriter::Pending() const
{
    return day_;
}

void TDraftWriter::SetPace(std::chrono::milliseconds interval, std::chrono::milliseconds longestWait)
{
    interval_ = interval;
    longestWait_ = std::max(longestWait, interval);
}
