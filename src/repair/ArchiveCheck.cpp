/*
 * Checks ZIP archives after they are written or rewritten: whether a directory pairs with a list
 * of expected entries, whether every entry's data decodes to its declared size and CRC-32, and
 * whether a rewritten archive carries its old entries unchanged. Reads other than compareArchive's
 * go through WindowedSource, which keeps a 1 MiB window of the file, so passes over entries in
 * directory order mostly copy from memory. readSpan streams a span in 64 KiB chunks to a consumer,
 * and Inflater reuses one raw-deflate stream for all entries of an archive. Names are shown with
 * backslashes between folders.
 */
#include "repair/ArchiveCheck.h"

#include "archive/ZipDirectoryParser.h"

#include <QFile>
#include <QHash>

#include <zlib.h>

#include <algorithm>
#include <cstring>

std::optional<ArchiveMismatch> compareArchive(const QString &path, const std::vector<ExpectedEntry> &expected)
{
    QFile file(path);
    ZipDirectoryParser parser;
    // A file that will not open and a directory that will not parse both give an unreadable
    // mismatch; it carries the first expected entry's name and CRC, or an empty name and 0 when
    // nothing was expected.
    if (!file.open(QIODevice::ReadOnly) || !parser.parse(file)) {
        ArchiveMismatch mismatch;
        mismatch.unreadable = true;
        if (!expected.empty()) {
            mismatch.name = expected.front().name;
            mismatch.crc = expected.front().crc;
        }
        return mismatch;
    }
    // Name -> the archive's entries of that name not yet paired, so a name
    // written twice needs two expected twins.
    QHash<QString, std::vector<const CentralRecord *>> unpaired;
    for (const CentralRecord &r : parser.records()) {
        // Names are keyed with backslashes, the form ExpectedEntry uses, so "dir/a.txt" in the
        // archive pairs with an expected "dir\a.txt".
        QString name = r.name;
        name.replace(u'/', u'\\');
        unpaired[name].push_back(&r);
    }
    // Each expected entry takes one unpaired archive entry of its name with equal CRC-32 and size
    // and removes it from the candidates; an expected entry with no twin is reported at once,
    // before any leftover archive entry is looked at.
    for (const ExpectedEntry &e : expected) {
        auto &candidates = unpaired[e.name];
        const auto twin = std::find_if(candidates.begin(), candidates.end(), [&e](const CentralRecord *r) {
            return r->crc == e.crc && r->uncompressedSize == e.size;
        });
        if (twin == candidates.end())
            return ArchiveMismatch{e.name, e.crc, false};
        candidates.erase(twin);
    }
    // Second pass in directory order: the first record still left unpaired under its name is one
    // nothing expected. Records are matched by address, so two identical entries of one name are
    // told apart.
    for (const CentralRecord &r : parser.records()) {
        QString name = r.name;
        name.replace(u'/', u'\\');
        const auto &left = unpaired[name];
        if (std::find(left.begin(), left.end(), &r) != left.end())
            return ArchiveMismatch{name, r.crc, false};
    }
    return std::nullopt;
}

namespace {

// Bit 0 of the ZIP general-purpose flags, set on an encrypted entry.
constexpr quint16 kEncryptedFlag = 0x0001;
constexpr qint64 kChunk = 64 * 1024;

QString displayName(const CentralRecord &r)
{
    QString name = r.name;
    name.replace(u'/', u'\\');
    return name;
}

EntryFault faultOf(const CentralRecord &r, const QString &reason) { return EntryFault{displayName(r), reason}; }

// Positioned reads served from a window of the file kept in memory. The
// entries of an archive lie one after another, in the order of its
// directory as a rule, so the reads of a pass over them mostly land in the
// window: a copy in place of a seek and a read for each small entry.
class WindowedSource : public ZipByteSource
{
public:
    // A 1 MiB window; reads over half of it bypass the window, so one large entry leaves the
    // cached bytes of the small entries around it in place.
    static constexpr qint64 kWindow = 1 << 20;

    explicit WindowedSource(QIODevice &device) : m_device(device), m_size(device.size()) {}

    qint64 size() const override { return m_size; }

