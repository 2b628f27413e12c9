/*
 * ZipEntryHasher opens one EntryArchive and hashes entries from its decoded stream, reporting
 * progress through the optional callback; HashZipEntrySha1 opens an archive for a single entry.
 */
#include "archive/ZipEntryHash.h"

#include <QCryptographicHash>

bool ZipEntryHasher::open(const QString &zipPath)
{
    // m_done resets per archive, so progress counts bytes over every entry hashed since open.
    m_done = 0;
    return m_archive.open(zipPath);
}

QString ZipEntryHasher::sha1(const QString &entryName)
{
    if (!m_archive.isOpen() || entryName.endsWith(u'\\') || entryName.endsWith(u'/'))
        return QString();
    // Of a repeated name the last entry is hashed, unlike ZipEntryReader which takes the first.
    const std::optional<qsizetype> found = m_archive.find(entryName, EntryArchive::Repeated::Last);
    if (!found)
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const EntryOutcome outcome = m_archive.stream(*found)->drain([&](const char *data, qint64 n) {
        hash.addData(QByteArrayView(data, n));
        m_done += quint64(n);
        if (progress)
            progress(m_done, m_archive.declaredTotal());
    });
    // A partly fed hash is discarded on any outcome but Ok, though progress has already counted
    // those bytes.
    if (outcome != EntryOutcome::Ok)
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QString HashZipEntrySha1(const QString &zipPath, const QString &entryName)
{
    ZipEntryHasher hasher;
    if (!hasher.open(zipPath))
        return QString();
    return hasher.sha1(entryName);
}
