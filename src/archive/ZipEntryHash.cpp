#include "archive/ZipEntryHash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr quint64 kMax = std::numeric_limits<quint64>::max();

quint64 saturatingAdd(quint64 a, quint64 b) { return b > kMax - a ? kMax : a + b; }

// Listings and DATs name entries with backslashes; archives mostly store '/'.
QString listingName(QString name)
{
    name.replace(u'/', u'\\');
    return name;
}

} // namespace

bool ZipEntryHasher::refuse(const QString &reason)
{
    m_refusal = reason;
    m_archive.close();
    return false;
}

bool ZipEntryHasher::open(const QString &zipPath)
{
    // A FIFO or device named like a ZIP would block.
    const QFileInfo info(zipPath);
    if (!info.isFile())
        return refuse(info.exists() ? QStringLiteral("not a regular file") : QStringLiteral("no such file"));
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    if (!m_parser.parse(file))
        return refuse(QStringLiteral("not a readable ZIP archive"));

    const std::vector<CentralRecord> &records = m_parser.records();
    m_records.reserve(qsizetype(records.size()));
    // Each entry from its local header to the end of its data: two that
    // overlap make one stretch of bytes count many times over.
    std::vector<std::pair<quint64, quint64>> ranges;
    ranges.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const CentralRecord &r = records[i];
        m_records.insert(listingName(r.name), qsizetype(i)); // a repeated name: the later entry, as listed
        m_declared = saturatingAdd(m_declared, r.uncompressedSize);
        ranges.emplace_back(r.localHeaderOffset, saturatingAdd(r.dataOffset, r.compressedSize));
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].second)
            return refuse(QStringLiteral("entries whose data overlap"));
    }
    // Deflate packs up to about 1,000 to 1, so a few megabytes can declare
    // gigabytes of zeros: content beyond this bound is not worth the time.
    const quint64 budget = saturatingAdd(kBudgetFloor, quint64(info.size()) * kBudgetRatio);
    if (m_declared > budget)
        return refuse(QStringLiteral("entries declaring %1 bytes, more than %2 allowed for an archive of %3 bytes")
                          .arg(m_declared)
                          .arg(budget)
                          .arg(info.size()));

    if (!m_archive.openReadOnly(zipPath))
        return refuse(m_archive.errorString());
    m_sameOrder = m_archive.entryCount() == qint64(records.size());
    return true;
}

std::optional<quint64> ZipEntryHasher::libzipIndex(qsizetype record, const QString &name)
{
    // Both read the same directory in the same order, so the index carries
    // over; a name check catches the archive where they disagree.
    if (m_sameOrder && listingName(m_archive.entryName(quint64(record))) == name)
        return quint64(record);
    if (!m_libzipIndexed) {
        m_libzipIndexed = true;
        const qint64 count = m_archive.entryCount();
        for (qint64 i = 0; i < count; ++i)
            m_libzipByName.insert(listingName(m_archive.entryName(quint64(i))), quint64(i));
    }
    const auto it = m_libzipByName.constFind(name);
    if (it == m_libzipByName.constEnd())
        return std::nullopt;
    return *it;
}

QString ZipEntryHasher::sha1(const QString &entryName)
{
    if (!m_refusal.isEmpty() || !m_archive.isOpen())
        return QString();
    const QString name = listingName(entryName);
    if (name.endsWith(u'\\'))
        return QString();
    const auto found = m_records.constFind(name);
    if (found == m_records.constEnd())
        return QString();
    const quint64 declared = m_parser.records()[size_t(*found)].uncompressedSize;
    const std::optional<quint64> index = libzipIndex(*found, name);
    if (!index)
        return QString();
    LibzipArchive::File entry = m_archive.openEntry(*index);
    if (!entry)
        return QString();

    QCryptographicHash hash(QCryptographicHash::Sha1);
    std::vector<char> buffer(64 * 1024);
    quint64 total = 0;
    while (true) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0)
            return QString(); // also the CRC check at the end of the entry
        if (n == 0)
            break;
        total += quint64(n);
        // A stream that inflates past its declared size is cut off here.
        if (total > declared)
            return QString();
        hash.addData(QByteArrayView(buffer.data(), qsizetype(n)));
        m_done += quint64(n);
        if (progress)
            progress(m_done, m_declared);
    }
    if (total != declared || zip_fclose(entry.release()) != 0)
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
