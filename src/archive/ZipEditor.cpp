#include "archive/ZipEditor.h"

#include "archive/FileDosTime.h"
#include "archive/ZipBytes.h"
#include "archive/ZipDirectoryParser.h"
#include "base/OperationError.h"
#include "base/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <initializer_list>

using namespace ZipBytes;

namespace {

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

[[noreturn]] void fail(const QString &text) { throw OperationError(text); }

QString foldedName(QString name)
{
    name.replace(u'/', u'\\');
    return name.toCaseFolded();
}

bool isAscii(const QString &name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The bytes a name is stored with: '/' between folders, UTF-8 unless plain ASCII.
QByteArray encodeName(QString name)
{
    name.replace(u'\\', u'/');
    return isAscii(name) ? name.toLatin1() : name.toUtf8();
}

// A name as callers give it: backslashes between folders, no leading separator.
QString normalisedName(const QString &name)
{
    QString n = name;
    n.replace(u'/', u'\\');
    qsizetype lead = 0;
    while (lead < n.size() && n[lead] == u'\\')
        ++lead;
    return n.mid(lead);
}

// Names the editor writes stay extractable: no climbing out, no drive.
void requireStorableName(const QString &name)
{
    if (name.isEmpty())
        fail(QStringLiteral("An entry name cannot be empty"));
    if (encodeName(name).size() > 0xFFFF)
        fail(QStringLiteral("The entry name is too long: %1").arg(name.left(80)));
    for (const QString &part : name.split(u'\\')) {
        if (part == QStringLiteral("..") || part.contains(u':'))
            fail(QStringLiteral("An entry cannot be named %1").arg(name));
    }
}

// The extra area without the fields of the given tags. A field running past
// the area ends the walk; the rest is kept as it is.
QByteArray withoutFields(const QByteArray &extra, std::initializer_list<quint16> tags)
{
    QByteArray out;
    qsizetype pos = 0;
    while (extra.size() - pos >= 4) {
        const quint16 tag = le16(extra.constData() + pos);
        const qsizetype len = le16(extra.constData() + pos + 2);
        if (len > extra.size() - pos - 4)
            break;
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            out.append(extra.constData() + pos, 4 + len);
        pos += 4 + len;
    }
    out.append(extra.constData() + pos, extra.size() - pos);
    return out;
}

// Position of the data of the first field with tag, or -1.
qsizetype findField(const QByteArray &extra, quint16 tag, qsizetype &length)
{
    qsizetype pos = 0;
    while (extra.size() - pos >= 4) {
        const quint16 t = le16(extra.constData() + pos);
        const qsizetype len = le16(extra.constData() + pos + 2);
        if (len > extra.size() - pos - 4)
            return -1;
        if (t == tag) {
            length = len;
            return pos + 4;
        }
        pos += 4 + len;
    }
    return -1;
}

bool hasTimeFields(const QByteArray &extra)
{
    qsizetype length = 0;
    return std::any_of(kTimeTags.begin(), kTimeTags.end(),
                       [&](quint16 tag) { return findField(extra, tag, length) >= 0; });
}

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

} // namespace

// An archive file the editor reads from: the one being updated, or another
// one entries are copied from.
class ZipEditor::Source
{
public:
    explicit Source(const QString &path) : m_file(path) {}

    void open()
    {
        const QFileInfo info(m_file.fileName());
        if (!info.isFile())
            fail(QStringLiteral("Cannot open %1: it is not a file").arg(m_file.fileName()));
        if (!m_file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Cannot open %1: %2").arg(m_file.fileName(), m_file.errorString()));
        m_size = info.size();
        m_identity = FileIdentity::ofDescriptor(m_file.handle());
        if (!m_identity)
            fail(QStringLiteral("Cannot open %1: it is not a file").arg(m_file.fileName()));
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
            const qint64 want = qint64(std::min<quint64>(length, kChunk));
            chunk.resize(want);
            if (m_file.read(chunk.data(), want) != want)
                damaged();
            consume(chunk.constData(), want);
            length -= quint64(want);
        }
    }

