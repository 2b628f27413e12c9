#pragma once

#include "base/ReplaceFile.h"

#include <QString>

#include <cerrno>
#include <memory>

// Makes the writes of the code under test fail, for the life of the scope.
class FileFaultScope
{
public:
    explicit FileFaultScope(FileFault fault) { setFileFaultForTesting(std::move(fault)); }
    ~FileFaultScope() { setFileFaultForTesting({}); }
    FileFaultScope(const FileFaultScope &) = delete;
    FileFaultScope &operator=(const FileFaultScope &) = delete;
};

// A disk with room for this many more bytes, all files together: the write
// that does not fit fails with "No space left on device", and so does every
// one after it.
inline FileFault diskFullAfter(qint64 bytes)
{
    auto left = std::make_shared<qint64>(bytes);
    return [left](const QString &, FileStep step, qint64 size) {
        if (step != FileStep::Write)
            return 0;
        if (size > *left) {
            *left = 0;
            return ENOSPC;
        }
        *left -= size;
        return 0;
    };
}

// Files whose path ends with suffix cannot be created.
inline FileFault cannotCreate(const QString &suffix, int error = EACCES)
{
    return [suffix, error](const QString &path, FileStep step, qint64) {
        return step == FileStep::Open && path.endsWith(suffix) ? error : 0;
    };
}
