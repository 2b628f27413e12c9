#pragma once

#include "archive/EntryArchive.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the content of entries of one ZIP into memory, the archive opened
// once for all of them. Content never goes through a file on disk.
class ZipEntryReader
{
public:
    // false when the file is not a ZIP we can read (EntryArchive's refusals).
    bool open(const QString &zipPath);

    // The whole content of entryName (backslashes or slashes; of a repeated
    // name the first entry). nullopt when there is no such entry, it is a
    // folder, it declares more than maxSize bytes, or its data cannot be
    // decoded to exactly the declared size with the declared CRC-32. Nothing
    // beyond the declared size is ever buffered.
    std::optional<QByteArray> read(const QString &entryName, qint64 maxSize);

private:
    EntryArchive m_archive;
};
