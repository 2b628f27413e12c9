#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// The system calls the file writers make, called through one table so that a
// test can make any of them fail the way a full disk, a network file system
// or a removed folder does: the writers' own checks are then what is tested,
// not a stand-in for them. Production code never changes the table.
struct SysCalls
{
    int (*open)(const char *path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void *data, size_t length);
    ssize_t (*pwrite)(int fd, const void *data, size_t length, off_t offset);
    int (*fdatasync)(int fd);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat *st);
    int (*rename)(const char *from, const char *to);
    // A rename that fails with EEXIST instead of replacing a file at to;
    // EINVAL or ENOSYS where the file system cannot do it atomically.
    int (*renameNoReplace)(const char *from, const char *to);
    int (*unlink)(const char *path);
};

// The table in use.
const SysCalls &sysCalls();
// The system's own calls.
const SysCalls &realSysCalls();
// Replaces the table (tests only); realSysCalls() restores it.
void setSysCallsForTesting(const SysCalls &calls);
