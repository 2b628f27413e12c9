#pragma once

#include "archive/FileRecord.h"
#include "catalogue/FileTablePool.h"
#include "catalogue/GameIdList.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

// A game's files; a DAT load cuts these tables out of shared blocks.
using FileTable = std::vector<FileRecord, FileTableAllocator<FileRecord>>;

// One catalogue entry, i.e. one ZIP the collection should contain.
struct GameRecord
{
    QString name;
    qint32 fileCount = 0;
    quint32 statusBits = 0; // bit 30: a file carries the marker date; bits 0-29: audit
    quint32 totalSize = 0;  // wraps modulo 2^32
    // Files by their 0-based index in the game block; indexes are dense, so a
    // vector keeps index order at a fraction of a tree's memory.
    FileTable files;
};

struct GameShape
{
    qint32 fileCount = 0;
    quint32 totalSize = 0;
};

struct ContentIndexEntry
{
    // How often a game other than the last one to add the key added it again.
    qint32 otherGameCount = 0;
    // Games in the order they added the key; otherGameCount + 1 elements.
    GameIdList gameIds;
};

struct DatHeader
{
    QString name;
    QString description;
    QString version;
    QString date;
    QString author;
    QString homepage;
    QString comment;
};

// Reader bit in FileRecord::flags: the DAT gave this file no date, so its
// dosDateTime is the no-date default. A fixdat in a format where dates are
// optional leaves the date out again. The audit's verdict bits use the low
// twelve bits; ZIP listings use 0x40, 0x4000 and 0x8000.
constexpr quint32 kUndatedFileFlag = 0x10000u;
// The flags a catalogue file keeps from its DAT; everything else is the audit's.
constexpr quint32 kReaderFileFlags = kUndatedFileFlag;

// What a DAT says of a file's content beyond its CRC: MD5 and SHA-1 as
// lower-case hexadecimal, each empty when the DAT does not give it.
struct FileHashes
{
    QByteArray md5;
    QByteArray sha1;

    bool isEmpty() const { return md5.isEmpty() && sha1.isEmpty(); }
    bool operator==(const FileHashes &) const = default;
};

// 1996-12-24 23:32:00: the collection's marker timestamp.
constexpr quint32 kMarkerDate = 0x2198BC00u;
constexpr quint32 kMarkerStatusBit = 0x40000000u;
