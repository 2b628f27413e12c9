/*
 * Builds ZIP archives in memory for tests, with settings for writing deliberately odd ones: a
 * chosen method, CRC or size, a data descriptor, ZIP64 fields and records, a stub in front, and
 * comments. The add calls queue entries. build lays out each entry's local header and data, then
 * the central directory and the end records. write saves the result to a file.
 */
#include "common/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

namespace {

// Every ZIP field is little-endian; put32 and put64 are built from put16.
void put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put64(QByteArray &out, quint64 v)
{
    put32(out, quint32(v & 0xFFFFFFFFu));
    put32(out, quint32(v >> 32));
}

// Builds a ZIP64 extra field: header ID 1, then a data size of eight bytes per value, then the
// values. For {size, csize} that is 16 bytes of data and 20 bytes in all.
QByteArray zip64Extra(std::initializer_list<quint64> values)
{
    QByteArray field;
    put16(field, 0x0001);
    put16(field, quint32(values.size() * 8));
    for (quint64 v : values)
        put64(field, v);
    return field;
}

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream zs{};
    // Negative window bits give a raw deflate stream with no zlib header or trailer, which is how
    // ZIP entries store it.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound covers the worst case, so a single Z_FINISH call should complete the stream.
    // Any other result returns an empty array.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

// The high 16 bits of dosDateTime are the date and the low 16 bits the time. For example,
// 0x1D846000 gives date 0x1D84 and time 0x6000.
ZipBuilder::Entry ZipBuilder::deflated(const QByteArray &rawName, const QByteArray &data, quint32 dosDateTime)
{
    Entry e;
    e.rawName = rawName;
    e.data = data;
    e.deflate = true;
    e.dosDate = quint16(dosDateTime >> 16);
    e.dosTime = quint16(dosDateTime & 0xFFFF);
    return e;
}

ZipBuilder &ZipBuilder::add(const QString &name, const QByteArray &data, quint32 dosDateTime)
{
    Entry e;
    e.rawName = name.toUtf8();
    e.data = data;
    e.dosDate = quint16(dosDateTime >> 16);
    e.dosTime = quint16(dosDateTime & 0xFFFF);
    // Plain ASCII names are the same in every code page: only flag the others.
    bool ascii = true;
    for (const char c : e.rawName)
        ascii = ascii && uchar(c) < 0x80;
    // Flag 0x0800 marks the stored name as UTF-8.
    if (!ascii)
        e.flags |= 0x0800;
    return add(e);
}

ZipBuilder &ZipBuilder::addFolder(const QString &name, quint32 dosDateTime)
{
    QString folder = name;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // A folder is an empty entry whose name ends in a slash; build gives it the directory
    // attribute because of that slash.
    return add(folder, QByteArray(), dosDateTime);
}

ZipBuilder &ZipBuilder::add(const Entry &entry)
{
    m_entries.push_back(entry);
    return *this;
}

// Computes the standard CRC-32 through zlib, starting from zlib's initial value.
quint32 ZipBuilder::crc32(const QByteArray &data)
{
    return quint32(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()),
                           uInt(data.size())));
}

