#pragma once

#include <QString>
#include <QtGlobal>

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

// Size in the high half, CRC-32 (or NameHash) in the low half; ordered as unsigned.
using ContentKey = quint64;

constexpr ContentKey makeContentKey(quint32 size, quint32 crc) { return (ContentKey(size) << 32) | crc; }
