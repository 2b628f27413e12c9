#pragma once

#include <QString>
#include <QVarLengthArray>
#include <QtGlobal>

#include <vector>

// One file inside a ZIP: a catalogue file, or an entry of the ZIP last read.
struct FileRecord
{
    QString name;            // path inside the ZIP, backslash separators
    quint32 size = 0;        // uncompressed size; 0 for a folder entry
    quint32 crc = 0;         // CRC-32, or the NameHash for zero-CRC empty files and folders
    quint32 dosDateTime = 0; // DOS date << 16 | DOS time, local clock time
    quint32 flags = 0;       // verdict bits (audit) and reader bits
    QString expectedName;    // set by the audit when the file should carry another name
    qint32 otherEntryId = 0; // set by the audit: another game holding this content
};

// One catalogue entry, i.e. one ZIP the collection should contain.
struct GameRecord
{
    QString name;
    qint32 fileCount = 0;
    quint32 statusBits = 0; // bit 30: a file carries the marker date; bits 0-29: audit
    quint32 totalSize = 0;  // wraps modulo 2^32
    // Files by their 0-based index in the game block; indexes are dense, so a
    // vector keeps index order at a fraction of a tree's memory.
    std::vector<FileRecord> files;
};

struct GameShape
{
    qint32 fileCount = 0;
    quint32 totalSize = 0;
};

// Size in the high half, CRC-32 (or NameHash) in the low half; ordered as unsigned.
using ContentKey = quint64;

constexpr ContentKey makeContentKey(quint32 size, quint32 crc) { return (ContentKey(size) << 32) | crc; }

struct ContentIndexEntry
{
    // How often a game other than the last one to add the key added it again.
    qint32 otherGameCount = 0;
    // Games in the order they added the key; otherGameCount + 1 elements.
    QVarLengthArray<qint32, 1> gameIds;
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

// 1996-12-24 23:32:00: the collection's marker timestamp.
constexpr quint32 kMarkerDate = 0x2198BC00u;
constexpr quint32 kMarkerStatusBit = 0x40000000u;
