#pragma once

#include <QByteArray>
#include <QtGlobal>

// Little-endian fields of ZIP structures. Readers take spans whose length
// the caller has checked; writers append to or overwrite inside a buffer.
namespace ZipBytes {

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kDescriptorSignature = 0x08074b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;

constexpr qint64 kLocalHeaderSize = 30;
constexpr qint64 kCentralHeaderSize = 46;
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kZip64EndSize = 56;
constexpr qint64 kZip64LocatorSize = 20;
// A 32-bit size or offset field holding this defers to the ZIP64 extra field.
constexpr quint32 kMax32 = 0xFFFFFFFFu;

inline quint16 le16(const char *p) { return quint16(uchar(p[0]) | uchar(p[1]) << 8); }

inline quint32 le32(const char *p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }

inline quint64 le64(const char *p) { return quint64(le32(p)) | quint64(le32(p + 4)) << 32; }

inline void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

inline void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

inline void put64(QByteArray &out, quint64 v)
{
    put32(out, quint32(v & 0xFFFFFFFFu));
    put32(out, quint32(v >> 32));
}

inline void set16(QByteArray &buffer, qsizetype at, quint16 v)
{
    buffer[at] = char(v & 0xFF);
    buffer[at + 1] = char(v >> 8);
}

inline void set32(QByteArray &buffer, qsizetype at, quint32 v)
{
    set16(buffer, at, quint16(v & 0xFFFF));
    set16(buffer, at + 2, quint16(v >> 16));
}

inline void set64(QByteArray &buffer, qsizetype at, quint64 v)
{
    set32(buffer, at, quint32(v & 0xFFFFFFFFu));
    set32(buffer, at + 4, quint32(v >> 32));
}

} // namespace ZipBytes
