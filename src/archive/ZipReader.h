#pragma once

#include "archive/ZipListing.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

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

// Why a ZIP's directory could not be read.
enum class ZipReadError {
    None,
    Missing,        // not there (any more)
    AccessDenied,   // the system refused to open it
    NotRegularFile, // a folder, FIFO or device named like a ZIP
    ReadFailed,     // opened, but reading failed
    NotZip,         // read, and rejected by the directory parser
};

// One entry as the central directory holds it, before the listing rules apply.
struct ZipDirectoryEntry
{
    QString name; // decoded, '/' separators as stored
    quint32 crc = 0;
    quint32 size = 0;
    quint32 dosDateTime = 0; // as stored
};

// A ZIP's directory, read once: whether the ZIP is readable and what it
// holds, for the scoring, the file list and the writers alike.
struct ZipDirectory
{
    ZipReadError error = ZipReadError::None;
    QString reason; // the system's words for an open or read failure
    qint32 entryCount = 0;
    std::vector<ZipDirectoryEntry> entries;

    bool readable() const { return error == ZipReadError::None; }
    // "permission denied", "not a ZIP archive, or a damaged one", ...
    QString errorText() const;
};

// Reads ZIP directories one after another with one open and, for a small
// archive, one read of its tail into a buffer kept from ZIP to ZIP. One
// reader per thread.
class ZipDirectoryReader
{
public:
    // Relative paths are opened from folder (empty: the current folder).
    explicit ZipDirectoryReader(const QString &folder = QString());
    ~ZipDirectoryReader();
    ZipDirectoryReader(const ZipDirectoryReader &) = delete;
    ZipDirectoryReader &operator=(const ZipDirectoryReader &) = delete;

    void read(const QString &path, ZipDirectory &out);
    ZipDirectory read(const QString &path)
    {
        ZipDirectory d;
        read(path, d);
        return d;
    }

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// How a listing is made from a directory.
struct ListingOptions
{
    bool stripCommonFolder = false;
    bool hashZeroCrc = false;
    // Scoring keeps the dates a calendar round trip through local time gives
    // (an invalid or skipped local time moves, one outside 1980-2107 becomes
    // 1980-01-01 with kBadTimestampFlag); the file list shows them as stored.
    bool timesThroughLocalClock = false;
    // Fill the listing's directoryIndex (the file list needs it, scoring does not).
    bool recordDirectoryIndex = false;
};

// Refills listing (path recorded) from a readable directory.
void FillZipListing(ZipListing &listing, const QString &path, const ZipDirectory &directory,
                    const ListingOptions &options, const IgnorePredicate &ignore);

// Reads the central directory with ZipDirectoryParser and refills listing.
// false (listing untouched) when the file cannot be opened or is rejected.
// An empty ignore predicate ignores nothing.
bool LoadZipListing(ZipListing &listing, const QString &path, bool stripCommonFolder, bool hashZeroCrc,
                    const IgnorePredicate &ignore);

// As LoadZipListing, on an open random-access device (bytes in memory, say);
// path is only recorded in the listing.
bool LoadZipListingFromDevice(ZipListing &listing, QIODevice &device, const QString &path, bool stripCommonFolder,
                              bool hashZeroCrc, const IgnorePredicate &ignore);
