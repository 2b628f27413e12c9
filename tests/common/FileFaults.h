#pragma once

#include "base/ReplaceFile.h"
#include "base/SysCalls.h"
#include "base/WorkFiles.h"

#include <QFile>
#include <QHash>
#include <QString>

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>

// Faults injected where the writers meet the system: open, write, sync, close
// and rename fail as they do on a full disk or a network file system, and the
// writers' own checks are what is tested.
//
// A fault sees the file a call is about: for a work file written beside a
// target, the target's path (so "files ending in .dat" means the DATs).
enum class FileStep { Open, Write, Sync, Close, Rename };

// Returns 0 to let the call through, else the error number it fails with.
// For a write, bytes is its length; a fault may lower it to let only that
// much through (a short write) and return 0.
using FileFault = std::function<int(const QString &path, FileStep step, qint64 &bytes)>;

namespace filefaults_detail {

struct State
{
    std::mutex lock;
    FileFault fault;
    QHash<int, QString> paths; // open descriptors and the files they are about
};

inline State &state()
{
    static State s;
    return s;
}

inline QString aboutPath(const char *native)
{
    const QString path = QFile::decodeName(native);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (const std::optional<QString> target = workfiles::targetNameOf(QStringView(path).sliced(slash + 1)))
        return path.left(slash + 1) + *target;
    return path;
}

inline QString pathOf(int fd)
{
    const std::lock_guard guard(state().lock);
    return state().paths.value(fd);
}

inline int ask(const QString &path, FileStep step, qint64 &bytes)
{
    const FileFault fault = state().fault;
    return fault ? fault(path, step, bytes) : 0;
}

inline int failWith(int error)
{
    errno = error;
    return -1;
}

inline int open(const char *path, int flags, mode_t mode)
{
    const QString about = aboutPath(path);
    qint64 none = 0;
    if (const int error = ask(about, FileStep::Open, none))
        return failWith(error);
    const int fd = realSysCalls().open(path, flags, mode);
    if (fd >= 0) {
        const std::lock_guard guard(state().lock);
        state().paths.insert(fd, about);
    }
    return fd;
}

inline ssize_t write(int fd, const void *data, size_t length)
{
    qint64 allowed = qint64(length);
    if (const int error = ask(pathOf(fd), FileStep::Write, allowed))
        return failWith(error);
    return realSysCalls().write(fd, data, size_t(std::clamp<qint64>(allowed, 0, qint64(length))));
}

inline ssize_t pwrite(int fd, const void *data, size_t length, off_t offset)
{
    // Over bytes already written: a full disk has room for them.
    return realSysCalls().pwrite(fd, data, length, offset);
}

inline int sync(int fd)
{
    qint64 none = 0;
    if (const int error = ask(pathOf(fd), FileStep::Sync, none))
        return failWith(error);
    return realSysCalls().fdatasync(fd);
}

inline int close(int fd)
{
    QString about;
    {
        const std::lock_guard guard(state().lock);
        about = state().paths.take(fd);
    }
    // The descriptor goes whatever the fault says, as with the real close.
    const int rc = realSysCalls().close(fd);
    qint64 none = 0;
    if (const int error = ask(about, FileStep::Close, none))
        return failWith(error);
    return rc;
}

inline int rename(const char *from, const char *to)
{
    qint64 none = 0;
    if (const int error = ask(QFile::decodeName(to), FileStep::Rename, none))
        return failWith(error);
    return realSysCalls().rename(from, to);
}

inline int renameNoReplace(const char *from, const char *to)
{
    qint64 none = 0;
    if (const int error = ask(QFile::decodeName(to), FileStep::Rename, none))
        return failWith(error);
    return realSysCalls().renameNoReplace(from, to);
}

} // namespace filefaults_detail

// Makes the system calls of the code under test fail, for the life of the scope.
class FileFaultScope
{
public:
    explicit FileFaultScope(FileFault fault)
    {
        filefaults_detail::state().fault = std::move(fault);
        SysCalls calls = realSysCalls();
        calls.open = filefaults_detail::open;
        calls.write = filefaults_detail::write;
        calls.pwrite = filefaults_detail::pwrite;
        calls.fdatasync = filefaults_detail::sync;
        calls.fsync = filefaults_detail::sync;
        calls.close = filefaults_detail::close;
        calls.rename = filefaults_detail::rename;
        calls.renameNoReplace = filefaults_detail::renameNoReplace;
        setSysCallsForTesting(calls);
    }
    ~FileFaultScope()
    {
        setSysCallsForTesting(realSysCalls());
        filefaults_detail::state().fault = {};
        const std::lock_guard guard(filefaults_detail::state().lock);
        filefaults_detail::state().paths.clear();
    }
    FileFaultScope(const FileFaultScope &) = delete;
    FileFaultScope &operator=(const FileFaultScope &) = delete;
};

// Where a full disk shows: at the write that does not fit (local disks,
// tmpfs), or only at the sync and the close (NFS and other caching file
// systems, which take every write into memory first).
enum class FullDiskShows { AtWrite, AtSyncAndClose, AtCloseOnly };

// A disk with room for this many more bytes, all files together. At the
// write: the write that does not fit takes what still fits (a short write),
// and the next one fails with "No space left on device", as does every one
// after it. Otherwise the writes seem to succeed and each file that went
// past the room fails at its sync and its close (or its close only).
inline FileFault diskFullAfter(qint64 bytes, FullDiskShows shows = FullDiskShows::AtWrite)
{
    struct Disk
    {
        qint64 left = 0;
        QHash<QString, bool> overflowed;
    };
    auto disk = std::make_shared<Disk>();
    disk->left = bytes;
    return [disk, shows](const QString &path, FileStep step, qint64 &size) {
        switch (step) {
        case FileStep::Write:
            if (size <= disk->left) {
                disk->left -= size;
                return 0;
            }
            if (shows != FullDiskShows::AtWrite) {
                disk->left = 0;
                disk->overflowed[path] = true;
                return 0;
            }
            if (disk->left > 0) {
                size = disk->left;
                disk->left = 0;
                return 0;
            }
            return ENOSPC;
        case FileStep::Sync:
            return shows == FullDiskShows::AtSyncAndClose && disk->overflowed.value(path) ? ENOSPC : 0;
        case FileStep::Close:
            return shows != FullDiskShows::AtWrite && disk->overflowed.take(path) ? ENOSPC : 0;
        case FileStep::Open:
        case FileStep::Rename:
            return 0;
        }
        return 0;
    };
}

// Files whose path ends with suffix cannot be created.
inline FileFault cannotCreate(const QString &suffix, int error = EACCES)
{
    return [suffix, error](const QString &path, FileStep step, qint64 &) {
        return step == FileStep::Open && path.endsWith(suffix) ? error : 0;
    };
}