    [[noreturn]] void damaged() const
    {
        fail(QStringLiteral("Cannot read %1: the file is damaged or was changed").arg(path()));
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

namespace {

// The descriptor behind an entry written in one pass: its signature is
// optional, and its sizes are 8 bytes wide when the local header carries a
// ZIP64 field. One that does not fit before limit is taken as absent.
quint64 descriptorLength(ZipEditor::Source &source, const CentralRecord &r, quint64 limit)
{
    if (!(r.flags & kDescriptorFlag))
        return 0;
    const QByteArray extra =
        source.read(r.localHeaderOffset + kLocalHeaderSize + r.localNameLength, r.localExtraLength);
    qsizetype zip64Length = 0;
    const quint64 sizes = findField(extra, kZip64Tag, zip64Length) >= 0 ? 16 : 8;
    const quint64 at = r.dataOffset + r.compressedSize;
    if (at > limit || limit - at < 4 + sizes)
        return 0;
    const bool signature = le32(source.read(at, 4).constData()) == kDescriptorSignature;
    const quint64 length = (signature ? 4 : 0) + 4 + sizes;
    return length <= limit - at ? length : 0;
}

} // namespace

struct ZipEditor::Entry
{
    int index = 0;
    QString name;      // current, backslashes
    quint16 flags = 0; // current general purpose flags
    quint32 dosDateTime = 0;

    // An entry of an archive: where its bytes are and how they were stored.
    std::shared_ptr<Source> source;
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
    quint64 localHeaderLength() const { return kLocalHeaderSize + record.localNameLength + record.localExtraLength; }
};

ZipEditor::ZipEditor() = default;

ZipEditor::~ZipEditor() = default;

void ZipEditor::requireOpen() const
{
    if (!m_open)
        fail(QStringLiteral("No ZIP file is open"));
}

const ZipEditor::Entry &ZipEditor::entryAt(int index) const
{
    requireOpen();
    if (index < 0 || index >= entryCount())
        fail(QStringLiteral("%1 has no entry %2").arg(m_path).arg(index));
    return *m_entries[size_t(index)];
}

ZipEditor::Entry &ZipEditor::entryAt(int index) { return const_cast<Entry &>(std::as_const(*this).entryAt(index)); }

void ZipEditor::indexName(Entry &entry) { m_byName[foldedName(entry.name)].push_back(&entry); }

void ZipEditor::unindexName(const Entry &entry)
{
    const auto it = m_byName.find(foldedName(entry.name));
    if (it == m_byName.end())
        return;
    std::erase(it.value(), &entry);
    if (it.value().empty())
        m_byName.erase(it);
}

void ZipEditor::discard()
{
    m_open = false;
    m_changed = false;
    m_isNew = false;
    m_target.reset();
    m_source.reset();
    m_entries.clear();
    m_byName.clear();
}

void ZipEditor::openForUpdate(const QString &path)
{
    discard();
    auto source = std::make_shared<Source>(path);
    source->open();
    ZipDirectoryParser parser;
    if (!parser.parse(source->file()))
        fail(QStringLiteral("%1 is not a ZIP file or is damaged").arg(path));
    const quint64 centralOffset = parser.centralDirectoryOffset();
    const QByteArray central = source->read(centralOffset, parser.centralDirectorySize());

    // Each entry's bytes, from its local header to the end of its descriptor,
    // must lie before the directory and apart from every other entry's: data
    // shared by two entries would be copied twice and unpacked twice.
    std::vector<std::pair<quint64, quint64>> spans;
    std::vector<quint64> tails;
    spans.reserve(parser.records().size());
    tails.reserve(parser.records().size());
    for (const CentralRecord &r : parser.records()) {
        if (r.dataOffset > centralOffset || r.compressedSize > centralOffset - r.dataOffset)
            fail(QStringLiteral("%1 is damaged: an entry runs into the directory").arg(path));
        tails.push_back(descriptorLength(*source, r, centralOffset));
        spans.emplace_back(r.localHeaderOffset, r.dataOffset + r.compressedSize + tails.back());
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i - 1].second > spans[i].first)
            fail(QStringLiteral("%1 is damaged: the data of two entries overlap").arg(path));
    }
    source->startOffset = parser.startOffset();
    source->prefixLength = spans.empty() ? centralOffset : spans.front().first;
    source->comment = parser.archiveComment();
    source->usedZip64 = parser.usedZip64();

