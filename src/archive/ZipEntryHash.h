#pragma once

#include <QString>

class LibzipArchive;

// SHA-1 of one entry's uncompressed content as 40 lower-case hexadecimal
// digits, hashed straight from the archive's stream: no scratch copy touches
// the disk. Empty when the entry is missing, is a folder, or cannot be read
// whole (a CRC or size mismatch counts as unreadable). entryName may use
// backslashes or slashes.
QString HashZipEntrySha1(LibzipArchive &archive, const QString &entryName);
// The same, opening the archive for this one entry.
QString HashZipEntrySha1(const QString &zipPath, const QString &entryName);
