#pragma once

#include "base/ReplaceFile.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ZipSource;
struct ZipEditEntry;

// Writes the archive an editor holds to path: every entry nobody touched
// copied byte for byte from its source, changed ones with only the changed
// header fields patched, added files deflated, then the directory and end
// records, into a file beside path that replaces it (ReplaceFile) only when
// whole, and only while path is still target. source is the archive being
// updated (its prefix, comment and ZIP64 form kept), null for a new one.
// Raises OperationError on every failure, the file on disk untouched.
void writeZipArchive(const QString &path, const std::optional<FileIdentity> &target, ZipSource *source,
                     const std::vector<std::unique_ptr<ZipEditEntry>> &entries, quint64 zip64Threshold);