    for (size_t i = 0; i < parser.records().size(); ++i) {
        const CentralRecord &r = parser.records()[i];
        auto e = std::make_unique<Entry>();
        e->index = int(m_entries.size());
        e->name = r.name;
        e->name.replace(u'/', u'\\');
        e->flags = r.flags;
        e->dosDateTime = r.dosDateTime;
        e->source = source;
        e->record = r;
        e->central = central.mid(qsizetype(r.centralHeaderOffset - centralOffset),
                                 kCentralHeaderSize + r.nameLength + r.extraLength + r.commentLength);
        e->spanLength = e->localHeaderLength() + r.compressedSize + tails[i];
        indexName(*e);
        m_entries.push_back(std::move(e));
    }
    m_target = source->identity();
    m_source = std::move(source);
    m_path = path;
    m_open = true;
}

void ZipEditor::createNew(const QString &path)
{
    discard();
    m_path = path;
    m_target = FileIdentity::ofPath(path);
    m_open = true;
    m_isNew = true;
    // Closing a new archive writes it even when it stays empty.
    m_changed = true;
}

std::optional<int> ZipEditor::findEntry(const QString &name) const
{
    requireOpen();
    const auto it = m_byName.constFind(foldedName(name));
    if (it == m_byName.constEnd() || it.value().empty())
        return std::nullopt;
    const auto first = std::min_element(it.value().begin(), it.value().end(),
                                        [](const Entry *a, const Entry *b) { return a->index < b->index; });
    return (*first)->index;
}

ZipEntryInfo ZipEditor::entryInfo(int index) const
{
    const Entry &e = entryAt(index);
    ZipEntryInfo info;
    info.name = e.name;
    info.crc = e.fromDisk() ? 0 : e.record.crc;
    info.size = e.fromDisk() ? e.diskSize : e.record.uncompressedSize;
    info.dosDate = quint16(e.dosDateTime >> 16);
    info.dosTime = quint16(e.dosDateTime & 0xFFFF);
    return info;
}

void ZipEditor::renameEntry(int index, const QString &newName)
{
    Entry &e = entryAt(index);
    const QString name = normalisedName(newName);
    if (name == e.name)
        return;
    requireStorableName(name);
    const auto same = m_byName.constFind(foldedName(name));
    if (same != m_byName.constEnd()) {
        for (const Entry *other : same.value()) {
            if (other != &e && other->name == name)
                fail(QStringLiteral("%1 already holds an entry named %2").arg(m_path, name));
        }
    }
    unindexName(e);
    e.name = name;
    e.rawName.clear();
    if (!isAscii(name))
        e.flags |= kUtf8Flag;
    e.renamed = true;
    indexName(e);
    markChanged();
}

void ZipEditor::dropTopFolder(int index)
{
    Entry &e = entryAt(index);
    if (e.fromDisk())
        fail(QStringLiteral("%1: a new entry has no stored name").arg(m_path));
    const QByteArray stored = e.renamed ? (e.rawName.isNull() ? encodeName(e.name) : e.rawName)
                                        : e.central.mid(kCentralHeaderSize, e.record.nameLength);
    qsizetype cut = -1;
    for (qsizetype i = 0; i < stored.size() && cut < 0; ++i) {
        // '/' and '\\' are single bytes in CP437 and never part of a UTF-8 sequence.
        if (stored[i] == '/' || stored[i] == '\\')
            cut = i + 1;
    }
    const qsizetype nameCut = e.name.indexOf(u'\\');
    if (cut < 0 || cut >= stored.size() || nameCut < 0 || nameCut + 1 >= e.name.size())
        fail(QStringLiteral("%1: the entry %2 has no top folder to drop").arg(m_path, e.name));
    unindexName(e);
    e.name = e.name.mid(nameCut + 1);
    e.rawName = stored.mid(cut);
    e.renamed = true;
    indexName(e);
    markChanged();
}

void ZipEditor::setEntryTime(int index, const QDateTime &when) { setEntryDosTime(index, packLocalDosDateTime(when)); }

void ZipEditor::setEntryDosTime(int index, quint32 dosDateTime)
{
    Entry &e = entryAt(index);
    if (e.fromDisk()) {
        e.dosDateTime = dosDateTime;
        return;
    }
    const bool timeFields =
        hasTimeFields(e.central.mid(kCentralHeaderSize + e.record.nameLength, e.record.extraLength));
    if (dosDateTime == e.dosDateTime && !timeFields && !e.retimed)
        return;
    // With a descriptor, traditional encryption checks the password against
    // the stored time: a new time would lock the data away.
    if ((e.flags & kEncryptedFlag) && (e.flags & kDescriptorFlag))
        fail(QStringLiteral("The time of the encrypted entry %1 cannot be changed").arg(e.name));
    e.dosDateTime = dosDateTime;
    e.retimed = true;
    markChanged();
}

void ZipEditor::deleteEntries(std::vector<int> indices)
{
    requireOpen();
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (int index : indices)
        entryAt(index); // all or nothing: an index out of range deletes none
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        unindexName(*m_entries[size_t(*it)]);
        m_entries.erase(m_entries.begin() + *it);
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i]->index = int(i);
    if (!indices.empty())
        markChanged();
}