    bool readAt(quint64 pos, char *out, qint64 len) override
    {
        // A span not wholly inside the file fails before the device is touched.
        if (len < 0 || !inside(pos, quint64(len)))
            return false;
        // Hit: the whole span lies in the current window. With the window starting at 4096, a read
        // of 100 bytes at 5000 copies from window offset 904.
        if (pos >= m_start && pos + quint64(len) <= m_start + quint64(m_window.size())) {
            std::memcpy(out, m_window.constData() + (pos - m_start), size_t(len));
            return true;
        }
        if (len > kWindow / 2)
            return m_device.seek(qint64(pos)) && m_device.read(out, len) == len;
        // Miss: the window is refilled from pos, shortened near the end of the file; because len
        // is at most kWindow/2 and at most size - pos, the refill always covers the whole span.
        const qint64 fill = std::min<qint64>(kWindow, m_size - qint64(pos));
        m_window.resize(fill);
        m_start = pos;
        if (!m_device.seek(qint64(pos)) || m_device.read(m_window.data(), fill) != fill) {
            // An emptied window can match no later non-empty span, so bytes from a failed refill
            // are never served.
            m_window.clear();
            return false;
        }
        std::memcpy(out, m_window.constData(), size_t(len));
        return true;
    }

    // Whether length bytes at pos lie inside the file.
    bool inside(quint64 pos, quint64 length) const
    {
        const quint64 size = quint64(m_size);
        // Checking pos first and then comparing length with size - pos means no sum is formed that
        // could wrap.
        return pos <= size && length <= size - pos;
    }

private:
    QIODevice &m_device;
    qint64 m_size;
    QByteArray m_window;
    quint64 m_start = 0;
};

// Streams length bytes from pos to consume, a chunk at a time, until consume
// says it has had enough; false on a short read.
template <class Consume>
bool readSpan(WindowedSource &source, quint64 pos, quint64 length, QByteArray &buffer, Consume consume)
{
    if (!source.inside(pos, length))
        return false;
    while (length > 0) {
        const qint64 want = qint64(std::min<quint64>(length, kChunk));
        buffer.resize(want);
        if (!source.readAt(pos, buffer.data(), want))
            return false;
        // consume returning false stops early and counts as success, not as a short read.
        if (!consume(buffer.constData(), want))
            return true;
        pos += quint64(want);
        length -= quint64(want);
    }
    return true;
}

// A raw inflater kept from entry to entry: one allocation for a whole archive.
class Inflater
{
public:
    // -MAX_WBITS selects raw deflate with no zlib header, as ZIP stores it; a failed init leaves
    // ready() false and the destructor then skips inflateEnd.
    Inflater() { m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    bool ready() const { return m_ready; }

    // Inflates r's data; on success size and crc hold what came out. Output
    // past the declared size stops it.
    bool run(WindowedSource &source, const CentralRecord &r, QByteArray &in, quint64 &size, quint32 &crc)
    {
        // inflateReset keeps the allocated state for the next entry instead of freeing and
        // initialising it again.
        if (inflateReset(&m_stream) != Z_OK)
            return false;
        m_out.resize(kChunk);
        bool good = true;
        bool ended = false;
        // Each compressed chunk is fed in full and inflated into m_out 64 KiB at a time; size and
        // crc keep growing across chunks from the values the caller seeded.
        const bool read = readSpan(source, r.dataOffset, r.compressedSize, in, [&](const char *data, qint64 length) {
            m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
            m_stream.avail_in = uInt(length);
            while (good && !ended) {
                m_stream.next_out = reinterpret_cast<Bytef *>(m_out.data());
                m_stream.avail_out = uInt(m_out.size());
                const int rc = inflate(&m_stream, Z_NO_FLUSH);
                // Z_BUF_ERROR only means no progress was possible with the input and output given,
                // so it ends this chunk rather than failing the entry.
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                    good = false;
                    break;
                }
                const quint64 produced = quint64(m_out.size()) - m_stream.avail_out;
                // Checked before adding: output beyond the declared uncompressed size fails the
                // entry at once, so decoding stops there; the subtraction cannot wrap because size
                // never passes uncompressedSize.
                if (produced > r.uncompressedSize - size) {
                    good = false;
                    break;
                }
                size += produced;
                crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(m_out.constData()), uInt(produced)));
                ended = rc == Z_STREAM_END;
                // Output space left over with the input used up means this chunk is exhausted and
                // the next compressed chunk is needed.
                if (rc == Z_BUF_ERROR || (m_stream.avail_out != 0 && m_stream.avail_in == 0))
                    break;
            }
            // False stops readSpan; once the stream has ended that is success, and compressed
            // bytes after the end are not read.
            return good && !ended;
        });
        // A stream that does not reach its end within compressedSize bytes fails, as does a short
        // read.
        return read && good && ended;
    }