QByteArray ZipBuilder::build() const
{
    // Offsets count from the end of the stub, as when a stub is put in front
    // of a finished archive: readers have to find the shift themselves.
    QByteArray out = m_stub;
    QByteArray central;
    for (const Entry &e : m_entries) {
        // A method set on the entry is written as given and does not change how the data are
        // stored. For example, method 99 with deflate off stores the plain bytes under 99.
        const QByteArray stored = e.deflate ? rawDeflate(e.data) : e.data;
        const quint16 method = e.method >= 0 ? quint16(e.method) : e.deflate ? 8 : 0;
        // The overrides write a CRC or size that need not match the data, which lets tests build
        // damaged archives.
        const quint32 crc = e.overrideCrc ? e.crc : crc32(e.data);
        const quint32 size = e.overrideSize ? e.size : quint32(e.data.size());
        const quint32 csize = quint32(stored.size());
        // With the descriptor flag set, the local header holds zeros, and the real CRC and sizes
        // follow the data in a descriptor record.
        const bool descriptor = (e.flags & 0x0008) != 0;
        const bool folder = e.rawName.endsWith('/') || e.rawName.endsWith('\\');
        // Offsets are counted from the end of the stub, so with a 10-byte stub the first entry's
        // offset is still 0.
        const quint32 localOffset = quint32(out.size() - m_stub.size());
        // For ZIP64 entries the header size fields hold 0xFFFFFFFF and the real sizes move into
        // the extra field. The central copy of the field also carries the local offset.
        const QByteArray localExtra = e.zip64 ? zip64Extra({size, csize}) + e.extra : e.extra;
        const QByteArray centralExtra = e.zip64 ? zip64Extra({size, csize, localOffset}) + e.extra : e.extra;

        put32(out, 0x04034b50);
        put16(out, e.zip64 ? 45 : 20);
        put16(out, e.flags);
        put16(out, method);
        put16(out, e.dosTime);
        put16(out, e.dosDate);
        put32(out, descriptor ? 0 : crc);
        put32(out, descriptor ? 0 : e.zip64 ? 0xFFFFFFFFu : csize);
        put32(out, descriptor ? 0 : e.zip64 ? 0xFFFFFFFFu : size);
        put16(out, quint32(e.rawName.size()));
        put16(out, quint32(localExtra.size()));
        out += e.rawName;
        out += localExtra;
        out += stored;
        if (descriptor) {
            put32(out, 0x08074b50);
            put32(out, crc);
            if (e.zip64) {
                put64(out, csize);
                put64(out, size);
            } else {
                put32(out, csize);
                put32(out, size);
            }
        }

        // The central directory entry for the same file is collected separately and appended after
        // all the data.
        put32(central, 0x02014b50);
        put16(central, 20); // made by: DOS
        put16(central, e.zip64 ? 45 : 20);
        put16(central, e.flags);
        put16(central, method);
        put16(central, e.dosTime);
        put16(central, e.dosDate);
        put32(central, crc);
        put32(central, e.zip64 ? 0xFFFFFFFFu : csize);
        put32(central, e.zip64 ? 0xFFFFFFFFu : size);
        put16(central, quint32(e.rawName.size()));
        put16(central, quint32(centralExtra.size()));
        put16(central, quint32(e.comment.size()));
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        // Sets the DOS attribute: directory for names ending in a slash, archive for files.
        put32(central, folder ? 0x10 : 0x20);
        put32(central, e.zip64 ? 0xFFFFFFFFu : localOffset);
        central += e.rawName;
        central += centralExtra;
        central += e.comment;
    }
    const quint32 centralOffset = quint32(out.size() - m_stub.size());
    out += central;
    // Writes the ZIP64 end record and its locator. The plain end record that follows then holds
    // only 0xFFFF and 0xFFFFFFFF in its count, size and offset fields.
    if (m_zip64End) {
        const quint64 recordOffset = quint64(out.size());
        put32(out, 0x06064b50);
        // This is the size of the rest of the record after this field: 44 bytes, with no
        // extensible data.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, m_entries.size());
        put64(out, m_entries.size());
        put64(out, quint64(central.size()));
        put64(out, centralOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, recordOffset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, m_zip64End ? 0xFFFF : quint32(m_entries.size()));
    put16(out, m_zip64End ? 0xFFFF : quint32(m_entries.size()));
    put32(out, m_zip64End ? 0xFFFFFFFFu : quint32(central.size()));
    put32(out, m_zip64End ? 0xFFFFFFFFu : centralOffset);
    put16(out, quint32(m_comment.size()));
    out += m_comment;
    return out;
}

bool ZipBuilder::write(const QString &path) const
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = build();
    // Reports success only if every byte was written and the flush succeeded.
    return f.write(bytes) == bytes.size() && f.flush();
}
