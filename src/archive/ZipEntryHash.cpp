#include "archive/ZipEntryHash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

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
    m_file.close();
    return false;
}

bool ZipEntryHasher::open(const QString &zipPath)
{
    // A FIFO or device named like a ZIP would block.
    const QFileInfo info(zipPath);
    if (!info.isFile())
        return refuse(info.exists() ? QStringLiteral("not a regular file") : QStringLiteral("no such file"));
    m_path = zipPath;
    m_file.setFileName(zipPath);
    if (!m_file.open(QIODevice::ReadOnly))
        return refuse(m_file.errorString());
    if (!m_parser.parse(m_file))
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

    return true;
}

void ZipEntryHasher::count(quint64 bytes)
{
    m_done += bytes;
    if (progress)
        progress(m_done, m_declared);
}

std::optional<quint64> ZipEntryHasher::libzipIndex(qsizetype record, const QString &name, Lookup lookup)
{
    // Both read the same directory in the same order, so the index carries
    // over; a name check catches the archive where they disagree.
    if (m_sameOrder && listingName(m_archive.entryName(quint64(record))) == name)
        return quint64(record);
    // By name, a repeated name would stand for another record.
    if (lookup == Lookup::SameRecordOnly)
        return std::nullopt;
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
    if (!m_refusal.isEmpty() || !m_file.isOpen())
        return QString();
    const QString name = listingName(entryName);
    if (name.endsWith(u'\\'))
        return QString();
    const auto found = m_records.constFind(name);
    if (found == m_records.constEnd())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const bool whole =
        decode(*found, Lookup::ByName, [&hash](const char *data, qint64 n) { hash.addData(QByteArrayView(data, n)); });
    if (!whole)
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool ZipEntryHasher::checkRecord(qsizetype index)
{
    if (!m_refusal.isEmpty() || !m_file.isOpen() || index < 0 || index >= recordCount())
        return false;
    return decode(index, Lookup::SameRecordOnly, {});
}

bool ZipEntryHasher::decode(qsizetype record, Lookup lookup, const Sink &sink)
{
    const CentralRecord &r = m_parser.records()[size_t(record)];
    if (r.method == 0 || r.method == 8)
        return decodeDirect(r, sink);
    return decodeViaLibzip(record, lookup, sink);
}

bool ZipEntryHasher::decodeDirect(const CentralRecord &record, const Sink &sink)
{
    // Encrypted data decodes to nothing useful.
    if (record.flags & 0x0001)
        return false;
    const quint64 declared = record.uncompressedSize;
    if (!m_file.seek(qint64(record.dataOffset)))
        return false;
    quint32 crc = quint32(::crc32(0L, Z_NULL, 0));
    quint64 total = 0;
    auto take = [&](const char *data, qint64 n) {
        total += quint64(n);
        // A stream that inflates past its declared size is cut off here.
        if (total > declared)
            return false;
        if (sink)
            sink(data, n);
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(n)));
        count(quint64(n));
        return true;
    };

    std::vector<char> in(64 * 1024);
    quint64 left = record.compressedSize;
    if (record.method == 0) {
        if (left != declared)
            return false;
        while (left > 0) {
            const qint64 want = qint64(std::min<quint64>(left, in.size()));
            if (m_file.read(in.data(), want) != want || !take(in.data(), want))
                return false;
            left -= quint64(want);
        }
    } else {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return false;
        std::vector<char> out(64 * 1024);
        int rc = Z_OK;
        bool ok = true;
        while (ok && rc != Z_STREAM_END) {
            if (stream.avail_in == 0 && left > 0) {
                const qint64 want = qint64(std::min<quint64>(left, in.size()));
                if (m_file.read(in.data(), want) != want) {
                    ok = false;
                    break;
                }
                left -= quint64(want);
                stream.next_in = reinterpret_cast<Bytef *>(in.data());
                stream.avail_in = uInt(want);
            }
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            rc = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR here: the data ended inside the stream.
            if (rc != Z_OK && rc != Z_STREAM_END) {
                ok = false;
                break;
            }
            const qint64 produced = qint64(out.size() - stream.avail_out);
            if (produced > 0 && !take(out.data(), produced))
                ok = false;
        }
        inflateEnd(&stream);
        if (!ok)
            return false;
    }
    return total == declared && crc == record.crc;
}

bool ZipEntryHasher::decodeViaLibzip(qsizetype record, Lookup lookup, const Sink &sink)
{
    if (!m_libzipTried) {
        m_libzipTried = true;
        if (m_archive.openReadOnly(m_path))
            m_sameOrder = m_archive.entryCount() == qint64(m_parser.records().size());
    }
    if (!m_archive.isOpen())
        return false;
    const CentralRecord &r = m_parser.records()[size_t(record)];
    const std::optional<quint64> index = libzipIndex(record, listingName(r.name), lookup);
    if (!index)
        return false;
    LibzipArchive::File entry = m_archive.openEntry(*index);
    if (!entry)
        return false;

    const quint64 declared = r.uncompressedSize;
    std::vector<char> buffer(64 * 1024);
    quint64 total = 0;
    while (true) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0)
            return false; // also the CRC check at the end of the entry
        if (n == 0)
            break;
        total += quint64(n);
        // A stream that inflates past its declared size is cut off here.
        if (total > declared)
            return false;
        if (sink)
            sink(buffer.data(), qint64(n));
        count(quint64(n));
    }
    return total == declared && zip_fclose(entry.release()) == 0;
}

QString HashZipEntrySha1(const QString &zipPath, const QString &entryName)
{
    ZipEntryHasher hasher;
    if (!hasher.open(zipPath))
        return QString();
    return hasher.sha1(entryName);
}

QStringList ZipEntryHasher::entryNames() const
{
    QStringList names = m_records.keys();
    names.sort();
    return names;
}
