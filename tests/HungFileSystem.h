// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// A folder whose every file system call hangs while told to, as on a network share whose server went away,
// without FUSE: the test program defines the C library's path functions itself (a program's own definitions
// come before the library's), and each one that names a path in the folder, or a relative path, waits on
// whichever thread calls it, Qt's calls and ours alike. Linux with glibc; include it in one test program only.

#include <QByteArray>
#include <QDir>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace hung {

struct TState {
    std::atomic<bool> armed{false}; // read first, without the lock, by every call of the process
    std::mutex mutex;
    std::condition_variable released;
    QByteArray folder; // absolute, ending in '/'
    int hung = 0;      // calls that hung since Hang()
    int timedOut = 0;  // calls that gave up waiting
};

inline TState &State()
{
    static TState state;
    return state;
}

// Waits, at most 5 s, while calls on the path hang. Nothing here may call a function defined below.
inline void MaybeHang(const char *path)
{
    TState &state = State();
    if (!path || !state.armed.load())
        return;
    std::unique_lock lock(state.mutex);
    const bool inFolder = path[0] != '/'
        || std::strncmp(path, state.folder.constData(), size_t(state.folder.size())) == 0
        || std::strncmp(path, state.folder.constData(), size_t(state.folder.size() - 1)) == 0;
    if (!state.armed.load() || !inFolder)
        return;
    ++state.hung;
    // A call that waited this long stalled its thread: the folder gives up hanging, so that the test fails
    // in seconds rather than once for every call.
    if (!state.released.wait_for(lock, std::chrono::seconds(5), [&state] { return !state.armed.load(); })) {
        ++state.timedOut;
        state.armed = false;
        state.released.notify_all();
    }
}

// From now on, calls naming a path in the folder (or a relative one) hang until Release().
inline void Hang(const QString &folder)
{
    TState &state = State();
    const std::lock_guard lock(state.mutex);
    state.folder = QDir(folder).absolutePath().toLocal8Bit() + '/';
    state.hung = 0;
    state.timedOut = 0;
    state.armed = true;
}

inline void Release()
{
    TState &state = State();
    {
        const std::lock_guard lock(state.mutex);
        state.armed = false;
    }
    state.released.notify_all();
}

inline int Hung()
{
    const std::lock_guard lock(State().mutex);
    return State().hung;
}

inline int TimedOut()
{
    const std::lock_guard lock(State().mutex);
    return State().timedOut;
}

template <typename F>
F Real(F, const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace hung

// The C library's own, reached through the next definition in the search order.
#define HUNG_CALL(function, path, ...)                                                                                 \
    do {                                                                                                               \
        hung::MaybeHang(path);                                                                                         \
        static const auto real = hung::Real(&::function, #function);                                                   \
        return real(__VA_ARGS__);                                                                                      \
    } while (false)

extern "C" {

int stat(const char *__restrict path, struct stat *__restrict buffer) noexcept
{
    HUNG_CALL(stat, path, path, buffer);
}
int stat64(const char *__restrict path, struct stat64 *__restrict buffer) noexcept
{
    HUNG_CALL(stat64, path, path, buffer);
}
int lstat(const char *__restrict path, struct stat *__restrict buffer) noexcept
{
    HUNG_CALL(lstat, path, path, buffer);
}
int lstat64(const char *__restrict path, struct stat64 *__restrict buffer) noexcept
{
    HUNG_CALL(lstat64, path, path, buffer);
}
int fstatat(int directory, const char *__restrict path, struct stat *__restrict buffer, int flags) noexcept
{
    HUNG_CALL(fstatat, path, directory, path, buffer, flags);
}
int fstatat64(int directory, const char *__restrict path, struct stat64 *__restrict buffer, int flags) noexcept
{
    HUNG_CALL(fstatat64, path, directory, path, buffer, flags);
}
int statx(int directory, const char *__restrict path, int flags, unsigned int mask,
          struct statx *__restrict buffer) noexcept
{
    HUNG_CALL(statx, path, directory, path, flags, mask, buffer);
}
int access(const char *path, int mode) noexcept
{
    HUNG_CALL(access, path, path, mode);
}
DIR *opendir(const char *path)
{
    HUNG_CALL(opendir, path, path);
}
char *realpath(const char *__restrict path, char *__restrict resolved) noexcept
{
    HUNG_CALL(realpath, path, path, resolved);
}
int inotify_add_watch(int fd, const char *path, uint32_t mask) noexcept
{
    HUNG_CALL(inotify_add_watch, path, fd, path, mask);
}

// A mode comes only with a file that may be created.
#define HUNG_MODE(flags)                                                                                               \
    mode_t mode = 0;                                                                                                   \
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {                                                       \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = va_arg(arguments, mode_t);                                                                              \
        va_end(arguments);                                                                                             \
    }

int open(const char *path, int flags, ...)
{
    HUNG_MODE(flags);
    HUNG_CALL(open, path, path, flags, mode);
}
int open64(const char *path, int flags, ...)
{
    HUNG_MODE(flags);
    HUNG_CALL(open64, path, path, flags, mode);
}
int openat(int directory, const char *path, int flags, ...)
{
    HUNG_MODE(flags);
    HUNG_CALL(openat, path, directory, path, flags, mode);
}
int openat64(int directory, const char *path, int flags, ...)
{
    HUNG_MODE(flags);
    HUNG_CALL(openat64, path, directory, path, flags, mode);
}

#undef HUNG_MODE
#undef HUNG_CALL

} // extern "C"
