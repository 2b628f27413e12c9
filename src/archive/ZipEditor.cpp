/*
 * Keeps an in-memory model of a ZIP archive's entries and edits it until close() passes the whole
 * list to writeZipArchive. openForUpdate parses the central directory and checks that each entry's
 * span (local header, data, descriptor) lies before the directory and apart from the others. It
 * then builds one Entry per record, all sharing a single Source. m_entries must keep each Entry's
 * index equal to its position. m_byName maps case-folded names to entries, so lookups and
 * duplicate checks ignore letter case; every name change is bracketed by unindexName and
 * indexName.
 */
#include "archive/ZipEditor.h"

#include "archive/EntryExtraction.h"
#include "archive/FileDosTime.h"
#include "archive/ZipBytes.h"
#include "archive/ZipDirectoryParser.h"
#include "archive/ZipEditorParts.h"
#include "archive/ZipWriter.h"

#include <QFileInfo>

#include <algorithm>

using namespace ZipBytes;
using namespace ZipEdit;

namespace {

// Key for m_byName: slashes become backslashes and case is folded, so "Docs/A.txt" and
// "docs\a.txt" share one key.
QString foldedName(QString name)
{
    name.replace(u'/', u'\\');
    return name.toCaseFolded();
}

// A name as callers give it: backslashes between folders, no leading separator.
QString normalisedName(const QString &name)
{
    QString n = name;
    n.replace(u'/', u'\\');
    // Counts leading backslashes, so "\\a\b" becomes "a\b"; a name made only of separators becomes
    // empty, which requireStorableName refuses.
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
    // The stored name length is a 16-bit header field, so the encoded bytes (UTF-8 when not plain
    // ASCII) must fit in 65535.
    if (encodeName(name).size() > 0xFFFF)
        fail(QStringLiteral("The entry name is too long: %1").arg(name.left(80)));
    for (const QString &part : name.split(u'\\')) {
        // Only whole components are tested: "a\..\b" or "C:\x" is refused, while "a..b" passes.
        if (part == QStringLiteral("..") || part.contains(u':'))
            fail(QStringLiteral("An entry cannot be named %1").arg(name));
    }
}

// setEntryDosTime uses this to learn whether setting an unchanged time still has NTFS, extended or
// Unix time fields to drop.
bool hasTimeFields(const QByteArray &extra)
{
    qsizetype length = 0;
    return std::any_of(kTimeTags.begin(), kTimeTags.end(),
                       [&](quint16 tag) { return findField(extra, tag, length) >= 0; });
}

// The descriptor behind an entry written in one pass: its signature is
// optional, and its sizes are 8 bytes wide when the local header carries a
// ZIP64 field. One that does not fit before limit is taken as absent.
quint64 descriptorLength(ZipEditor::Source &source, const CentralRecord &r, quint64 limit)
{
    if (!(r.flags & kDescriptorFlag))
        return 0;
    // The width of the descriptor sizes depends on the local extra area, not the central one, so
    // it is read from the local header.
    const QByteArray extra =
        source.read(r.localHeaderOffset + kLocalHeaderSize + r.localNameLength, r.localExtraLength);
    qsizetype zip64Length = 0;
    // With a ZIP64 local field the descriptor is 4+16 = 20 bytes, or 24 with its signature;
    // otherwise 12, or 16 with a signature.
    const quint64 sizes = findField(extra, kZip64Tag, zip64Length) >= 0 ? 16 : 8;
    const quint64 at = r.dataOffset + r.compressedSize;
    // The shortest possible descriptor must fit before limit; comparing against limit - at avoids
    // overflowing at + 4 + sizes.
    if (at > limit || limit - at < 4 + sizes)
        return 0;
    const bool signature = le32(source.read(at, 4).constData()) == kDescriptorSignature;
    const quint64 length = (signature ? 4 : 0) + 4 + sizes;
    // A signature adds 4 bytes that may no longer fit; then the descriptor counts as absent.
    return length <= limit - at ? length : 0;
}

} // namespace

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
    // Every per-index method goes through here, so a closed editor or an index outside
    // 0..entryCount()-1 raises an error instead of returning.
    if (index < 0 || index >= entryCount())
        fail(QStringLiteral("%1 has no entry %2").arg(m_path).arg(index));
    return *m_entries[size_t(index)];
}

ZipEditor::Entry &ZipEditor::entryAt(int index) { return const_cast<Entry &>(std::as_const(*this).entryAt(index)); }

// Names differing only in case, or repeated in an opened archive, share one key, so each key holds
// a vector.
void ZipEditor::indexName(Entry &entry) { m_byName[foldedName(entry.name)].push_back(&entry); }

