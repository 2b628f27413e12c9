#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Writes small ZIP files with exactly known contents for tests: every field a
// reader looks at can be set, so malformed and unusual archives are made, not
// downloaded. Entries are stored (method 0) unless deflate is asked for.
class ZipBuilder
{
public:
    struct Entry
    {
        QByteArray rawName;       // name bytes as stored ('/' separators)
        QByteArray data;          // uncompressed content
        quint16 dosDate = 0x2821; // 2000-01-01
        quint16 dosTime = 0x6000; // 12:00:00
        quint16 flags = 0;        // general purpose flags (bit 11: UTF-8 name, bit 3: data descriptor)
        bool deflate = false;
        bool overrideCrc = false; // write crc below instead of the content's CRC-32
        quint32 crc = 0;
        bool overrideSize = false; // write uncompressed size below instead of data.size()
        quint32 size = 0;
        QByteArray extra;   // central and local extra field
        QByteArray comment; // the entry's comment in the central directory
        int method = -1;    // write this method number over the real one (-1: 0 or 8)
        bool zip64 = false; // sizes and offset as 0xFFFFFFFF plus a ZIP64 extra field
    };

    // A deflated entry of these name bytes, dated dosDateTime (date << 16 | time).
    static Entry deflated(const QByteArray &rawName, const QByteArray &data, quint32 dosDateTime = 0x28216000u);

    // Convenience: a UTF-8 named entry with a DOS timestamp (date << 16 | time).
    ZipBuilder &add(const QString &name, const QByteArray &data, quint32 dosDateTime = 0x28216000u);
    ZipBuilder &addFolder(const QString &name, quint32 dosDateTime = 0x28216000u);
    ZipBuilder &add(const Entry &entry);

    // Bytes in front of the archive (a self-extractor, say); the archive's own
    // offsets do not count them.
    ZipBuilder &setStub(const QByteArray &prefix)
    {
        m_stub = prefix;
        return *this;
    }
    ZipBuilder &setComment(const QByteArray &comment)
    {
        m_comment = comment;
        return *this;
    }
    // Ends with a ZIP64 end record and locator, the plain record deferring to them.
    ZipBuilder &setZip64End(bool on)
    {
        m_zip64End = on;
        return *this;
    }

    QByteArray build() const;
    // Writes build() to path (folders created); false on failure.
    bool write(const QString &path) const;

    static quint32 crc32(const QByteArray &data);

private:
    std::vector<Entry> m_entries;
    QByteArray m_stub;
    QByteArray m_comment;
    bool m_zip64End = false;
};