void ZipEditor::addFile(const QString &diskPath, const QString &nameInZip)
{
    requireOpen();
    const QFileInfo info(diskPath);
    if (!info.isFile())
        fail(QStringLiteral("Cannot add %1: it is not a readable file").arg(diskPath));
    const QString name = normalisedName(nameInZip);
    requireStorableName(name);
    const auto same = m_byName.constFind(foldedName(name));
    if (same != m_byName.constEnd()) {
        for (const Entry *other : same.value()) {
            if (other->name == name)
                fail(QStringLiteral("%1 already holds an entry named %2").arg(m_path, name));
        }
    }
    auto e = std::make_unique<Entry>();
    e->index = entryCount();
    e->name = name;
    e->flags = isAscii(name) ? 0 : kUtf8Flag;
    e->dosDateTime = packLocalDosDateTime(info.lastModified());
    e->diskPath = info.absoluteFilePath();
    e->diskSize = quint64(info.size());
    indexName(*e);
    m_entries.push_back(std::move(e));
    markChanged();
}

void ZipEditor::copyEntryFrom(const ZipEditor &other, int index)
{
    requireOpen();
    const Entry &from = other.entryAt(index);
    const auto same = m_byName.constFind(foldedName(from.name));
    if (same != m_byName.constEnd()) {
        for (const Entry *e : same.value()) {
            if (e->name == from.name)
                fail(QStringLiteral("%1 already holds an entry named %2").arg(m_path, from.name));
        }
    }
    auto e = std::make_unique<Entry>(from);
    e->index = entryCount();
    indexName(*e);
    m_entries.push_back(std::move(e));
    markChanged();
}

namespace {

// The path an entry unpacks to below dest, its folders made on the way.
// Empty when the name would leave dest or pass through a symbolic link, or
// a file stands where a folder is needed; a folder that cannot be made is an error.
QString unpackTarget(const QString &dest, QString name, bool &isFolder)
{
    name.replace(u'/', u'\\');
    isFolder = name.endsWith(u'\\');
    // Absolute names are refused, not re-rooted: the archive meant another place.
    if (name.startsWith(u'\\'))
        return {};
    QStringList parts;
    for (const QString &part : name.split(u'\\', Qt::SkipEmptyParts)) {
        // ':' makes a drive ("C:") or a stream on some systems: never a DOS name.
        if (part == QStringLiteral("..") || part.contains(u':'))
            return {};
        if (part != QStringLiteral("."))
            parts << part;
    }
    if (parts.isEmpty())
        return {};

    QString path = dest;
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(QDir::separator())))
        path.chop(1);
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Cannot create the folder %1").arg(path));
    const qsizetype folders = isFolder ? parts.size() : parts.size() - 1;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += u'/' + parts[i];
        const QFileInfo info(path);
        if (info.isSymLink())
            return {};
        if (i >= folders)
            break;
        if (!info.exists()) {
            if (!QDir().mkdir(path))
                fail(QStringLiteral("Cannot create the folder %1").arg(path));
        } else if (!info.isDir()) {
            return {};
        }
    }
    return path;
}

