#pragma once

#include "archive/ZipBytes.h"
#include "archive/ZipDirectoryParser.h"
#include "base/ReplaceFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>

// What the editor's units (the model, the writer, the extraction) share: the
// flags and extra field tags they patch, how names are stored, and the
// records of an open archive.
namespace ZipEdit {

constexpr quint16 kEncryptedFlag = 0x0001;
constexpr quint16 kDescriptorFlag = 0x0008;
constexpr quint16 kUtf8Flag = 0x0800;

constexpr quint16 kZip64Tag = 0x0001;
constexpr quint16 kUnicodePathTag = 0x7075;
// NTFS, extended timestamp and Info-ZIP Unix: each carries its own times.
constexpr std::initializer_list<quint16> kTimeTags = {0x000a, 0x5455, 0x5855};

constexpr qint64 kChunk = 64 * 1024;
// Made by / needed: 2.0 for deflate, 1.0 for stored, 4.5 for ZIP64; host DOS.
constexpr quint16 kVersionDeflate = 20;
constexpr quint16 kVersionStored = 10;
constexpr quint16 kVersionZip64 = 45;
constexpr quint32 kArchiveAttribute = 0x20;

[[noreturn]] void fail(const QString &text);

bool isAscii(const QString &name);
// The bytes a name is stored with: '/' between folders, UTF-8 unless plain ASCII.
QByteArray encodeName(QString name);
// The extra area without the fields of the given tags. A field running past
// the area ends the walk; the rest is kept as it is.
QByteArray withoutFields(const QByteArray &extra, std::initializer_list<quint16> tags);
// Position of the data of the first field with tag, or -1.
qsizetype findField(const QByteArray &extra, quint16 tag, qsizetype &length);

// Sequential output with the position known, for headers patched once their
// data is written. Every failure names the file and the system's reason.
class Writer
{
public:
    explicit Writer(ReplaceFile &file) : m_file(file) {}

    quint64 pos() const { return quint64(m_file.size()); }

    void write(const char *data, qint64 length)
    {
        if (length > 0 && !m_file.write(QByteArrayView(data, length)))
            failed();
    }
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }

    void patch(quint64 at, const QByteArray &bytes)
    {
        if (!m_file.overwrite(qint64(at), bytes))
            failed();
    }

    void commit()
    {
        if (!m_file.commit())
            failed();
    }

    [[noreturn]] void failed() const
    {
        if (m_file.targetChanged())
            fail(QStringLiteral("%1 changed on disk while it was open; nothing was written (%2)")
                     .arg(m_file.path(), m_file.reason()));
        fail(QStringLiteral("Cannot write %1: %2").arg(m_file.path(), m_file.reason()));
    }

private:
    ReplaceFile &m_file;
};

} // namespace ZipEdit

// An archive file the editor reads from: the one being updated, or another
// one entries are copied from.
class ZipSource
{
public:
    explicit ZipSource(const QString &path) : m_file(path) {}

    void open()
    {
        const QFileInfo info(m_file.fileName());
        if (!info.isFile())
            ZipEdit::fail(QStringLiteral("Cannot open %1: it is not a file").arg(m_file.fileName()));
        if (!m_file.open(QIODevice::ReadOnly))
            ZipEdit::fail(QStringLiteral("Cannot open %1: %2").arg(m_file.fileName(), m_file.errorString()));
        m_size = info.size();
        m_identity = FileIdentity::ofDescriptor(m_file.handle());
        if (!m_identity)
            ZipEdit::fail(QStringLiteral("Cannot open %1: it is not a file").arg(m_file.fileName()));
    }

    // The file as it was opened, for the check just before it is replaced.
    const std::optional<FileIdentity> &identity() const { return m_identity; }

    QFile &file() { return m_file; }
    const QString path() const { return m_file.fileName(); }

    // Whether the file on disk is still the one that was read.
    bool unchanged() const
    {
        return FileIdentity::ofPath(m_file.fileName(), FileIdentity::Links::Followed) == m_identity;
    }

    QByteArray read(quint64 pos, quint64 length)
    {
        if (length > quint64(m_size) || pos > quint64(m_size) - length || !m_file.seek(qint64(pos)))
            damaged();
        QByteArray bytes = m_file.read(qint64(length));
        if (quint64(bytes.size()) != length)
            damaged();
        return bytes;
    }

    // Streams length bytes from pos to consume, a chunk at a time.
    template <class Consume>
    void stream(quint64 pos, quint64 length, Consume consume)
    {
        if (length > quint64(m_size) || pos > quint64(m_size) - length || !m_file.seek(qint64(pos)))
            damaged();
        QByteArray chunk;
        while (length > 0) {
            const qint64 want = qint64(std::min<quint64>(length, ZipEdit::kChunk));
            chunk.resize(want);
            if (m_file.read(chunk.data(), want) != want)
                damaged();
            consume(chunk.constData(), want);
            length -= quint64(want);
        }
    }

    [[noreturn]] void damaged() const
    {
        ZipEdit::fail(QStringLiteral("Cannot read %1: the file is damaged or was changed").arg(path()));
    }

    quint64 startOffset = 0;  // bytes before the archive proper
    quint64 prefixLength = 0; // bytes before the first entry, kept as they are
    QByteArray comment;
    bool usedZip64 = false;

private:
    QFile m_file;
    qint64 m_size = 0;
    std::optional<FileIdentity> m_identity;
};

struct ZipEditEntry
{
    int index = 0;
    QString name;      // current, backslashes
    quint16 flags = 0; // current general purpose flags
    quint32 dosDateTime = 0;

    // An entry of an archive: where its bytes are and how they were stored.
    std::shared_ptr<ZipSource> source;
    CentralRecord record;
    QByteArray central;     // the central header with its name, extra field and comment
    quint64 spanLength = 0; // local header, data and descriptor

    bool renamed = false;
    // Set by dropTopFolder: the stored name bytes, written as they are.
    QByteArray rawName;
    bool retimed = false; // dosDateTime replaces the stored time, extended times go

    // A file to be deflated into the archive when it is written.
    QString diskPath;
    quint64 diskSize = 0;

    bool fromDisk() const { return !diskPath.isEmpty(); }
    quint64 localHeaderLength() const
    {
        return ZipBytes::kLocalHeaderSize + record.localNameLength + record.localExtraLength;
    }
};
