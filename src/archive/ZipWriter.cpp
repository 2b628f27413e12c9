/*
 * Writes a ZIP archive to a replacement file from a list of edit entries, each either copied from
 * an open source archive or read from a file on disk. Copied entries stream their local header and
 * data unchanged, except that a renamed or retimed entry gets its local header rebuilt; disk
 * entries get a provisional local header, are stored or deflated, and are then patched with CRC-32
 * and sizes. Central headers are built in memory as each entry goes out, since they need its
 * offset, and are written after all data, followed by the end records. ZIP64 fields are chosen
 * against zip64Threshold, and the file replaces the target only at commit.
 */
#include "archive/ZipWriter.h"

#include "archive/ZipEditorParts.h"

#include <zlib.h>

#include <algorithm>

using namespace ZipBytes;
using namespace ZipEdit;

namespace {

quint32 crcOf(quint32 crc, const char *data, qint64 length)
{
    // zlib's crc32 continues from crc; with a null buffer it returns the initial CRC value, which
    // writeDiskEntry starts from.
    return quint32(::crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(length)));
}

// zlib's raw deflate for entries added from disk, released however the write ends.
class Deflater
{
public:
    Deflater() = default;
    ~Deflater()
    {
        // deflateEnd runs only after a successful init, so a failed init or a stored entry never
        // ends an uninitialised stream.
        if (m_ready)
            deflateEnd(&stream);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    bool init()
    {
        // Raw deflate data, no zlib wrapper, as ZIP stores it.
        m_ready = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return m_ready;
    }

    // Public so writeDiskEntry can set its input and output pointers directly.
    z_stream stream{};

private:
    bool m_ready = false;
};

QByteArray patchedLocalHeader(const ZipEditEntry &e, const QByteArray &local)
{
    const CentralRecord &r = e.record;
    // Split by the local lengths the central record kept, since the local name and extra may
    // differ from the central ones.
    QByteArray head = local.left(kLocalHeaderSize);
    QByteArray name = local.mid(kLocalHeaderSize, r.localNameLength);
    QByteArray extra = local.mid(kLocalHeaderSize + r.localNameLength, r.localExtraLength);
    if (e.renamed) {
        // A raw name, when present, is written byte for byte; otherwise the name is encoded from
        // its text.
        name = e.rawName.isNull() ? encodeName(e.name) : e.rawName;
        // The Unicode path field names the old name.
        extra = withoutFields(extra, {kUnicodePathTag});
        // Offset 6 is the flag word: only the UTF-8 bit comes from the entry, every other bit of
        // the original header is kept.
        set16(head, 6, quint16((le16(head.constData() + 6) & ~kUtf8Flag) | (e.flags & kUtf8Flag)));
    }
    if (e.retimed) {
        // Extended time fields would otherwise disagree with the new DOS time; offsets 10 and 12
        // take the low and high halves of dosDateTime.
        extra = withoutFields(extra, kTimeTags);
        set16(head, 10, quint16(e.dosDateTime & 0xFFFF));
        set16(head, 12, quint16(e.dosDateTime >> 16));
    }
    // Offsets 26 and 28 take the new name and extra lengths; CRC and sizes stay, as the data are
    // copied unchanged.
    set16(head, 26, quint16(name.size()));
    set16(head, 28, quint16(extra.size()));
    return head + name + extra;
}

// One central header as it goes out.
struct CentralParts
{
    QByteArray head; // the fixed 46 bytes
    QByteArray name;
    QByteArray extra;
    QByteArray comment;

