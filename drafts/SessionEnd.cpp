// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SessionEnd.h"

#include <QtGlobal>

#include <utility>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr int Caught[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the signal handler to the event loop: a handler may do next to nothing itself, but it may
// write one byte. -1 while no TSessionEnd catches the signals.
int pipeRead = -1;
int pipeWrite = -1;
struct sigaction before[std::size(Caught)];

extern "C" void OnSignal(int signal)
{
    const int savedErrno = errno;
    const char number = static_cast<char>(signal);
    // Nonblocking: a full pipe already holds a signal that will end the process.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &number, 1);
    errno = savedErrno;
}

// Ends the process by the signal, as its default disposition would have.
void EndBy(int signal)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}
#endif

} // namespace

TSessionEnd::TSessionEnd(QObject *parent) : TSessionEnd(TEnd(), parent)
{}

TSessionEnd::TSessionEnd(TEnd end, QObject *parent) : QObject(parent), end_(std::move(end))
{
#ifdef Q_OS_UNIX
    if (!end_)
        end_ = EndBy;
    int fds[2];
    if (pipeRead >= 0 || ::pipe(fds) != 0) {
        qWarning("the session's end cannot be caught: %s", pipeRead >= 0 ? "it is caught already" : "no pipe");
        return;
    }
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    pipeRead = fds[0];
    pipeWrite = fds[1];
    notifier_ = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TSessionEnd::Arrived);
    struct sigaction caught {};
    caught.sa_handler = OnSignal;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Caught); ++i)
        ::sigaction(Caught[i], &caught, &before[i]);
#endif
}

TSessionEnd::~TSessionEnd()
{
#ifdef Q_OS_UNIX
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < std::size(Caught); ++i)
        ::sigaction(Caught[i], &before[i], nullptr);
    delete notifier_;
    ::close(pipeRead);
    ::close(pipeWrite);
    pipeRead = pipeWrite = -1;
#endif
}

void TSessionEnd::Arrived()
{
#ifdef Q_OS_UNIX
    char number = 0;
    if (::read(pipeRead, &number, 1) != 1)
        return;
    emit Ending();
    end_(number);
#endif
}