quint32 crcOf(quint32 crc, const char *data, qint64 length)
{
    return quint32(::crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(length)));
}

class ZStream
{
public:
    explicit ZStream(bool inflating) : m_inflating(inflating) {}
    ~ZStream()
    {
        if (!m_ready)
            return;
        if (m_inflating)
            inflateEnd(&stream);
        else
            deflateEnd(&stream);
    }
    ZStream(const ZStream &) = delete;
    ZStream &operator=(const ZStream &) = delete;

    bool init()
    {
        // Raw deflate data, no zlib wrapper, as ZIP stores it.
        m_ready = m_inflating
                      ? inflateInit2(&stream, -MAX_WBITS) == Z_OK
                      : deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
                            == Z_OK;
        return m_ready;
    }

    z_stream stream{};

private:
    bool m_inflating;
    bool m_ready = false;
};

} // namespace

bool ZipEditor::extractEntry(int index, const QString &destFolder, const QString &newName, QString *writtenPath) const
{
    return extractEntry(index, destFolder, ExtractOptions{newName, writtenPath, Durability::Synced});
}

bool ZipEditor::extractEntry(int index, const QString &destFolder, const ExtractOptions &options) const
{
    const Entry &e = entryAt(index);
    bool isFolder = false;
    QString *const writtenPath = options.writtenPath;
    const QString target = unpackTarget(destFolder, options.newName.isEmpty() ? e.name : options.newName, isFolder);
    if (target.isEmpty())
        return false;
    if (isFolder) {
        if (writtenPath)
            *writtenPath = target;
        return true;
    }
    const CentralRecord &r = e.record;
    if (e.fromDisk() || (r.method != 0 && r.method != 8) || (r.flags & kEncryptedFlag)
        || (r.method == 0 && r.compressedSize != r.uncompressedSize))
        return false;
    const QFileInfo existing(target);
    if (existing.exists()) {
        if (existing.isDir())
            return false;
        // The read-only attribute protects a file from being replaced.
        if (!(existing.permissions() & QFileDevice::WriteOwner))
            fail(QStringLiteral("Cannot replace %1: the file is read-only").arg(target));
    }

    ReplaceFile file(target, ReplaceFile::Options{.sync = options.durability == Durability::Synced});
    // What stands there now is what gets replaced, nothing put there meanwhile.
    file.expectTarget(FileIdentity::ofPath(target));
    Writer out(file);
    if (!file.open())
        out.failed();
    quint32 crc = crcOf(0, nullptr, 0);
    quint64 produced = 0;
    bool good = true;
    // Never more than the entry declares: a bomb stops at its declared size.
    const auto take = [&](const char *data, qint64 length) {
        if (length > 0 && (quint64(length) > r.uncompressedSize - produced)) {
            good = false;
            return;
        }
        produced += quint64(length);
        crc = crcOf(crc, data, length);
        out.write(data, length);
    };

    if (r.method == 0) {
        e.source->stream(r.dataOffset, r.compressedSize, take);
    } else {
        ZStream z(true);
        if (!z.init())
            fail(QStringLiteral("Cannot unpack %1: out of memory").arg(e.name));
        bool ended = false;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        e.source->stream(r.dataOffset, r.compressedSize, [&](const char *data, qint64 length) {
            z.stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
            z.stream.avail_in = uInt(length);
            while (good && !ended) {
                z.stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
                z.stream.avail_out = uInt(buffer.size());
                const int rc = inflate(&z.stream, Z_NO_FLUSH);
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                    good = false;
                    break;
                }
                take(buffer.constData(), buffer.size() - qint64(z.stream.avail_out));
                ended = rc == Z_STREAM_END;
                // Done with this chunk once inflate has room left and nothing to read.
                if (z.stream.avail_out != 0 && z.stream.avail_in == 0)
                    break;
                if (rc == Z_BUF_ERROR)
                    break;
            }
        });
        good = good && ended;
    }
    // Unwritten: the work file goes with file, a file already there stays.
    if (!good || produced != r.uncompressedSize || crc != r.crc)
        return false;
    out.commit();
    if (writtenPath)
        *writtenPath = target;
    return true;
}

