#include "common/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

namespace {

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

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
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
    if (!ascii)
        e.flags |= 0x0800;
    return add(e);
}

ZipBuilder &ZipBuilder::addFolder(const QString &name, quint32 dosDateTime)
{
    QString folder = name;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return add(folder, QByteArray(), dosDateTime);
}

ZipBuilder &ZipBuilder::add(const Entry &entry)
{
    m_entries.push_back(entry);
    return *this;
}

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
        const QByteArray stored = e.deflate ? rawDeflate(e.data) : e.data;
        const quint16 method = e.deflate ? 8 : 0;
        const quint32 crc = e.overrideCrc ? e.crc : crc32(e.data);
        const quint32 size = e.overrideSize ? e.size : quint32(e.data.size());
        const quint32 csize = quint32(stored.size());
        const bool descriptor = (e.flags & 0x0008) != 0;
        const bool folder = e.rawName.endsWith('/') || e.rawName.endsWith('\\');
        const quint32 localOffset = quint32(out.size() - m_stub.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, method);
        put16(out, e.dosTime);
        put16(out, e.dosDate);
        put32(out, descriptor ? 0 : crc);
        put32(out, descriptor ? 0 : csize);
        put32(out, descriptor ? 0 : size);
        put16(out, quint32(e.rawName.size()));
        put16(out, quint32(e.extra.size()));
        out += e.rawName;
        out += e.extra;
        out += stored;
        if (descriptor) {
            put32(out, 0x08074b50);
            put32(out, crc);
            put32(out, csize);
            put32(out, size);
        }

        put32(central, 0x02014b50);
        put16(central, 20); // made by: DOS
        put16(central, 20);
        put16(central, e.flags);
        put16(central, method);
        put16(central, e.dosTime);
        put16(central, e.dosDate);
        put32(central, crc);
        put32(central, csize);
        put32(central, size);
        put16(central, quint32(e.rawName.size()));
        put16(central, quint32(e.extra.size()));
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, folder ? 0x10 : 0x20);
        put32(central, localOffset);
        central += e.rawName;
        central += e.extra;
    }
    const quint32 centralOffset = quint32(out.size() - m_stub.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(m_entries.size()));
    put16(out, quint32(m_entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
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
    return f.write(bytes) == bytes.size() && f.flush();
}
