// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Background.h"

#include <QMutexLocker>
#include <QThreadPool>

namespace background {

QThreadPool *Pool()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(64);
        return threads;
    }();
    return pool;
}

void Start(std::function<void()> task)
{
    Pool()->start(std::move(task));
}

TReply::TReply(QObject *receiver) : state_(std::make_shared<TState>())
{
    state_->receiver = receiver;
    // destroyed comes in the receiver's thread, from its destructor: nothing is posted to it after that.
    state_->watch = QObject::connect(receiver, &QObject::destroyed, [state = state_] {
        const QMutexLocker locker(&state->lock);
        state->receiver = nullptr;
    });
}

void TReply::Post(std::function<void()> call) const
{
    const QMutexLocker locker(&state_->lock);
    if (!state_->receiver)
        return;
    // A call posted and not yet run when the receiver goes is dropped with it. Once run, the watch is no
    // longer needed, and would otherwise stay until the receiver is destroyed.
    QMetaObject::invokeMethod(
        state_->receiver,
        [state = state_, call = std::move(call)] {
            QObject::disconnect(state->watch);
            call();
        },
        Qt::QueuedConnection);
}

} // namespace background
