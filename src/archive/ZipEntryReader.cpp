#include "archive/ZipEntryReader.h"

#include <QFileInfo>

bool ZipEntryReader::open(const QString &zipPath)
{
    m_index.clear();
    // Opening a FIFO or device named like a ZIP would block or read for ever.
    if (!QFileInfo(zipPath).isFile() || !m_archive.openReadOnly(zipPath))
        return false;
    const qint64 count = m_archive.entryCount();
    for (qint64 i = 0; i < count; ++i) {
        // A repeated name reads as its first entry.
        const QString name = m_archive.entryName(quint64(i));
        if (!m_index.contains(name))
            m_index.insert(name, quint64(i));
    }
    return true;
}

std::optional<quint64> ZipEntryReader::indexOf(const QString &entryName) const
{
    auto it = m_index.constFind(entryName);
    if (it != m_index.cend())
        return it.value();
    QString slashed = entryName;
    slashed.replace(u'\\', u'/');
    it = m_index.constFind(slashed);
    if (it != m_index.cend())
        return it.value();
    return std::nullopt;
}

std::optional<QByteArray> ZipEntryReader::read(const QString &entryName, qint64 maxSize)
{
    if (!m_archive.isOpen() || entryName.endsWith(u'/') || entryName.endsWith(u'\\'))
        return std::nullopt;
    const std::optional<quint64> index = indexOf(entryName);
    if (!index)
        return std::nullopt;
    zip_stat_t st;
    if (!m_archive.stat(*index, st) || !(st.valid & ZIP_STAT_SIZE) || st.size > quint64(maxSize))
        return std::nullopt;
    LibzipArchive::File entry = m_archive.openEntry(*index);
    if (!entry)
        return std::nullopt;
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const zip_int64_t n = zip_fread(entry.get(), bytes.data() + filled, zip_uint64_t(bytes.size() - filled));
        if (n <= 0)
            return std::nullopt; // short, or a read error
        filled += qsizetype(n);
    }
    // One more read must find the end; libzip checks the CRC-32 there.
    char extra = 0;
    if (zip_fread(entry.get(), &extra, 1) != 0)
        return std::nullopt;
    if (zip_fclose(entry.release()) != 0)
        return std::nullopt;
    return bytes;
}
