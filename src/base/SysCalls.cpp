/*
 * Builds the table of system calls that the file writers go through. Off Windows, each entry
 * forwards to the matching POSIX call, and renameNoReplace uses renameat2 with RENAME_NOREPLACE;
 * on Windows, every entry sets errno to ENOSYS and returns -1. current() holds a copy made from
 * kReal on first use: sysCalls() returns it and setSysCallsForTesting overwrites it.
 * realSysCalls() always returns kReal unchanged, so a test can put it back.
 */
#include "base/SysCalls.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// Only what a Windows build compiles against; its ReplaceFile takes another way.
int unsupported() { return errno = ENOSYS, -1; }
const SysCalls kReal = {
    [](const char *, int, mode_t) { return unsupported(); },
    [](int, const void *, size_t) -> ssize_t { return unsupported(); },
    [](int, const void *, size_t, off_t) -> ssize_t { return unsupported(); },
    [](int) { return unsupported(); },
    [](int) { return unsupported(); },
    [](int) { return unsupported(); },
    [](int, struct stat *) { return unsupported(); },
    [](const char *, const char *) { return unsupported(); },
    [](const char *, const char *) { return unsupported(); },
    [](const char *) { return unsupported(); },
};
#else
const SysCalls kReal = {
    [](const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int fd, const void *data, size_t length) { return ::write(fd, data, length); },
    [](int fd, const void *data, size_t length, off_t offset) { return ::pwrite(fd, data, length, offset); },
    [](int fd) { return ::fdatasync(fd); },
    [](int fd) { return ::fsync(fd); },
    [](int fd) { return ::close(fd); },
    [](int fd, struct stat *st) { return ::fstat(fd, st); },
    [](const char *from, const char *to) { return ::rename(from, to); },
    [](const char *from, const char *to) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); },
    [](const char *path) { return ::unlink(path); },
};
#endif

SysCalls &current()
{
    // A static local copy, so replacing the table never alters kReal.
    static SysCalls calls = kReal;
    return calls;
}

} // namespace

const SysCalls &sysCalls() { return current(); }

const SysCalls &realSysCalls() { return kReal; }

void setSysCallsForTesting(const SysCalls &calls) { current() = calls; }
