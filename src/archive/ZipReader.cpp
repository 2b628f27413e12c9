#include "archive/ZipReader.h"

#include "archive/LibzipArchive.h"
#include "archive/ZipDirectoryParser.h"
#include "catalogue/NameHash.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <vector>

namespace {

// One directory entry as a reader saw it, before the listing rules apply.
struct ReadEntry
{
    QString name; // decoded, '/' separators as stored
    quint32 crc = 0;
    quint32 size = 0;
    quint32 dosDateTime = 0;
    quint32 flags = 0;
};

qint32 clampCount(quint64 count)
{
    return count > quint64(std::numeric_limits<qint32>::max()) ? std::numeric_limits<qint32>::max() : qint32(count);
}

void fillListing(ZipListing &listing, const QString &path, qint32 entryCount, std::vector<ReadEntry> &read,
                 bool stripCommonFolder, bool hashZeroCrc, const IgnorePredicate &ignore)
{
    listing.reset(path);
    listing.entryCount = entryCount;

    // A "buried" ZIP: the first entry's top folder, when every entry starts with it.
    QString common;
    if (!read.empty()) {
        const qsizetype slash = read.front().name.indexOf(u'/');
        if (slash >= 0) {
            common = read.front().name.left(slash + 1);
            for (const ReadEntry &e : read) {
                if (!e.name.startsWith(common)) {
                    common.clear();
                    break;
                }
            }
        }
    }
    common.replace(u'/', u'\\');
    listing.commonFolder = common;

    for (ReadEntry &e : read) {
        QString name = std::move(e.name);
        name.replace(u'/', u'\\');
        if (stripCommonFolder && !common.isEmpty())
            name.remove(0, common.size());
        if (name.isEmpty())
            continue; // the common folder's own entry, or a nameless one
        const bool folder = name.endsWith(u'\\');
        FileRecord rec;
        rec.size = e.size;
        rec.crc = e.crc;
        if (rec.crc == 0 && folder)
            rec.size = 0;
        if (rec.crc == 0 && hashZeroCrc)
            rec.crc = NameHash(name);
        rec.dosDateTime = e.dosDateTime;
        rec.flags = e.flags | (folder ? kFolderFlag : 0);
        listing.totalSize += rec.size;
        listing.fileCount += 1;
        if (ignore) {
            const NameExt parts = SplitNameExt(name);
            if (ignore(parts.base, parts.ext, rec.crc, rec.size)) {
                listing.ignoreCount += 1;
                rec.flags |= kIgnoredFlag;
                listing.flags |= kIgnoredFlag;
            }
        }
        rec.name = name;
        // A repeated name keeps one record, the later entry's.
        listing.entries.insert_or_assign(std::move(name), std::move(rec));
    }
    listing.cursor = listing.entries.end();
}

// The local clock time packed as DOS date and time; nullopt outside 1980-2107.
std::optional<quint32> packDosDateTime(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    if (!d.isValid() || d.year() < 1980 || d.year() > 2107)
        return std::nullopt;
    const quint32 date = quint32(d.year() - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | time;
}

// Opening a FIFO or device named like a ZIP would block or read for ever.
bool isRegularFile(const QString &path) { return QFileInfo(path).isFile(); }

} // namespace

NameExt SplitNameExt(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

bool LoadZipListingFromDevice(ZipListing &listing, QIODevice &device, const QString &path, bool stripCommonFolder,
                              bool hashZeroCrc, const IgnorePredicate &ignore)
{
    ZipDirectoryParser parser;
    if (!parser.parse(device))
        return false;
    std::vector<ReadEntry> read;
    read.reserve(parser.records().size());
    for (const CentralRecord &r : parser.records())
        read.push_back({r.name, r.crc, quint32(r.uncompressedSize), r.dosDateTime, 0});
    fillListing(listing, path, clampCount(parser.entryCount()), read, stripCommonFolder, hashZeroCrc, ignore);
    return true;
}

bool LoadZipListing(ZipListing &listing, const QString &path, bool stripCommonFolder, bool hashZeroCrc,
                    const IgnorePredicate &ignore)
{
    if (!isRegularFile(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LoadZipListingFromDevice(listing, file, path, stripCommonFolder, hashZeroCrc, ignore);
}

bool LoadZipListingViaLibzip(ZipListing &listing, const QString &path, bool stripCommonFolder, bool hashZeroCrc,
                             const IgnorePredicate &ignore)
{
    if (!isRegularFile(path))
        return false;
    LibzipArchive archive;
    if (!archive.openReadOnly(path))
        return false;
    const qint64 count = archive.entryCount();
    if (count < 0)
        return false;
    std::vector<ReadEntry> read;
    read.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        zip_stat_t st;
        if (!archive.stat(quint64(i), st))
            return false;
        ReadEntry e;
        e.name = archive.entryName(quint64(i));
        e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
        e.size = (st.valid & ZIP_STAT_SIZE) ? quint32(st.size) : 0;
        // libzip turned the DOS fields into a calendar time through the local
        // clock; going back the same way restores them for every real date.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(st.mtime), Qt::LocalTime);
        if (const auto packed = (st.valid & ZIP_STAT_MTIME) ? packDosDateTime(local) : std::nullopt) {
            e.dosDateTime = *packed;
        } else {
            e.dosDateTime = 0x00210000u;
            e.flags = kBadTimestampFlag;
        }
        read.push_back(std::move(e));
    }
    if (!archive.close())
        return false;
    fillListing(listing, path, clampCount(quint64(count)), read, stripCommonFolder, hashZeroCrc, ignore);
    return true;
}

bool ExtractZipEntry(const QString &zipPath, const QString &entryName, const QString &outputPath)
{
    if (!isRegularFile(zipPath))
        return false;
    LibzipArchive archive;
    if (!archive.openReadOnly(zipPath))
        return false;
    std::optional<quint64> index = archive.locate(entryName);
    QString name = entryName;
    if (!index) {
        name.replace(u'\\', u'/');
        index = archive.locate(name);
    }
    if (!index)
        return false;
    // Folders have no content; a DOS tool may have stored one with a backslash.
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
        return false;
    zip_stat_t st;
    if (!archive.stat(*index, st))
        return false;
    // Open the entry before the output, so an unsupported method leaves no file behind.
    LibzipArchive::File entry = archive.openEntry(*index);
    if (!entry)
        return false;

    QFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = true;
    quint64 total = 0;
    std::vector<char> buffer(64 * 1024);
    while (true) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0) {
            ok = false; // also a CRC mismatch at the end
            break;
        }
        if (n == 0)
            break;
        if (out.write(buffer.data(), n) != n) {
            ok = false;
            break;
        }
        total += quint64(n);
    }
    if ((st.valid & ZIP_STAT_SIZE) && total != st.size)
        ok = false;
    if (zip_fclose(entry.release()) != 0)
        ok = false;
    if (!out.flush())
        ok = false;
    out.close();
    if (!archive.close())
        ok = false;
    // Entries stored read-only must not stay so in the workspace.
    QFile::setPermissions(outputPath, QFile::permissions(outputPath) | QFileDevice::WriteOwner);
    return ok;
}
