/*
 * ZipEntryReader opens one EntryArchive and reads whole entries into memory, checking the declared
 * size against a caller's limit before buffering anything.
 */
#include "archive/ZipEntryReader.h"

bool ZipEntryReader::open(const QString &zipPath) { return m_archive.open(zipPath); }

std::optional<QByteArray> ZipEntryReader::read(const QString &entryName, qint64 maxSize)
{
    if (!m_archive.isOpen() || entryName.endsWith(u'/') || entryName.endsWith(u'\\'))
        return std::nullopt;
    const std::optional<qsizetype> index = m_archive.find(entryName, EntryArchive::Repeated::First);
    if (!index)
        return std::nullopt;
    const quint64 declared = m_archive.records()[size_t(*index)].uncompressedSize;
    // The declared size is checked before any buffer is reserved; a negative maxSize refuses every
    // entry, and maxSize 1000 with 1001 declared gives nullopt.
    if (maxSize < 0 || declared > quint64(maxSize))
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(declared));
    const EntryOutcome outcome =
        m_archive.stream(*index)->drain([&bytes](const char *data, qint64 n) { bytes.append(data, qsizetype(n)); });
    // Any outcome but Ok discards whatever was appended.
    if (outcome != EntryOutcome::Ok)
        return std::nullopt;
    return bytes;
}
