#pragma once

#include "archive/ZipListing.h"

#include <QString>

#include <functional>

class QIODevice;

// Whether an entry (name split at its last dot, CRC-32, size) is to be left out
// of a ZIP's file count. An empty predicate ignores nothing.
using IgnorePredicate = std::function<bool(const QString &base, const QString &ext, quint32 crc, quint32 size)>;

struct NameExt
{
    QString base;
    QString ext;
};

// Splits at the last dot. No dot, or only a leading dot: all base.
NameExt SplitNameExt(const QString &name);

// Reads the central directory with ZipDirectoryParser and refills listing.
// false (listing untouched) when the file cannot be opened or is rejected.
// An empty ignore predicate ignores nothing.
bool LoadZipListing(ZipListing &listing, const QString &path, bool stripCommonFolder, bool hashZeroCrc,
                    const IgnorePredicate &ignore);

// As LoadZipListing, on an open random-access device (bytes in memory, say);
// path is only recorded in the listing.
bool LoadZipListingFromDevice(ZipListing &listing, QIODevice &device, const QString &path, bool stripCommonFolder,
                              bool hashZeroCrc, const IgnorePredicate &ignore);

// The same through libzip; timestamps go through local time, and a time that
// cannot be packed gives 1980-01-01 00:00:00 with kBadTimestampFlag.
bool LoadZipListingViaLibzip(ZipListing &listing, const QString &path, bool stripCommonFolder, bool hashZeroCrc,
                             const IgnorePredicate &ignore);

// Writes one entry's uncompressed content to outputPath; true only when the
// whole entry was written. entryName may use backslashes or slashes.
bool ExtractZipEntry(const QString &zipPath, const QString &entryName, const QString &outputPath);
