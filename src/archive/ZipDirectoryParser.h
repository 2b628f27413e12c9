#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;

// Bytes the parser reads by position: a file, a device or memory.
class ZipByteSource
{
public:
    virtual ~ZipByteSource() = default;
    virtual qint64 size() const = 0;
    // Exactly len bytes at pos into out; false on any short read.
    virtual bool readAt(quint64 pos, char *out, qint64 len) = 0;
};

// One central directory entry, completed by the pass over its local header.
struct CentralRecord
{
    quint64 uncompressedSize = 0;
    quint64 compressedSize = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint32 dosDateTime = 0;       // date << 16 | time
    quint64 localHeaderOffset = 0; // file position: corrected by the start offset
    quint16 versionMadeBy = 0;
    quint16 versionNeeded = 0;
    quint16 flags = 0; // general purpose bits
    quint16 nameLength = 0;
    quint16 extraLength = 0;
    quint16 commentLength = 0;
    quint16 diskNumberStart = 0;
    quint16 internalAttributes = 0;
    quint32 externalAttributes = 0;
    QByteArray rawName;
    QString name; // decoded: UTF-8, CP437 or the Unicode path field
    QByteArray extra;
    QByteArray comment;
    bool hasZip64Extra = false;
    quint64 centralHeaderOffset = 0; // file position of this central header

    // From the local header pass.
    quint16 localNameLength = 0;
    quint16 localExtraLength = 0;
    quint64 dataOffset = 0; // file position of the entry's (compressed) data

    // Flag bit 3 only: the descriptor behind the data, when it could be read.
    bool hasDataDescriptor = false;
    bool descriptorSigned = false; // starts with the optional signature
    quint32 descriptorCrc = 0;
    quint64 descriptorCompressedSize = 0;
    quint64 descriptorUncompressedSize = 0;
};

// Reads a ZIP's end record, central directory and local headers from a
// random-access device. Touches only those structures (never entry data), and
// bounds every count and length by the device size, so hostile input costs
// at most a pass over its own bytes.
class ZipDirectoryParser
{
public:
    enum class Error {
        None,
        Unreadable,       // not open, not random access, or a read failed
        NoEndRecord,      // no end record signature in the last 65,535 bytes
        BadEndRecord,     // truncated, multi-disk, counts disagree, directory outside the file
        BadZip64,         // ZIP64 values announced but no valid locator and record
        BadCentralHeader, // wrong signature or a header running past the directory
        BadLocalHeader,   // a local header missing or outside the file
    };

    static constexpr qint64 kEndSearchWindow = 65535;
    // The first read takes this much of the tail: the whole search window,
    // and for the small archives of a collection the whole file, in one go.
    static constexpr qint64 kTailRead = kEndSearchWindow + 22;

    struct Options
    {
        // Raw name, extra field and comment bytes kept in each record (the
        // editor needs them; a listing does not).
        bool keepRawFields = true;
        // Data descriptors read behind flag-bit-3 entries.
        bool readDescriptors = true;
    };

    // true when the whole directory was read; records() then holds every entry
    // in directory order. On false, error() says why. A parser read many
    // times over keeps its buffers.
    bool parse(QIODevice &device);
    bool parse(const QByteArray &bytes);
    bool parse(ZipByteSource &source, Options options);

    Error error() const { return m_error; }
    const std::vector<CentralRecord> &records() const { return m_records; }

    // What the end records declare (ZIP64 values when they were used).
    quint64 entryCount() const { return m_entryCount; }
    quint64 centralDirectorySize() const { return m_centralSize; }
    quint64 centralDirectoryOffset() const { return m_centralOffset; } // corrected
    // Bytes before the archive proper (a self-extractor stub, say).
    quint64 startOffset() const { return m_startOffset; }
    quint64 endRecordOffset() const { return m_endRecordOffset; }
    bool usedZip64() const { return m_zip64RecordOffset >= 0; }
    qint64 zip64RecordOffset() const { return m_zip64RecordOffset; } // -1 when none
    const QByteArray &archiveComment() const { return m_comment; }

    // Code page 437 as DOS showed it: 1-31 are the IBM PC graphic characters,
    // 127 stays U+007F.
    static QString decodeCp437(QByteArrayView raw);
    static char16_t cp437ToUnicode(uchar byte);
    // A name as the directory holds it: UTF-8 with flag bit 11, else CP437.
    static QString decodeName(QByteArrayView raw, quint16 flags);
    // The Unicode path field (0x7075) when present, version 1, valid UTF-8
    // and made for exactly these raw name bytes.
    static std::optional<QString> unicodePathFromExtra(QByteArrayView extra, QByteArrayView rawName);

private:
    class Reader;
    bool fail(Error e);
    bool findEndRecord(Reader &reader, qint64 &position);
    bool readEndRecords(Reader &reader, qint64 endPosition);
    bool readCentralDirectory(Reader &reader);
    bool readLocalHeaders(Reader &reader);
    bool readZip64Record(Reader &reader, qint64 endPosition, quint64 &entries, quint64 &directorySize,
                         quint64 &directoryOffset);

    Options m_options;
    QByteArray m_tail;
    QByteArray m_scratch;

    Error m_error = Error::None;
    std::vector<CentralRecord> m_records;
    quint64 m_entryCount = 0;
    quint64 m_centralSize = 0;
    quint64 m_centralOffset = 0;
    quint64 m_startOffset = 0;
    quint64 m_endRecordOffset = 0;
    qint64 m_zip64RecordOffset = -1;
    QByteArray m_comment;
};