    QByteArray join()
    {
        // The length field has 16 bits, so an extra field grown past 65,535 bytes, e.g. by an
        // added ZIP64 field, fails the write.
        if (extra.size() > 0xFFFF)
            fail(QStringLiteral("The extra field of %1 grew too long").arg(QString::fromUtf8(name)));
        // Offsets 28, 30 and 32 hold name, extra and comment lengths, set from the parts as they
        // finally are.
        set16(head, 28, quint16(name.size()));
        set16(head, 30, quint16(extra.size()));
        set16(head, 32, quint16(comment.size()));
        return head + name + extra + comment;
    }
};

QByteArray zip64Field(const std::vector<quint64> &values)
{
    // Tag, data length, then 8 bytes per value in the order given; {0, 0} makes a 20-byte field.
    QByteArray field;
    put16(field, kZip64Tag);
    put16(field, quint16(values.size() * 8));
    for (quint64 v : values)
        put64(field, v);
    return field;
}

// The local header's new place: the 32-bit field when it still fits and the
// entry did not already defer to its ZIP64 field, else that field.
void placeOffset(CentralParts &c, const CentralRecord &r, quint64 offset, quint64 threshold)
{
    // Compressed size sits at 20, uncompressed at 24 and the local header offset at 42; 0xFFFFFFFF
    // in any of them means the value is in the ZIP64 field.
    const quint32 compressed32 = le32(c.head.constData() + 20);
    const quint32 uncompressed32 = le32(c.head.constData() + 24);
    const quint32 offset32 = le32(c.head.constData() + 42);
    // First case: the offset was never deferred and the new one is below the threshold.
    if (offset32 != kMax32 && offset < threshold) {
        set32(c.head, 42, quint32(offset));
        return;
    }
    // Second case: the offset already lives in the ZIP64 field, after whichever sizes are
    // deferred. Example: only the uncompressed size is deferred, so skip is 8 and the field needs
    // at least 16 bytes to be overwritten in place. Once deferred, even a small offset stays
    // there.
    if (offset32 == kMax32) {
        qsizetype length = 0;
        const qsizetype at = findField(c.extra, kZip64Tag, length);
        const qsizetype skip = (uncompressed32 == kMax32 ? 8 : 0) + (compressed32 == kMax32 ? 8 : 0);
        if (at >= 0 && length >= skip + 8) {
            set64(c.extra, at + skip, offset);
            return;
        }
    }
    // Last case: a new ZIP64 field with the deferred sizes and the offset goes first, the old one
    // is dropped, and version needed at offset 6 is raised to at least ZIP64.
    std::vector<quint64> values;
    if (uncompressed32 == kMax32)
        values.push_back(r.uncompressedSize);
    if (compressed32 == kMax32)
        values.push_back(r.compressedSize);
    values.push_back(offset);
    c.extra = zip64Field(values) + withoutFields(c.extra, {kZip64Tag});
    set32(c.head, 42, kMax32);
    set16(c.head, 6, std::max(le16(c.head.constData() + 6), kVersionZip64));
}

QByteArray centralHeader(const ZipEditEntry &e, quint64 offset, quint64 threshold)
{
    const CentralRecord &r = e.record;
    CentralParts c;
    // Split by the record's own lengths, so each part can be replaced separately.
    c.head = e.central.left(kCentralHeaderSize);
    c.name = e.central.mid(kCentralHeaderSize, r.nameLength);
    c.extra = e.central.mid(kCentralHeaderSize + r.nameLength, r.extraLength);
    c.comment = e.central.mid(kCentralHeaderSize + r.nameLength + r.extraLength, r.commentLength);
    if (e.renamed) {
        c.name = e.rawName.isNull() ? encodeName(e.name) : e.rawName;
        c.extra = withoutFields(c.extra, {kUnicodePathTag});
        // Unlike the local header, the whole flag word is taken from the entry.
        set16(c.head, 8, e.flags);
    }
    if (e.retimed) {
        c.extra = withoutFields(c.extra, kTimeTags);
        // Central time and date sit at 12 and 14, two bytes later than in the local header.
        set16(c.head, 12, quint16(e.dosDateTime & 0xFFFF));
        set16(c.head, 14, quint16(e.dosDateTime >> 16));
    }
    placeOffset(c, r, offset, threshold);
    return c.join();
}

// Writes a file as a new entry at the writer's position; returns its central header.
QByteArray writeDiskEntry(Writer &out, const ZipEditEntry &e, quint64 offset, quint64 threshold)
{
    QFile in(e.diskPath);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read %1: %2").arg(e.diskPath, in.errorString()));
    // An empty file is stored (method 0); any other is deflated (method 8).
    const bool stored = e.diskSize == 0;
    // Deflate may grow incompressible data a little (zlib's own bound).
    const quint64 worst = e.diskSize + (e.diskSize >> 12) + (e.diskSize >> 14) + (e.diskSize >> 25) + 13;
    const bool zip64Sizes = worst >= threshold;
    const bool zip64Offset = offset >= threshold;
    const QByteArray name = encodeName(e.name);
    const quint16 needed = zip64Sizes ? kVersionZip64 : stored ? kVersionStored : kVersionDeflate;
    const quint16 method = stored ? 0 : 8;
    const quint16 time = quint16(e.dosDateTime & 0xFFFF);
    const quint16 date = quint16(e.dosDateTime >> 16);

    QByteArray local;
    put32(local, kLocalSignature);
    put16(local, needed);
    put16(local, e.flags);
    put16(local, method);
    put16(local, time);
    put16(local, date);
    put32(local, 0); // CRC-32 and sizes follow once the data is written
    put32(local, zip64Sizes ? kMax32 : 0);
    put32(local, zip64Sizes ? kMax32 : 0);
    put16(local, quint16(name.size()));
    // With ZIP64 sizes both 32-bit sizes are 0xFFFFFFFF and a 20-byte extra is reserved for the
    // real ones.
    put16(local, zip64Sizes ? 20 : 0);
    local += name;
    if (zip64Sizes)
        local += zip64Field({0, 0});
    // Remembered so CRC and sizes can be patched into this header once the data are written.
    const quint64 headerAt = out.pos();
    out.write(local);

    quint32 crc = crcOf(0, nullptr, 0);
    quint64 size = 0;
    quint64 compressed = 0;
    QByteArray input(kChunk, Qt::Uninitialized);
    QByteArray output(kChunk, Qt::Uninitialized);
    Deflater z;
    if (!stored && !z.init())
        fail(QStringLiteral("Cannot compress %1: out of memory").arg(e.diskPath));
    // Each chunk is added to CRC and size before it is written; a read of 0 bytes marks the end of
    // the file.
    while (true) {
        const qint64 n = in.read(input.data(), input.size());
        if (n < 0)
            fail(QStringLiteral("Cannot read %1: %2").arg(e.diskPath, in.errorString()));
        crc = crcOf(crc, input.constData(), n);
        size += quint64(n);
        if (stored) {
            if (n == 0)
                break;
            out.write(input.constData(), n);
            compressed += quint64(n);
            continue;
        }
        // The final empty read goes to deflate with Z_FINISH, so the remaining output is flushed.
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.stream.next_in = reinterpret_cast<Bytef *>(input.data());
        z.stream.avail_in = uInt(n);
        // Drained until deflate leaves room in the output buffer; a full buffer means more output
        // may be pending.
        do {
            z.stream.next_out = reinterpret_cast<Bytef *>(output.data());
            z.stream.avail_out = uInt(output.size());
            if (deflate(&z.stream, flush) == Z_STREAM_ERROR)
                fail(QStringLiteral("Cannot compress %1").arg(e.diskPath));
            const qint64 have = output.size() - qint64(z.stream.avail_out);
            out.write(output.constData(), have);
            compressed += quint64(have);
        } while (z.stream.avail_out == 0);
        if (n == 0)
            break;
    }
    // The file grew past what the 32-bit fields hold since its size was taken; a file that shrank
    // is fine, as the patched sizes are the counts actually written.
    if (!zip64Sizes && (size >= threshold || compressed >= threshold))
        fail(QStringLiteral("Cannot add %1: it grew while it was being added").arg(e.diskPath));

    QByteArray patch;
    put32(patch, crc);
    // Local header offset 14 holds the CRC-32.
    out.patch(headerAt + 14, patch);
    patch.clear();
    if (zip64Sizes) {
        put64(patch, size);
        put64(patch, compressed);
        // Inside the reserved ZIP64 field, past its tag and length, the uncompressed size comes
        // before the compressed one.
        out.patch(headerAt + kLocalHeaderSize + quint64(name.size()) + 4, patch);
    } else {
        put32(patch, quint32(compressed));
        put32(patch, quint32(size));
        // Offset 18 holds compressed then uncompressed size, the reverse of the ZIP64 order.
        out.patch(headerAt + 18, patch);
    }

    CentralParts c;
    put32(c.head, kCentralSignature);
    // Made-by and needed versions rise to ZIP64 when the sizes or the offset need it.
    put16(c.head, zip64Sizes || zip64Offset ? kVersionZip64 : kVersionDeflate); // made by: DOS
    put16(c.head, zip64Offset ? kVersionZip64 : needed);
    put16(c.head, e.flags);
    put16(c.head, method);
    put16(c.head, time);
    put16(c.head, date);
    put32(c.head, crc);
    put32(c.head, zip64Sizes ? kMax32 : quint32(compressed));
    put32(c.head, zip64Sizes ? kMax32 : quint32(size));
    put16(c.head, 0); // name, extra and comment lengths: join() sets them
    put16(c.head, 0);
    put16(c.head, 0);
    put16(c.head, 0); // disk
    put16(c.head, 0); // internal attributes
    put32(c.head, kArchiveAttribute);
    // As in placeOffset, 0xFFFFFFFF when the offset goes in the ZIP64 field.
    put32(c.head, zip64Offset ? kMax32 : quint32(offset));
    c.name = name;
    // ZIP64 values keep the fixed order uncompressed, compressed, offset, with only the deferred
    // ones present.
    std::vector<quint64> values;
    if (zip64Sizes) {
        values.push_back(size);
        values.push_back(compressed);
    }
    if (zip64Offset)
        values.push_back(offset);
    if (!values.empty())
        c.extra = zip64Field(values);
    return c.join();
}

void writeEndRecords(Writer &out, quint64 base, quint64 count, quint64 centralOffset, quint64 centralSize,
                     const QByteArray &comment, bool keepZip64, quint64 threshold)
{
    // The 16-bit count fields cap at 0xFFFF: 65,535 entries, or any count at or above a lower
    // threshold, write 0xFFFF and a ZIP64 end record.
    const bool manyEntries = count >= std::min<quint64>(threshold, 0xFFFF);
    const bool bigSize = centralSize >= threshold;
    const bool bigOffset = centralOffset >= threshold;
    // A source that used ZIP64 keeps its ZIP64 end records even when no value needs them.
    if (keepZip64 || manyEntries || bigSize || bigOffset) {
        // Relative to base, like every other offset the archive records.
        const quint64 recordAt = out.pos() - base;
        QByteArray z;
        put32(z, kZip64EndSignature);
        put64(z, kZip64EndSize - 12); // the record's size counts neither signature nor this field
        put16(z, kVersionZip64);
        put16(z, kVersionZip64);
        put32(z, 0); // this disk
        put32(z, 0); // the directory's disk
        put64(z, count);
        put64(z, count);
        put64(z, centralSize);
        put64(z, centralOffset);
        // The locator follows the ZIP64 end record directly and points back at it.
        put32(z, kZip64LocatorSignature);
        put32(z, 0);
        put64(z, recordAt);
        put32(z, 1); // disks in all
        out.write(z);
    }
    QByteArray end;
    put32(end, kEndSignature);
    put16(end, 0);
    put16(end, 0);
    // 0xFFFF and 0xFFFFFFFF tell readers to take the value from the ZIP64 record.
    put16(end, manyEntries ? 0xFFFF : quint16(count));
    put16(end, manyEntries ? 0xFFFF : quint16(count));
    put32(end, bigSize ? kMax32 : quint32(centralSize));
    put32(end, bigOffset ? kMax32 : quint32(centralOffset));
    put16(end, quint16(comment.size()));
    end += comment;
    out.write(end);
}

} // namespace