private:
    z_stream m_stream{};
    QByteArray m_out;
    bool m_ready = false;
};

// The first pair of entries whose bytes, local header to end of data, share a byte.
std::optional<EntryFault> overlappingData(const std::vector<CentralRecord> &records)
{
    // Indices are sorted by local header offset, the index breaking ties, and each entry's data
    // end is compared with the next header: data ending at 300 with the next header at 280
    // overlap. The later entry of the pair is reported.
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        order[i] = i;
    const auto end = [&records](size_t i) { return records[i].dataOffset + records[i].compressedSize; };
    std::sort(order.begin(), order.end(), [&records](size_t a, size_t b) {
        return std::pair(records[a].localHeaderOffset, a) < std::pair(records[b].localHeaderOffset, b);
    });
    for (size_t k = 1; k < order.size(); ++k) {
        if (end(order[k - 1]) > records[order[k]].localHeaderOffset)
            return faultOf(records[order[k]], QStringLiteral("its data overlap those of another entry"));
    }
    return std::nullopt;
}

} // namespace

bool readArchiveDirectory(QIODevice &archive, ZipDirectoryParser &directory)
{
    // A sequential device cannot serve positioned reads, so it is refused before any parse.
    if (!archive.isOpen() || !archive.isReadable() || archive.isSequential())
        return false;
    WindowedSource source(archive);
    return directory.parse(source, ZipDirectoryParser::Options());
}

std::optional<EntryFault> checkEntryData(QIODevice &device, const std::vector<CentralRecord> &records)
{
    if (auto overlap = overlappingData(records))
        return overlap;
    WindowedSource archive(device);
    Inflater inflater;
    // The inflater is made even for an archive with no deflated entries; a failed init is reported
    // with no entry name.
    if (!inflater.ready())
        return EntryFault{QString(), QStringLiteral("out of memory")};
    QByteArray buffer;
    for (const CentralRecord &r : records) {
        if (r.flags & kEncryptedFlag)
            return faultOf(r, QStringLiteral("it is encrypted"));
        if (!archive.inside(r.dataOffset, r.compressedSize))
            return faultOf(r, QStringLiteral("its data run past the end of the file"));
        quint64 size = 0;
        // crc32 with a null buffer returns the initial CRC value, which both branches then extend.
        quint32 crc = quint32(::crc32(0, nullptr, 0));
        bool read = false;
        // Method 0 is stored, whose two sizes must agree and whose bytes are checksummed as they
        // are; method 8 is deflate.
        if (r.method == 0) {
            if (r.compressedSize != r.uncompressedSize)
                return faultOf(r, QStringLiteral("it is stored with two different sizes"));
            read = readSpan(archive, r.dataOffset, r.compressedSize, buffer, [&](const char *data, qint64 length) {
                size += quint64(length);
                crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(length)));
                return true;
            });
        } else if (r.method == 8) {
            read = inflater.run(archive, r, buffer, size, crc);
        } else {
            return faultOf(r, QStringLiteral("it is packed with method %1, neither stored nor deflated").arg(r.method));
        }
        // Size and CRC are compared after either branch, so a short stored read or a wrong
        // checksum gives the same fault.
        if (!read || size != r.uncompressedSize || crc != r.crc)
            return faultOf(r, QStringLiteral("its data do not match the directory"));
    }
    return std::nullopt;
}

