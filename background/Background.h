// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Work that reads or writes files which may sit on a share whose server went away: run off the window's
// thread, so that the window answers while it waits, and waited for by nobody, so that 終了 ends the
// program at once. Its result goes to the object that asked, in that object's thread, unless the object is
// gone by then; the object's end neither waits for the work nor stops it (see TCancel for that).

#include <QMetaObject>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace background {

// The threads of such work. Not Qt's global pool, which QCoreApplication waits for as it ends: a read on a
// hung share would hold the quit for as long as the share hangs (for ever on a hard NFS mount). Never
// destroyed, for the same reason; the process's end takes a thread that still waits. A thread waiting on a
// share holds one place: the pool has room for many, so that a hung share does not hold up other work.
QThreadPool *Pool();

// A flag the asking object sets when it no longer wants the result (it is closed or replaced, the program
// ends); the work looks at it between its steps.
using TCancel = std::shared_ptr<std::atomic_bool>;
inline TCancel NewCancel()
{
    return std::make_shared<std::atomic_bool>(false);
}

// Where a result goes: the receiver's thread, while the receiver exists. Made in the receiver's thread, and
// copied freely into the work.
class TReply {
public:
    explicit TReply(QObject *receiver);
    // From any thread, once: call runs in the receiver's thread, unless the receiver is destroyed first.
    void Post(std::function<void()> call) const;

private:
    struct TState {
        QMutex lock;
        QObject *receiver; // null once it is destroyed
        QMetaObject::Connection watch;
    };
    std::shared_ptr<TState> state_;
};

// Runs work() on Pool() and hands what it returns to done, in receiver's thread, unless receiver is destroyed
// first.
template <class Work, class Done>
void Run(QObject *receiver, Work work, Done done)
{
    Start([reply = TReply(receiver), work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        reply.Post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

// Runs task on Pool().
void Start(std::function<void()> task);

} // namespace background
