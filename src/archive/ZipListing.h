#pragma once

#include "archive/FileRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// Reader bits in FileRecord::flags and ZipListing::flags.
constexpr quint32 kIgnoredFlag = 0x40;
constexpr quint32 kBadTimestampFlag = 0x4000;
constexpr quint32 kFolderFlag = 0x8000;

// The listing of the ZIP read last. One instance serves the whole program;
// every read replaces it.
struct ZipListing
{
    QString path;
    qint32 fileCount = 0;  // entries stored (folders included, skipped names excluded)
    quint32 totalSize = 0; // sum of stored sizes, wraps at 2^32
    // Keyed by entry name; QString's operator< is the ordinal code-unit order.
    std::map<QString, FileRecord> entries;
    std::map<QString, FileRecord>::iterator cursor = entries.end(); // verdict pass scratch
    quint32 flags = 0;                                              // kIgnoredFlag when any entry was ignored
    qint32 ignoreCount = 0;

    // Set by every read: the count the directory declares (skipped entries too),
    // and the single top folder shared by all entries ("GAME\") or empty.
    qint32 entryCount = 0;
    QString commonFolder;
    // Names the directory holds more than once (the map keeps one record
    // each), and entries stored without a name: the file list warns of both.
    QStringList repeatedNames;
    qint32 namelessCount = 0;
    // Entry name -> its place in the central directory (0-based, the ZIP
    // editor's entry index), kept only when the read asks for it: the file
    // list addresses entries by it, since two names may differ only in case.
    // Kept beside the records, which the catalogue holds by the million.
    QHash<QString, qint32> directoryIndex;

    // Nodes of earlier reads, for the next read to fill: a listing is
    // refilled for every ZIP of a scan. Copies do not share them.
    struct SpareNodes
    {
        std::vector<std::map<QString, FileRecord>::node_type> nodes;
        SpareNodes() = default;
        SpareNodes(const SpareNodes &) {}
        SpareNodes(SpareNodes &&) = default;
        SpareNodes &operator=(const SpareNodes &) { return *this; }
        SpareNodes &operator=(SpareNodes &&) = default;
        ~SpareNodes() = default;
    };
    SpareNodes spare;

    // Empties the listing for a read of path.
    void reset(const QString &zipPath)
    {
        path = zipPath;
        while (!entries.empty())
            spare.nodes.push_back(entries.extract(entries.begin()));
        cursor = entries.end();
        fileCount = 0;
        totalSize = 0;
        flags = 0;
        ignoreCount = 0;
        entryCount = 0;
        commonFolder.clear();
        repeatedNames.clear();
        namelessCount = 0;
        if (!directoryIndex.isEmpty())
            directoryIndex.clear();
    }
};