namespace {

QString normalised(QString name)
{
    name.replace(u'/', u'\\');
    return name;
}

// What differs between an old entry and the copy that carries it, or empty.
QString differenceOf(const CentralRecord &was, const CentralRecord &now, const CarriedEntry &carried)
{
    // The name is checked against the carried entry in both raw bytes and decoded form, everything
    // else against the old entry, in a fixed order so the first difference found is the one
    // reported.
    if (now.rawName != carried.rawName || normalised(now.name) != normalised(carried.name))
        return QStringLiteral("it is named %1 in the new archive").arg(normalised(now.name));
    if (now.flags != was.flags)
        return QStringLiteral("its flags changed");
    if (now.comment != was.comment)
        return QStringLiteral("its comment changed");
    if (now.method != was.method)
        return QStringLiteral("its method changed");
    if (now.crc != was.crc)
        return QStringLiteral("its CRC-32 changed");
    if (now.compressedSize != was.compressedSize || now.uncompressedSize != was.uncompressedSize)
        return QStringLiteral("its size changed");
    if (now.dosDateTime != was.dosDateTime)
        return QStringLiteral("its date changed");
    return {};
}

// Whether two spans of two archives hold the same bytes.
bool sameBytes(WindowedSource &a, quint64 atA, WindowedSource &b, quint64 atB, quint64 length, QByteArray &bufferA,
               QByteArray &bufferB)
{
    // A span that runs past either file counts as different; a zero length always compares equal.
    if (!a.inside(atA, length) || !b.inside(atB, length))
        return false;
    while (length > 0) {
        const qint64 want = qint64(std::min<quint64>(length, kChunk));
        bufferA.resize(want);
        bufferB.resize(want);
        if (!a.readAt(atA, bufferA.data(), want) || !b.readAt(atB, bufferB.data(), want)
            || std::memcmp(bufferA.constData(), bufferB.constData(), size_t(want)) != 0)
            return false;
        atA += quint64(want);
        atB += quint64(want);
        length -= quint64(want);
    }
    return true;
}

} // namespace

std::optional<EntryFault> compareCarriedEntries(QIODevice &oldDevice, const ZipDirectoryParser &oldDirectory,
                                                QIODevice &newDevice, const ZipDirectoryParser &newDirectory,
                                                const std::vector<CarriedEntry> &carried)
{
    WindowedSource oldArchive(oldDevice);
    WindowedSource newArchive(newDevice);
    const std::vector<CentralRecord> &was = oldDirectory.records();
    const std::vector<CentralRecord> &now = newDirectory.records();
    // New entries are matched by position, the i-th with the i-th carried one, so the counts must
    // agree first.
    if (now.size() != carried.size())
        return EntryFault{
            QString(),
            QStringLiteral("the new archive has %1 entries instead of %2").arg(now.size()).arg(carried.size())};
    if (newDirectory.archiveComment() != oldDirectory.archiveComment())
        return EntryFault{QString(), QStringLiteral("the archive comment changed")};
    QByteArray a;
    QByteArray b;
    // Both archives must begin at the same offset before that many leading bytes are compared; at
    // offset 0 the comparison is empty and passes.
    if (newDirectory.startOffset() != oldDirectory.startOffset()
        || !sameBytes(oldArchive, 0, newArchive, 0, oldDirectory.startOffset(), a, b))
        return EntryFault{QString(), QStringLiteral("the bytes before the archive changed")};
    for (size_t i = 0; i < carried.size(); ++i) {
        // oldIndex is checked against the old directory before use; a negative or too large one is
        // reported under the carried name.
        if (carried[i].oldIndex < 0 || size_t(carried[i].oldIndex) >= was.size())
            return EntryFault{carried[i].name, QStringLiteral("the old archive has no such entry")};
        const CentralRecord &old = was[size_t(carried[i].oldIndex)];
        const QString difference = differenceOf(old, now[i], carried[i]);
        if (!difference.isEmpty())
            return faultOf(old, difference);
        // Only compressed bytes are compared, each read from its own archive's data offset, so
        // local headers may differ in length; differenceOf has already found the sizes equal.
        if (!sameBytes(oldArchive, old.dataOffset, newArchive, now[i].dataOffset, old.compressedSize, a, b))
            return faultOf(old, QStringLiteral("its data changed"));
    }
    return std::nullopt;
}