void writeZipArchive(const QString &path, const std::optional<FileIdentity> &target, ZipSource *source,
                     const std::vector<std::unique_ptr<ZipEditEntry>> &entries, quint64 zip64Threshold)
{
    // Each archive read from is looked at once, not once per entry it gave:
    // a zip-up of 65,535 entries has one source.
    std::vector<const ZipSource *> sources;
    // The archive being rewritten is checked too, even if no entry comes from it.
    if (source)
        sources.push_back(source);
    for (const auto &e : entries) {
        if (e->source && std::find(sources.begin(), sources.end(), e->source.get()) == sources.end())
            sources.push_back(e->source.get());
    }
    // Every source is checked before any byte is written, so a changed source leaves no partial
    // output.
    for (const ZipSource *s : sources) {
        if (!s->unchanged())
            fail(QStringLiteral("%1 changed on disk while it was open; nothing was written").arg(s->path()));
    }

    // The rewrite goes to a file beside the original; the original is only
    // replaced when the whole archive is on disk, and only while it is still
    // the file that was read (or, for a new archive, still what stood there).
    ReplaceFile file(path);
    file.expectTarget(target);
    Writer out(file);
    if (!file.open())
        out.failed();
    // Streams source bytes straight into the writer.
    const auto copy = [&out](const char *data, qint64 length) { out.write(data, length); };
    quint64 base = 0;
    if (source) {
        // A self-extractor stub and anything else before the first entry stays,
        // and offsets keep counting from where the archive proper begins.
        source->stream(0, source->prefixLength, copy);
        // Offsets written into headers are out.pos() minus base, counting from the archive proper.
        base = source->startOffset;
    }

    std::vector<QByteArray> centrals;
    centrals.reserve(entries.size());
    for (const auto &e : entries) {
        // Taken before the entry is written: the place of its local header.
        const quint64 offset = out.pos() - base;
        if (e->fromDisk()) {
            centrals.push_back(writeDiskEntry(out, *e, offset, zip64Threshold));
            continue;
        }
        ZipSource &origin = *e->source;
        quint64 from = e->record.localHeaderOffset;
        quint64 length = e->spanLength;
        if (e->renamed || e->retimed) {
            // The original local header is read, rebuilt and written, and only the rest of the
            // span is streamed; a header of a new length shifts later entries, which offsets taken
            // from out.pos() follow.
            const quint64 headerLength = e->localHeaderLength();
            out.write(patchedLocalHeader(*e, origin.read(from, headerLength)));
            from += headerLength;
            length -= headerLength;
        }
        origin.stream(from, length, copy);
        centrals.push_back(centralHeader(*e, offset, zip64Threshold));
    }
    // The central directory starts right after the last entry, and its size is what was written
    // between these two positions.
    const quint64 centralOffset = out.pos() - base;
    for (const QByteArray &c : centrals)
        out.write(c);
    const quint64 centralSize = out.pos() - base - centralOffset;
    // The source's archive comment is kept; a new archive gets none.
    writeEndRecords(out, base, entries.size(), centralOffset, centralSize, source ? source->comment : QByteArray(),
                    source && source->usedZip64, zip64Threshold);
    // The new file replaces the target only here, after every record is written.
    out.commit();
}
