/*
 * Locates and parses a ZIP archive's end record, optional ZIP64 end record, central directory and
 * local headers into CentralRecord entries. parse() resets all results and reads the source's tail
 * once. It then runs findEndRecord, readEndRecords, readCentralDirectory and readLocalHeaders in
 * that order, each working from offsets the one before stored in members. All reads go through
 * Reader, which serves spans inside the tail from memory and fetches the rest into a scratch
 * buffer. Every failure records an Error through fail(), which clears the records. Names are
 * decoded from CP437 or UTF-8, and a matching Unicode path extra field replaces them.
 */
#include "archive/ZipDirectoryParser.h"

#include "archive/ZipBytes.h"

#include <QBuffer>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <string_view>

namespace {

using namespace ZipBytes;

// Indexed by a name byte, one UTF-16 code unit per byte value; read by cp437ToUnicode and
// decodeCp437.
constexpr char16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x007F, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The same structural test libzip applies, so both readers accept the same
// Unicode path fields.
bool isUtf8(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = uchar(bytes[i]);
        // The lead byte sets the number of continuation bytes: 110xxxxx one, 1110xxxx two,
        // 11110xxx three. A stray continuation byte or a lead of 0xF8 and up fails.
        qsizetype follow = 0;
        if (c < 0x80)
            follow = 0;
        else if ((c & 0xE0) == 0xC0)
            follow = 1;
        else if ((c & 0xF0) == 0xE0)
            follow = 2;
        else if ((c & 0xF8) == 0xF0)
            follow = 3;
        else
            return false;
        // A sequence cut off by the end fails. For example, a lone 0xE2 as the last byte leaves n
        // - i - 1 = 0, fewer than the 2 it needs.
        if (n - i - 1 < follow)
            return false;
        for (qsizetype k = 1; k <= follow; ++k)
            if ((uchar(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

} // namespace

namespace {

class DeviceSource : public ZipByteSource
{
public:
    // The size is taken once, at construction, and Reader relies on it for every bounds check.
    explicit DeviceSource(QIODevice &device) : m_device(device), m_size(device.size()) {}
    qint64 size() const override { return m_size; }
    bool readAt(quint64 pos, char *out, qint64 len) override
    {
        // A short read counts as a failure, so callers never see partial data.
        return m_device.seek(qint64(pos)) && m_device.read(out, len) == len;
    }

private:
    QIODevice &m_device;
    qint64 m_size;
};

} // namespace

// Positioned reads with bounds checks, served from the tail read first when
// they fall in it, so a small archive costs one read in all.
class ZipDirectoryParser::Reader
{
public:
    Reader(ZipByteSource &source, QByteArray &tail, QByteArray &scratch)
        : m_source(source), m_size(source.size()), m_tail(tail), m_scratch(scratch)
    {
    }

    qint64 size() const { return m_size; }
    qint64 tailStart() const { return m_tailStart; }
    const QByteArray &tail() const { return m_tail; }

    bool readTail()
    {
        // A negative size means the source could not report one.
        if (m_size < 0)
            return false;
        // A source smaller than kTailRead is read whole, with the tail starting at 0.
        const qint64 len = std::min(m_size, kTailRead);
        m_tailStart = m_size - len;
        m_tail.resize(len);
        // An empty source succeeds with an empty tail; findEndRecord then rejects it by its size.
        return len == 0 || m_source.readAt(quint64(m_tailStart), m_tail.data(), len);
    }

    // len bytes at pos, valid until the next call; nullptr when they are not
    // all inside the source or cannot be read.
    const char *view(quint64 pos, quint64 len)
    {
        // len is compared with what remains after pos, so pos + len is never computed and cannot
        // overflow.
        if (pos > quint64(m_size) || len > quint64(m_size) - pos)
            return nullptr;
        // The tail runs to the end of the source, so a span that starts inside it and passed the
        // check above lies wholly inside it.
        if (qint64(pos) >= m_tailStart)
            return m_tail.constData() + (qint64(pos) - m_tailStart);
        // Otherwise the span is read into m_scratch, which the next view() call may overwrite or
        // reallocate.
        m_scratch.resize(qsizetype(len));
        if (len > 0 && !m_source.readAt(pos, m_scratch.data(), qint64(len)))
            return nullptr;
        return m_scratch.constData();
    }

private:
    ZipByteSource &m_source;
    qint64 m_size;
    QByteArray &m_tail;
    QByteArray &m_scratch;
    qint64 m_tailStart = 0;
};

char16_t ZipDirectoryParser::cp437ToUnicode(uchar byte) { return kCp437[byte]; }

QString ZipDirectoryParser::decodeCp437(QByteArrayView raw)
{
    // One QChar per byte, so the result always has exactly raw.size() characters.
    QString out(raw.size(), Qt::Uninitialized);
    QChar *p = out.data();
    for (const char c : raw)
        *p++ = QChar(kCp437[uchar(c)]);
    return out;
}

QString ZipDirectoryParser::decodeName(QByteArrayView raw, quint16 flags)
{
    // Bit 11 of the general-purpose flags marks the stored name as UTF-8.
    if (flags & 0x0800)
        return QString::fromUtf8(raw);
    return decodeCp437(raw);
}

std::optional<QString> ZipDirectoryParser::unicodePathFromExtra(QByteArrayView extra, QByteArrayView rawName)
{
    qsizetype pos = 0;
    // Walks the extra area's records, each a 2-byte tag and a 2-byte length followed by that many
    // bytes.
    while (extra.size() - pos >= 4) {
        const quint16 tag = le16(extra.data() + pos);
        const quint16 len = le16(extra.data() + pos + 2);
        pos += 4;
        // A record running past the area ends the search without a result.
        if (len > extra.size() - pos)
            break;
        // Only the first 0x7075 field decides: its verdict is returned whatever follows it.
        if (tag == 0x7075) {
            const QByteArrayView data = extra.sliced(pos, len);
            // Layout: version byte 1, then a CRC-32 of the raw name, then the UTF-8 name. Fewer
            // than 5 bytes cannot hold the version and CRC.
            if (len < 5 || uchar(data[0]) != 1)
                return std::nullopt;
            // zlib's CRC-32 over the raw header name, starting from the initial value crc32(0,
            // Z_NULL, 0) returns.
            const quint32 crc = quint32(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(rawName.data()),
                                                uInt(rawName.size())));
            const QByteArrayView utf8 = data.sliced(5);
            // A CRC that does not match the raw name, or bytes that fail the UTF-8 test, void the
            // field; the caller keeps the name decoded from the raw bytes.
            if (le32(data.data() + 1) != crc || !isUtf8(utf8))
                return std::nullopt;
            return QString::fromUtf8(utf8);
        }
        pos += len;
    }
    return std::nullopt;
}

bool ZipDirectoryParser::fail(Error e)
{
    m_error = e;
    // Clearing here means a failed parse never leaves part of a listing behind.
    m_records.clear();
    return false;
}

bool ZipDirectoryParser::parse(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return fail(Error::Unreadable);
    return parse(buffer);
}

bool ZipDirectoryParser::parse(QIODevice &device)
{
    // Reader reads at arbitrary positions, which needs a device that can seek and report its size.
    if (!device.isOpen() || !device.isReadable() || device.isSequential())
        return fail(Error::Unreadable);
    DeviceSource source(device);
    return parse(source, Options());
}

bool ZipDirectoryParser::parse(ZipByteSource &source, Options options)
{
    // Every result of a previous parse is reset first, so the same parser can run again.
    m_options = options;
    m_error = Error::None;
    m_records.clear();
    m_entryCount = m_centralSize = m_centralOffset = m_startOffset = m_endRecordOffset = 0;
    // -1 stands for no ZIP64 end record found.
    m_zip64RecordOffset = -1;
    m_comment.clear();

    // Reader borrows the member buffers m_tail and m_scratch, so their storage is reused from one
    // parse to the next.
    Reader reader(source, m_tail, m_scratch);
    if (!reader.readTail())
        return fail(Error::Unreadable);

    qint64 endPosition = 0;
    if (!findEndRecord(reader, endPosition))
        return false;
    if (!readEndRecords(reader, endPosition))
        return false;
    if (!readCentralDirectory(reader))
        return false;
    return readLocalHeaders(reader);
}

bool ZipDirectoryParser::findEndRecord(Reader &reader, qint64 &position)
{
    // The search window lies inside the tail read. The hit nearest the end
    // wins, unless an earlier record's comment runs exactly to the end of the
    // file: then the later hits lie inside that comment (an archive kept in
    // the comment of another), and the outer archive is the file.
    const qint64 size = reader.size();
    // Too small to hold the signature followed by anything.
    if (size <= 4)
        return fail(Error::NoEndRecord);
    const qint64 windowStart = size - std::min(size, kEndSearchWindow);
    const qint64 base = reader.tailStart();
    // windowStart - base is the window's offset inside the tail buffer.
    const QByteArrayView window(reader.tail().constData() + (windowStart - base), size - windowStart);
    qint64 nearest = -1;
    qint64 outer = -1;
    // Forward with a fast substring search: the signature is rare, so the
    // whole window costs little more than finding the last hit.
    const std::string_view w(window.data(), size_t(window.size()));
    constexpr std::string_view kSignature("PK\x05\x06", 4);
    // Searching again from at + 1 also finds hits that overlap one another.
    for (size_t at = w.find(kSignature); at != std::string_view::npos; at = w.find(kSignature, at + 1)) {
        const qint64 record = windowStart + qint64(at);
        nearest = record;
        // The size test comes first, so the comment length at offset 20 is read only when all 22
        // bytes exist. A hit is the outer record when its comment ends exactly at the end of the
        // file: a record at size - 30 with comment length 8 qualifies. Only the earliest such hit
        // is kept.
        if (outer < 0 && size - record >= kEndRecordSize && record + kEndRecordSize + le16(w.data() + at + 20) == size)
            outer = record;
    }
    if (nearest < 0)
        return fail(Error::NoEndRecord);
    position = outer >= 0 ? outer : nearest;
    return true;
}

bool ZipDirectoryParser::readZip64Record(Reader &reader, qint64 endPosition, quint64 &entries, quint64 &directorySize,
                                         quint64 &directoryOffset)
{
    // Without room for the 20-byte locator there is no ZIP64 record. false here is not a failure;
    // readEndRecords decides whether a record was required.
    if (endPosition < kZip64LocatorSize)
        return false;
    const qint64 locatorPosition = endPosition - kZip64LocatorSize;
    const char *l = reader.view(quint64(locatorPosition), kZip64LocatorSize);
    // Locator layout: the disk holding the record at offset 4 (must be 0), the record's offset at
    // 8, and the disk count at 16 (at most 1).
    if (!l || le32(l) != kZip64LocatorSignature || le32(l + 4) != 0 || le32(l + 16) > 1)
        return false;
    // The locator records where the archive put the record; bytes before the
    // archive (a self-extractor stub) move it as they move everything else,
    // and the record normally sits right before the locator.
    const quint64 recorded = le64(l + 8);
    // When the locator sits too close to the start for an adjacent record, the recorded offset is
    // simply tried twice.
    const quint64 adjacent = locatorPosition >= kZip64EndSize ? quint64(locatorPosition - kZip64EndSize) : recorded;
    for (const quint64 at : {recorded, adjacent}) {
        const char *q = reader.view(at, kZip64EndSize);
        if (!q || le32(q) != kZip64EndSignature)
            continue;
        // Some writers store 40 as the record's size; the fields are where
        // the 44-byte record has them.
        const quint64 recordSize = le64(q + 4);
        // Version needed at 14 must be 45, both disk numbers at 16 and 20 must be 0, and this
        // disk's entry count at 24 must equal the total at 32.
        if ((recordSize != 40 && recordSize != 44) || le16(q + 14) != 45 || le32(q + 16) != 0 || le32(q + 20) != 0
            || le64(q + 24) != le64(q + 32))
            continue;
        entries = le64(q + 32);
        directorySize = le64(q + 40);
        directoryOffset = le64(q + 48);
        m_zip64RecordOffset = qint64(at); // inside the file, so it fits
        return true;
    }
    return false;
}

bool ZipDirectoryParser::readEndRecords(Reader &reader, qint64 endPosition)
{
    const char *p = reader.view(quint64(endPosition), kEndRecordSize);
    if (!p)
        return fail(Error::BadEndRecord);
    // 22-byte end record: disk numbers at 4 and 6, entry counts at 8 and 10, directory size and
    // offset at 12 and 16, comment length at 20.
    const quint16 thisDisk = le16(p + 4);
    const quint16 directoryDisk = le16(p + 6);
    const quint16 entriesOnDisk = le16(p + 8);
    const quint16 totalEntries = le16(p + 10);
    quint64 directorySize = le32(p + 12);
    quint64 directoryOffset = le32(p + 16);
    const quint16 commentLength = le16(p + 20);
    // Differing counts mean entries stored on other disks, which is rejected.
    if (le32(p) != kEndSignature || entriesOnDisk != totalEntries)
        return fail(Error::BadEndRecord);
    // A comment length that reaches past the end of the file makes the record bad.
    const char *c = reader.view(quint64(endPosition) + kEndRecordSize, commentLength);
    if (!c)
        return fail(Error::BadEndRecord);
    m_comment = QByteArray(c, commentLength);
    quint64 entries = totalEntries;
    m_endRecordOffset = quint64(endPosition);

    // A ZIP64 archive may leave every field of the plain record at its
    // maximum, disk numbers included; the ZIP64 record then holds them.
    const bool diskDeferred = thisDisk == 0xFFFF || directoryDisk == 0xFFFF;
    const bool zip64Expected = directoryOffset == kMax32 || directorySize == kMax32 || totalEntries == 0xFFFF
                               || diskDeferred;
    // The ZIP64 record is read even when nothing points to it; when valid, its entry count, size
    // and offset replace the plain values.
    const bool zip64Valid = readZip64Record(reader, endPosition, entries, directorySize, directoryOffset);
    if (zip64Expected && !zip64Valid)
        return fail(Error::BadZip64);
    // Without a ZIP64 record, any nonzero disk number means a multi-disk archive.
    if (!zip64Valid && (thisDisk != 0 || directoryDisk != 0))
        return fail(Error::BadEndRecord);
    if (zip64Valid && !diskDeferred && (thisDisk != 0 || directoryDisk != 0))
        return fail(Error::BadEndRecord);
    if (zip64Valid)
        endPosition = m_zip64RecordOffset;

    // Whatever precedes the archive proper shifts every offset it recorded.
    const quint64 end = quint64(endPosition);
    // Rejects a directory larger than the space before its end, or one whose recorded offset would
    // imply a negative prefix.
    if (directorySize > end || directoryOffset > end - directorySize)
        return fail(Error::BadEndRecord);
    // For example, a 100-byte directory recorded at 1000 but ending at 1600 gives a 500-byte
    // prefix, and the directory is read at 1500.
    m_startOffset = end - directorySize - directoryOffset;
    // Bytes between the directory and the end record look like a prefix
    // too; the directory found where the archive says it is tells them apart.
    if (m_startOffset > 0 && entries > 0) {
        // An empty directory has no header to look for, so only listings with entries are checked.
        // The shifted place wins whenever it holds a header.
        const char *shifted = reader.view(directoryOffset + m_startOffset, 4);
        if (!shifted || le32(shifted) != kCentralSignature) {
            const char *declared = reader.view(directoryOffset, 4);
            if (declared && le32(declared) == kCentralSignature)
                m_startOffset = 0;
        }
    }
    m_centralOffset = directoryOffset + m_startOffset;
    m_centralSize = directorySize;
    m_entryCount = entries;
    return true;
}

bool ZipDirectoryParser::readCentralDirectory(Reader &reader)
{
    // Every header takes at least 46 bytes: a count the directory cannot hold
    // is rejected before anything is allocated for it.
    if (m_entryCount > m_centralSize / kCentralHeaderSize)
        return fail(Error::BadCentralHeader);
    // The whole directory is one view. Nothing in the loop calls view() again, so pointers into it
    // stay valid until the loop ends.
    const char *dir = reader.view(m_centralOffset, m_centralSize);
    if (!dir)
        return fail(Error::Unreadable);
    // Bounded by the check above: at most one record per 46 directory bytes.
    m_records.reserve(size_t(m_entryCount));

    const qsizetype dirSize = qsizetype(m_centralSize);
    qsizetype pos = 0;
    // Headers beyond the declared count that still fill the directory are
    // entries too: a count written short would otherwise hide them.
    for (quint64 i = 0;; ++i) {
        // Past the declared count, the loop continues only while another complete header with its
        // signature follows; before that count, a missing header is an error.
        if (i >= m_entryCount && (dirSize - pos < kCentralHeaderSize || le32(dir + pos) != kCentralSignature))
            break;
        if (dirSize - pos < kCentralHeaderSize)
            return fail(Error::BadCentralHeader);
        const char *p = dir + pos;
        if (le32(p) != kCentralSignature)
            return fail(Error::BadCentralHeader);
        CentralRecord r;
        r.centralHeaderOffset = m_centralOffset + quint64(pos);
        r.versionMadeBy = le16(p + 4);
        r.versionNeeded = le16(p + 6);
        r.flags = le16(p + 8);
        r.method = le16(p + 10);
        // Date in the high 16 bits, time in the low.
        r.dosDateTime = quint32(le16(p + 14)) << 16 | le16(p + 12);
        r.crc = le32(p + 16);
        r.compressedSize = le32(p + 20);
        r.uncompressedSize = le32(p + 24);
        r.nameLength = le16(p + 28);
        r.extraLength = le16(p + 30);
        r.commentLength = le16(p + 32);
        r.diskNumberStart = le16(p + 34);
        r.internalAttributes = le16(p + 36);
        r.externalAttributes = le32(p + 38);
        quint64 localOffset = le32(p + 42);
        // Summed in qsizetype, so the three 16-bit lengths cannot overflow.
        const qsizetype variable = qsizetype(r.nameLength) + r.extraLength + r.commentLength;
        // Name, extra field and comment must all lie inside the directory.
        if (dirSize - pos - kCentralHeaderSize < variable)
            return fail(Error::BadCentralHeader);
        const char *v = p + kCentralHeaderSize;
        const QByteArrayView rawName(v, r.nameLength);
        const QByteArrayView extra(v + r.nameLength, r.extraLength);
        if (m_options.keepRawFields) {
            r.rawName = rawName.toByteArray();
            r.extra = extra.toByteArray();
            r.comment = QByteArray(v + r.nameLength + r.extraLength, r.commentLength);
        }
        pos += kCentralHeaderSize + variable;

        // Decoded from the flags first; a valid Unicode path field later in the loop replaces it.
        r.name = decodeName(rawName, r.flags);
        bool haveUnicodePath = false;
        qsizetype e = 0;
        const qsizetype extraSize = extra.size();
        while (extraSize - e >= 4) {
            const char *x = extra.data() + e;
            const quint16 tag = le16(x);
            const quint16 len = le16(x + 2);
            if (len > extraSize - e - 4)
                break; // a field running past the extra area ends it
            const char *d = x + 4;
            // Only the first ZIP64 field counts.
            if (tag == 0x0001 && !r.hasZip64Extra) {
                r.hasZip64Extra = true;
                qsizetype used = 0;
                // The ZIP64 field holds only the values whose 32-bit field is kMax32, in a fixed
                // order: uncompressed size, compressed size, local offset. With both sizes at
                // kMax32 the field holds 16 bytes. A value the field is too short for keeps
                // kMax32.
                auto take = [&](quint64 &field) {
                    if (len - used >= 8) {
                        field = le64(d + used);
                        used += 8;
                    }
                };
                if (r.uncompressedSize == kMax32)
                    take(r.uncompressedSize);
                if (r.compressedSize == kMax32)
                    take(r.compressedSize);
                if (localOffset == kMax32)
                    take(localOffset);
            } else if (tag == 0x7075 && !haveUnicodePath) {
                haveUnicodePath = true;
                // The 4-byte field header is passed along too, because unicodePathFromExtra walks
                // tag-length records itself.
                if (auto unicodeName = unicodePathFromExtra(QByteArrayView(x, len + 4), rawName))
                    r.name = std::move(*unicodeName);
            }
            // 0x000a, 0x5455, 0x5855 (times) and anything else: not used by the listing.
            e += 4 + len;
        }
        // The recorded offset is relative to the archive start, so it must fit in the file after
        // the prefix. m_startOffset never exceeds the size, so the subtraction cannot wrap.
        if (localOffset > quint64(reader.size()) - m_startOffset)
            return fail(Error::BadLocalHeader);
        r.localHeaderOffset = localOffset + m_startOffset;
        m_records.push_back(std::move(r));
    }
    return true;
}

bool ZipDirectoryParser::readLocalHeaders(Reader &reader)
{
    const quint64 size = quint64(reader.size());
    for (CentralRecord &r : m_records) {
        const char *h = reader.view(r.localHeaderOffset, kLocalHeaderSize);
        if (!h || le32(h) != kLocalSignature)
            return fail(Error::BadLocalHeader);
        // The local name and extra lengths may differ from the central ones, so the data start is
        // taken from the local header.
        r.localNameLength = le16(h + 26);
        r.localExtraLength = le16(h + 28);
        r.dataOffset = r.localHeaderOffset + kLocalHeaderSize + r.localNameLength + r.localExtraLength;
        // Data may start exactly at the end of the file (empty data) but not beyond it.
        if (r.dataOffset > size)
            return fail(Error::BadLocalHeader);

        // Bit 3: the CRC and sizes follow the data in a descriptor.
        if ((r.flags & 0x0008) && m_options.readDescriptors) {
            // Signature optional, then CRC-32 and the two sizes; a descriptor
            // cut off by the end of the file is simply not there.
            if (r.compressedSize > size - r.dataOffset)
                continue;
            // The descriptor is looked for right after the data, as sized by the central
            // directory.
            const quint64 at = r.dataOffset + r.compressedSize;
            // With a ZIP64 extra field, the descriptor's sizes are read as 8 bytes each; otherwise
            // as 4.
            const quint64 sizeBytes = r.hasZip64Extra ? 8 : 4;
            // At most 16 bytes (4-byte sizes) or 24 (8-byte sizes), counting the optional
            // signature; fewer near the end of the file.
            const quint64 available = std::min<quint64>(4 + 4 + 2 * sizeBytes, size - at);
            const char *d = reader.view(at, available);
            if (!d)
                continue;
            quint64 off = 0;
            if (available >= 4 && le32(d) == kDescriptorSignature) {
                r.descriptorSigned = true;
                off = 4;
            }
            // Too few bytes after the optional signature means no descriptor, and the signature
            // flag is taken back. With 4-byte sizes and a signature, 16 available bytes leave
            // exactly the 12 needed.
            if (available - off < 4 + 2 * sizeBytes) {
                r.descriptorSigned = false;
                continue;
            }
            const char *q = d + off;
            r.hasDataDescriptor = true;
            r.descriptorCrc = le32(q);
            r.descriptorCompressedSize = sizeBytes == 8 ? le64(q + 4) : le32(q + 4);
            // The uncompressed size follows the compressed one: at offset 12 for 8-byte sizes, at
            // 8 for 4-byte sizes.
            r.descriptorUncompressedSize = sizeBytes == 8 ? le64(q + 12) : le32(q + 8);
        }
    }
    return true;
}