// The key is recomputed from entry.name, so this must run before the name changes, while it is
// still the name that was indexed.
void ZipEditor::unindexName(const Entry &entry)
{
    const auto it = m_byName.find(foldedName(entry.name));
    if (it == m_byName.end())
        return;
    std::erase(it.value(), &entry);
    // Empty vectors are removed so no key is left without entries.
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
    // The previous archive is dropped unwritten first, and m_open is set only at the very end, so
    // a failure below leaves the editor closed.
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
        // Written as a subtraction so huge sizes cannot overflow: data at 100 with size 50 and the
        // directory at 120 gives 50 > 20, refused.
        if (r.dataOffset > centralOffset || r.compressedSize > centralOffset - r.dataOffset)
            fail(QStringLiteral("%1 is damaged: an entry runs into the directory").arg(path));
        tails.push_back(descriptorLength(*source, r, centralOffset));
        spans.emplace_back(r.localHeaderOffset, r.dataOffset + r.compressedSize + tails.back());
    }
    // Sorting by start offset means only neighbours need comparing: (0,40) and (30,80) overlap
    // because 40 > 30; (0,40) and (40,80) just touch and pass.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i - 1].second > spans[i].first)
            fail(QStringLiteral("%1 is damaged: the data of two entries overlap").arg(path));
    }
    source->startOffset = parser.startOffset();
    // Bytes before the lowest local header, or before the directory when there are no entries, are
    // the prefix.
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
        // The record's offset is made relative to the central buffer; the length covers the fixed
        // header plus name, extra field and comment.
        e->central = central.mid(qsizetype(r.centralHeaderOffset - centralOffset),
                                 kCentralHeaderSize + r.nameLength + r.extraLength + r.commentLength);
        // Local name and extra lengths can differ from the central ones, so the span uses
        // localHeaderLength.
        e->spanLength = e->localHeaderLength() + r.compressedSize + tails[i];
        indexName(*e);
        m_entries.push_back(std::move(e));
    }
    // The identity taken at open lets close replace only the file that was read.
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
    // Of several entries under one key, the lowest index, first in directory order, wins.
    const auto first = std::min_element(it.value().begin(), it.value().end(),
                                        [](const Entry *a, const Entry *b) { return a->index < b->index; });
    return (*first)->index;
}

ZipEntryInfo ZipEditor::entryInfo(int index) const
{
    const Entry &e = entryAt(index);
    ZipEntryInfo info;
    info.name = e.name;
    // An entry added from disk has no CRC until it is written, so crc is 0 and size is the file
    // size taken by addFile.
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
    // The comparison is case-sensitive, so "A\b" to "a\b" is a real rename.
    if (name == e.name)
        return;
    requireStorableName(name);
    const auto same = m_byName.constFind(foldedName(name));
    if (same != m_byName.constEnd()) {
        for (const Entry *other : same.value()) {
            // Only an exact-case match with another entry refuses; a name differing only in case
            // is allowed and joins the same key.
            if (other != &e && other->name == name)
                fail(QStringLiteral("%1 already holds an entry named %2").arg(m_path, name));
        }
    }
    unindexName(e);
    e.name = name;
    // With rawName null, dropTopFolder falls back to encodeName(name) instead of bytes from an
    // earlier drop.
    e.rawName.clear();
    // The UTF-8 flag is only ever added here, never removed, so a rename to plain ASCII keeps the
    // flag the entry had.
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
    // The bytes to cut are the original central-header name when never renamed, rawName after an
    // earlier drop, else the encoded renamed name.
    const QByteArray stored = e.renamed ? (e.rawName.isNull() ? encodeName(e.name) : e.rawName)
                                        : e.central.mid(kCentralHeaderSize, e.record.nameLength);
    qsizetype cut = -1;
    for (qsizetype i = 0; i < stored.size() && cut < 0; ++i) {
        // '/' and '\\' are single bytes in CP437 and never part of a UTF-8 sequence.
        if (stored[i] == '/' || stored[i] == '\\')
            cut = i + 1;
    }
    const qsizetype nameCut = e.name.indexOf(u'\\');
    // Both the bytes and the shown name need a separator with something after it: stored
    // "top/sub/f.txt" gives cut 4, rawName "sub/f.txt", name "sub\f.txt"; "top\" or "f.txt" is
    // refused.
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
    // An entry added from disk has no stored headers yet, so its time is simply replaced.
    if (e.fromDisk()) {
        e.dosDateTime = dosDateTime;
        return;
    }
    const bool timeFields =
        hasTimeFields(e.central.mid(kCentralHeaderSize + e.record.nameLength, e.record.extraLength));
    // Skipped only when nothing would change; the same time on an entry with time fields still
    // marks it retimed so those fields go.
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
    // Sorting and removing duplicates makes {5,2,5} delete entries 2 and 5 once each.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (int index : indices)
        entryAt(index); // all or nothing: an index out of range deletes none
    // Erasing from the highest index down keeps the lower indices pointing at the right entries.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        unindexName(*m_entries[size_t(*it)]);
        m_entries.erase(m_entries.begin() + *it);
    }
    // Renumbering restores index == position for every remaining entry.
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
            // Unlike renameEntry there is no entry to exclude, so any exact-case match refuses.
            if (other->name == name)
                fail(QStringLiteral("%1 already holds an entry named %2").arg(m_path, name));
        }
    }
    auto e = std::make_unique<Entry>();
    e->index = entryCount();
    e->name = name;
    e->flags = isAscii(name) ? 0 : kUtf8Flag;
    e->dosDateTime = packLocalDosDateTime(info.lastModified());
    // The absolute path keeps the file findable when close reads it, whatever the working
    // directory is then.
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
    // The copy shares the other archive's Source through its shared_ptr and keeps its record,
    // central bytes and any pending rename or retime, so its bytes are read from that file at
    // close.
    auto e = std::make_unique<Entry>(from);
    e->index = entryCount();
    indexName(*e);
    m_entries.push_back(std::move(e));
    markChanged();
}

bool ZipEditor::extractEntry(int index, const QString &destFolder, const QString &newName, QString *writtenPath) const
{
    // The short form always asks for Synced durability.
    return extractEntry(index, destFolder, ExtractOptions{newName, writtenPath, Durability::Synced});
}

bool ZipEditor::extractEntry(int index, const QString &destFolder, const ExtractOptions &options) const
{
    return extractEditorEntry(entryAt(index), destFolder, options);
}

void ZipEditor::close()
{
    requireOpen();
    // A failing write throws before discard, so the editor stays open with its edits.
    if (m_changed)
        writeArchive();
    discard();
}

// m_source is null for a new archive.
void ZipEditor::writeArchive() { writeZipArchive(m_path, m_target, m_source.get(), m_entries, m_zip64Threshold); }