void ZipEditor::close()
{
    requireOpen();
    if (m_changed)
        writeArchive();
    discard();
}

namespace {

QByteArray patchedLocalHeader(const ZipEditor::Entry &e, const QByteArray &local)
{
    const CentralRecord &r = e.record;
    QByteArray head = local.left(kLocalHeaderSize);
    QByteArray name = local.mid(kLocalHeaderSize, r.localNameLength);
    QByteArray extra = local.mid(kLocalHeaderSize + r.localNameLength, r.localExtraLength);
    if (e.renamed) {
        name = e.rawName.isNull() ? encodeName(e.name) : e.rawName;
        // The Unicode path field names the old name.
        extra = withoutFields(extra, {kUnicodePathTag});
        set16(head, 6, quint16((le16(head.constData() + 6) & ~kUtf8Flag) | (e.flags & kUtf8Flag)));
    }
    if (e.retimed) {
        extra = withoutFields(extra, kTimeTags);
        set16(head, 10, quint16(e.dosDateTime & 0xFFFF));
        set16(head, 12, quint16(e.dosDateTime >> 16));
    }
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
        if (extra.size() > 0xFFFF)
            fail(QStringLiteral("The extra field of %1 grew too long").arg(QString::fromUtf8(name)));
        set16(head, 28, quint16(name.size()));
        set16(head, 30, quint16(extra.size()));
        set16(head, 32, quint16(comment.size()));
        return head + name + extra + comment;
    }
};

