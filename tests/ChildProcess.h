// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Runs body in a child process and returns its exit code (128 + the signal when one ended it): for what must
// not touch the test process's limits, mounts or identity (a file size limit, an unprivileged user).
//
// Every wait on a child has a deadline: a child that hangs is killed and named within seconds, where ctest's
// own time-out would end the whole test program minutes later without saying which child it waited for.

#include <QDebug>
#include <QElapsedTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// What InChild returns for a child it had to kill at its deadline; no exit code or signal gives it.
constexpr int ChildHung = -2;
constexpr std::chrono::seconds ChildDeadline{20};

template <class Body>
int InChild(const char *name, Body body, std::chrono::milliseconds deadline = ChildDeadline)
{
    const pid_t pid = fork();
    if (pid < 0) {
        qWarning("cannot start the child '%s'", name);
        return -1;
    }
    if (pid == 0)
        _exit(body());
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    for (;;) {
        const pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == pid)
            break;
        if (reaped < 0 && errno != EINTR) {
            qWarning("lost the child '%s'", name);
            return -1;
        }
        if (timer.hasExpired(deadline.count())) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            qWarning("the child '%s' was still running after %lld ms and was killed", name,
                     static_cast<long long>(deadline.count()));
            return ChildHung;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads one byte a child writes into a pipe; false when none came before the deadline or the pipe closed.
inline bool ReadFromChild(int fd, char &byte, std::chrono::milliseconds deadline = ChildDeadline)
{
    pollfd ready{fd, POLLIN, 0};
    int polled = 0;
    do
        polled = poll(&ready, 1, static_cast<int>(deadline.count()));
    while (polled < 0 && errno == EINTR);
    return polled == 1 && read(fd, &byte, 1) == 1;
}
