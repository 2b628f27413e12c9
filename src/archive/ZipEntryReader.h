#pragma once

#include "archive/LibzipArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Reads the content of entries of one ZIP into memory, the archive opened
// once for all of them. Content never goes through a file on disk.
class ZipEntryReader
{
public:
    // false when the file is not a ZIP libzip can open.
    bool open(const QString &zipPath);

    // The whole content of entryName (backslashes or slashes). nullopt when
    // there is no such entry, it is a folder, it declares more than maxSize
    // bytes, or its data does not inflate to exactly the declared size with
    // the declared CRC-32. Nothing beyond the declared size is ever buffered.
    std::optional<QByteArray> read(const QString &entryName, qint64 maxSize);

private:
    std::optional<quint64> indexOf(const QString &entryName) const;

    LibzipArchive m_archive;
    // Decoded names to indexes, built once: a lookup per entry stays linear overall.
    QHash<QString, quint64> m_index;
};