QByteArray zip64Field(const std::vector<quint64> &values)
{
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
    const quint32 compressed32 = le32(c.head.constData() + 20);
    const quint32 uncompressed32 = le32(c.head.constData() + 24);
    const quint32 offset32 = le32(c.head.constData() + 42);
    if (offset32 != kMax32 && offset < threshold) {
        set32(c.head, 42, quint32(offset));
        return;
    }
    if (offset32 == kMax32) {
        qsizetype length = 0;
        const qsizetype at = findField(c.extra, kZip64Tag, length);
        const qsizetype skip = (uncompressed32 == kMax32 ? 8 : 0) + (compressed32 == kMax32 ? 8 : 0);
        if (at >= 0 && length >= skip + 8) {
            set64(c.extra, at + skip, offset);
            return;
        }
    }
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

QByteArray centralHeader(const ZipEditor::Entry &e, quint64 offset, quint64 threshold)
{
    const CentralRecord &r = e.record;
    CentralParts c;
    c.head = e.central.left(kCentralHeaderSize);
    c.name = e.central.mid(kCentralHeaderSize, r.nameLength);
    c.extra = e.central.mid(kCentralHeaderSize + r.nameLength, r.extraLength);
    c.comment = e.central.mid(kCentralHeaderSize + r.nameLength + r.extraLength, r.commentLength);
    if (e.renamed) {
        c.name = e.rawName.isNull() ? encodeName(e.name) : e.rawName;
        c.extra = withoutFields(c.extra, {kUnicodePathTag});
        set16(c.head, 8, e.flags);
    }
    if (e.retimed) {
        c.extra = withoutFields(c.extra, kTimeTags);
        set16(c.head, 12, quint16(e.dosDateTime & 0xFFFF));
        set16(c.head, 14, quint16(e.dosDateTime >> 16));
    }
    placeOffset(c, r, offset, threshold);
    return c.join();
}

// Writes a file as a new entry at the writer's position; returns its central header.
QByteArray writeDiskEntry(Writer &out, const ZipEditor::Entry &e, quint64 offset, quint64 threshold)
{
    QFile in(e.diskPath);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read %1: %2").arg(e.diskPath, in.errorString()));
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
    put16(local, zip64Sizes ? 20 : 0);
    local += name;
    if (zip64Sizes)
        local += zip64Field({0, 0});
    const quint64 headerAt = out.pos();
    out.write(local);

    quint32 crc = crcOf(0, nullptr, 0);
    quint64 size = 0;
    quint64 compressed = 0;
    QByteArray input(kChunk, Qt::Uninitialized);
    QByteArray output(kChunk, Qt::Uninitialized);
    ZStream z(false);
    if (!stored && !z.init())
        fail(QStringLiteral("Cannot compress %1: out of memory").arg(e.diskPath));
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
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.stream.next_in = reinterpret_cast<Bytef *>(input.data());
        z.stream.avail_in = uInt(n);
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
    if (!zip64Sizes && (size >= threshold || compressed >= threshold))
        fail(QStringLiteral("Cannot add %1: it grew while it was being added").arg(e.diskPath));

    QByteArray patch;
    put32(patch, crc);
    out.patch(headerAt + 14, patch);
    patch.clear();
    if (zip64Sizes) {
        put64(patch, size);
        put64(patch, compressed);
        out.patch(headerAt + kLocalHeaderSize + quint64(name.size()) + 4, patch);
    } else {
        put32(patch, quint32(compressed));
        put32(patch, quint32(size));
        out.patch(headerAt + 18, patch);
    }

    CentralParts c;
    put32(c.head, kCentralSignature);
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
    put32(c.head, zip64Offset ? kMax32 : quint32(offset));
    c.name = name;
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
    const bool manyEntries = count >= std::min<quint64>(threshold, 0xFFFF);
    const bool bigSize = centralSize >= threshold;
    const bool bigOffset = centralOffset >= threshold;
    if (keepZip64 || manyEntries || bigSize || bigOffset) {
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
    put16(end, manyEntries ? 0xFFFF : quint16(count));
    put16(end, manyEntries ? 0xFFFF : quint16(count));
    put32(end, bigSize ? kMax32 : quint32(centralSize));
    put32(end, bigOffset ? kMax32 : quint32(centralOffset));
    put16(end, quint16(comment.size()));
    end += comment;
    out.write(end);
}

} // namespace

void ZipEditor::writeArchive()
{
    // Each archive read from is looked at once, not once per entry it gave:
    // a zip-up of 65,535 entries has one source.
    std::vector<const Source *> sources;
    if (m_source)
        sources.push_back(m_source.get());
    for (const auto &e : m_entries) {
        if (e->source && std::find(sources.begin(), sources.end(), e->source.get()) == sources.end())
            sources.push_back(e->source.get());
    }
    for (const Source *source : sources) {
        if (!source->unchanged())
            fail(QStringLiteral("%1 changed on disk while it was open; nothing was written").arg(source->path()));
    }

    // The rewrite goes to a file beside the original; the original is only
    // replaced when the whole archive is on disk, and only while it is still
    // the file that was read (or, for a new archive, still what stood there).
    ReplaceFile file(m_path);
    file.expectTarget(m_target);
    Writer out(file);
    if (!file.open())
        out.failed();
    const auto copy = [&out](const char *data, qint64 length) { out.write(data, length); };
    quint64 base = 0;
    if (m_source) {
        // A self-extractor stub and anything else before the first entry stays,
        // and offsets keep counting from where the archive proper begins.
        m_source->stream(0, m_source->prefixLength, copy);
        base = m_source->startOffset;
    }

    std::vector<QByteArray> centrals;
    centrals.reserve(m_entries.size());
    for (const auto &e : m_entries) {
        const quint64 offset = out.pos() - base;
        if (e->fromDisk()) {
            centrals.push_back(writeDiskEntry(out, *e, offset, m_zip64Threshold));
            continue;
        }
        Source &source = *e->source;
        quint64 from = e->record.localHeaderOffset;
        quint64 length = e->spanLength;
        if (e->renamed || e->retimed) {
            const quint64 headerLength = e->localHeaderLength();
            out.write(patchedLocalHeader(*e, source.read(from, headerLength)));
            from += headerLength;
            length -= headerLength;
        }
        source.stream(from, length, copy);
        centrals.push_back(centralHeader(*e, offset, m_zip64Threshold));
    }
    const quint64 centralOffset = out.pos() - base;
    for (const QByteArray &c : centrals)
        out.write(c);
    const quint64 centralSize = out.pos() - base - centralOffset;
    writeEndRecords(out, base, m_entries.size(), centralOffset, centralSize,
                    m_source ? m_source->comment : QByteArray(), m_source && m_source->usedZip64, m_zip64Threshold);
    out.commit();
}
