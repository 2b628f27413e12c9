/*
 * Reads a ZIP's central directory into a flat ZipDirectory, then turns that into the name-keyed
 * ZipListing the rest of the program uses. ZipDirectoryReader opens the file (on Unix relative to
 * a folder descriptor it keeps open), checks that it is a regular file and hands it to a
 * ZipDirectoryParser reused from ZIP to ZIP; fillFromParser copies the parsed records out.
 * FillZipListing then applies the listing rules: common top folder, '\' separators, zero-CRC and
 * folder sizes, optional local-clock times, the ignore predicate and repeated names, reusing map
 * nodes of the previous read. LoadZipListing and LoadZipListingFromDevice run both steps in order
 * and leave the listing untouched when reading fails.
 */
#include "archive/ZipReader.h"

#include "archive/NameHash.h"
#include "archive/ZipDirectoryParser.h"
#include "base/ReplaceFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <ctime>
#include <limits>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Caps a 64-bit count at INT32_MAX so it fits the qint32 count fields; e.g. 3,000,000,000 becomes
// 2,147,483,647.
qint32 clampCount(quint64 count)
{
    return count > quint64(std::numeric_limits<qint32>::max()) ? std::numeric_limits<qint32>::max() : qint32(count);
}

// The local clock time packed as DOS date and time; nullopt outside 1980-2107.
std::optional<quint32> packDosDateTime(const QDateTime &local)
{
    // Year minus 1980 goes in bits 9-15, month in 5-8 and day in 0-4 of the high half; hour,
    // minute and halved seconds go in the low half. E.g. 2001-03-15 14:30:58 gives date
    // 21<<9|3<<5|15 and time 14<<11|30<<5|29, so odd seconds round down. Seven year bits are why
    // the range ends at 2107.
    const QDate d = local.date();
    const QTime t = local.time();
    if (!d.isValid() || d.year() < 1980 || d.year() > 2107)
        return std::nullopt;
    const quint32 date = quint32(d.year() - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | time;
}

// The fields of a DOS value as the C library's calendar takes them; the
// library decides daylight saving, and normalises what is out of range.
std::tm dosToTm(quint32 dosDateTime, int dayShift)
{
    // The high 16 bits hold the date and the low 16 the time. tm_isdst -1 lets mktime choose
    // daylight saving, and tm_year counts from 1900, so DOS year 0 becomes 80. dayShift is added
    // unchecked: day 1 shifted by -1 is day 0, which mktime normalises to the last day of the
    // previous month.
    const quint32 date = dosDateTime >> 16;
    const quint32 time = dosDateTime & 0xFFFF;
    std::tm tm{};
    tm.tm_isdst = -1;
    tm.tm_year = int((date >> 9) & 127) + 80;
    tm.tm_mon = int((date >> 5) & 15) - 1;
    tm.tm_mday = int(date & 31) + dayShift;
    tm.tm_hour = int((time >> 11) & 31);
    tm.tm_min = int((time >> 5) & 63);
    // Seconds are stored halved in the low five bits, so shifting left one and masking with 62
    // yields an even count of seconds, 0 to 62.
    tm.tm_sec = int((time << 1) & 62);
    return tm;
}

// The DOS value turned into an instant through local time and back, as a
// libzip listing gives it: an invalid or skipped local time moves; nullopt
// when the result falls outside 1980-2107.
std::optional<quint32> roundTripSlow(quint32 dosDateTime)
{
    // mktime normalises the fields and may move a time inside a skipped hour; the instant is read
    // back as local time and repacked. A failed mktime returns -1, an instant in 1969 or 1970,
    // which packDosDateTime rejects.
    std::tm tm = dosToTm(dosDateTime, 0);
    const std::time_t t = std::mktime(&tm);
    return packDosDateTime(QDateTime::fromSecsSinceEpoch(qint64(t), Qt::LocalTime));
}

bool validFields(quint32 dosDateTime)
{
    // February allows 29 here and the leap-year check below narrows it. E.g. 2023-02-29 fails and
    // 2024-02-29 passes; a halved-seconds field of 30 (60 s) fails.
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const quint32 date = dosDateTime >> 16;
    const quint32 time = dosDateTime & 0xFFFF;
    const int year = int((date >> 9) & 127) + 1980;
    const int month = int((date >> 5) & 15);
    const int day = int(date & 31);
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1])
        return false;
    if (month == 2 && day == 29 && !QDate::isLeapYear(year))
        return false;
    return (time >> 11) < 24 && ((time >> 5) & 63) < 60 && (time & 31) < 30;
}

// The round trip, computed once per date: a valid time on a day whose
// offset from UTC does not change comes back unchanged, so only the dates
// of clock changes (and invalid fields) take the library's slow way.
std::optional<quint32> roundTripThroughLocalClock(quint32 dosDateTime)
{
    // Fields that are not a real date or time go the slow way, where mktime normalises them, e.g.
    // 31 April becomes 1 May.
    if (!validFields(dosDateTime))
        return roundTripSlow(dosDateTime);
    enum : quint8 { Unknown, Steady, Changes };
    // One byte per possible 16-bit date value, per thread, filled lazily: a date is classified the
    // first time it is seen, and later entries of that date cost one lookup.
    thread_local std::vector<quint8> dayKind(65536, Unknown);
    quint8 &kind = dayKind[dosDateTime >> 16];
    if (kind == Unknown) {
        // Noon of the day before and of the day after are exactly 48 hours apart when the UTC
        // offset holds through the whole span. Across a one-hour spring change the difference is
        // 2*86400-3600, marking the date Changes; a failed mktime (-1) also marks it Changes.
        std::tm before = dosToTm((dosDateTime & 0xFFFF0000u) | (12u << 11), -1);
        std::tm after = dosToTm((dosDateTime & 0xFFFF0000u) | (12u << 11), 1);
        const std::time_t a = std::mktime(&before);
        const std::time_t b = std::mktime(&after);
        kind = (a != std::time_t(-1) && b - a == 2 * 86400) ? Steady : Changes;
    }
    // On a Steady date every valid time maps to itself through local time, so the stored value is
    // returned as is.
    if (kind == Steady)
        return dosDateTime;
    return roundTripSlow(dosDateTime);
}

void fillFromParser(const ZipDirectoryParser &parser, ZipDirectory &out)
{
    // Copies name, CRC, size and time of each parsed record; the uncompressed size is narrowed to
    // the 32 bits ZipDirectoryEntry holds.
    const std::vector<CentralRecord> &records = parser.records();
    out.entries.reserve(records.size());
    for (const CentralRecord &r : records)
        out.entries.push_back({r.name, r.crc, quint32(r.uncompressedSize), r.dosDateTime});
    // Headers beyond a short count are entries too.
    out.entryCount = clampCount(std::max<quint64>(parser.entryCount(), records.size()));
}

ZipDirectoryParser::Options listingParse()
{
    // A listing read copies only name, CRC, size and time, so raw fields and descriptors are
    // switched off.
    ZipDirectoryParser::Options options;
    options.keepRawFields = false;
    options.readDescriptors = false;
    return options;
}

#ifdef Q_OS_UNIX
// Reads the opened file by absolute position with pread, so no shared file offset is moved between
// reads.
class FdSource : public ZipByteSource
{
public:
    FdSource(int fd, qint64 size) : m_fd(fd), m_size(size) {}
    qint64 size() const override { return m_size; }
    bool readAt(quint64 pos, char *out, qint64 len) override
    {
        // Loops because pread may return fewer bytes than asked; EINTR retries, and an error or
        // end of file (0) before len bytes fails the whole read.
        qint64 done = 0;
        while (done < len) {
            const ssize_t n = ::pread(m_fd, out + done, size_t(len - done), off_t(pos + quint64(done)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    int m_fd;
    qint64 m_size;
};
#endif

} // namespace

QString ZipDirectory::errorText() const
{
    // A system message recorded at open or read time takes precedence over the generic text of the
    // error kind.
    if (!reason.isEmpty())
        return reason;
    switch (error) {
    case ZipReadError::None:
        return QString();
    case ZipReadError::Missing:
        return systemErrorText(ENOENT);
    case ZipReadError::AccessDenied:
        return systemErrorText(EACCES);
    case ZipReadError::NotRegularFile:
        return QStringLiteral("not a regular file");
    case ZipReadError::ReadFailed:
        return systemErrorText(EIO);
    case ZipReadError::NotZip:
        break;
    }
    return QStringLiteral("not a ZIP archive, or a damaged one");
}

class ZipDirectoryReader::Impl
{
public:
    // The parser lives as long as the reader, so its state is reused for every ZIP read through
    // this reader.
    ZipDirectoryParser parser;
    QString folder;
#ifdef Q_OS_UNIX
    // AT_FDCWD marks that no folder descriptor is held: openat then resolves names from the
    // current folder, and the destructor knows not to close it.
    int folderFd = AT_FDCWD;
#endif
};

ZipDirectoryReader::ZipDirectoryReader(const QString &folder) : m_impl(std::make_unique<Impl>())
{
    m_impl->folder = folder;
#ifdef Q_OS_UNIX
    // Each ZIP is then opened by its name inside the folder, so the kernel
    // walks the folder's path once, not once per ZIP.
    if (!folder.isEmpty()) {
        // If the folder cannot be opened, folderFd stays AT_FDCWD and read() falls back to joining
        // the folder text to each relative path.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            m_impl->folderFd = fd;
    }
#endif
}

ZipDirectoryReader::~ZipDirectoryReader()
{
#ifdef Q_OS_UNIX
    if (m_impl->folderFd != AT_FDCWD)
        ::close(m_impl->folderFd);
#endif
}

void ZipDirectoryReader::read(const QString &path, ZipDirectory &out)
{
    // Resets out first, so a failed read never leaves the previous ZIP's entries or error in it.
    out.error = ZipReadError::None;
    out.reason.clear();
    out.entryCount = 0;
    out.entries.clear();
#ifdef Q_OS_UNIX
    // Three cases: a relative path with a folder descriptor is opened by openat under it; a
    // relative path without one is prefixed with the folder text unless the folder is empty; an
    // absolute path is used as given.
    const bool relative = !path.startsWith(u'/');
    const bool viaFolder = relative && m_impl->folderFd != AT_FDCWD;
    const QByteArray name =
        QFile::encodeName(viaFolder || m_impl->folder.isEmpty() || !relative ? path : m_impl->folder + u'/' + path);
    // Non-blocking, so a FIFO named like a ZIP opens at once and is refused.
    const int fd = ::openat(viaFolder ? m_impl->folderFd : AT_FDCWD, name.constData(),
                            O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        // ENOTDIR counts as Missing, since a path component that is not a folder means the ZIP
        // cannot be there; errors other than the access ones become ReadFailed, each with the
        // system text kept in reason.
        out.error = error == ENOENT || error == ENOTDIR ? ZipReadError::Missing
                    : error == EACCES || error == EPERM ? ZipReadError::AccessDenied
                                                        : ZipReadError::ReadFailed;
        out.reason = systemErrorText(error);
        return;
    }
    struct stat st;
    // fstat on the open descriptor checks the very file that will be read, not whatever the name
    // points to later.
    if (::fstat(fd, &st) != 0) {
        out.error = ZipReadError::ReadFailed;
        out.reason = systemErrorText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        out.error = ZipReadError::NotRegularFile;
    } else {
        FdSource source(fd, qint64(st.st_size));
        // Parser errors split in two: Unreadable is an I/O failure, any other means the bytes are
        // not a usable ZIP directory.
        if (m_impl->parser.parse(source, listingParse()))
            fillFromParser(m_impl->parser, out);
        else
            out.error = m_impl->parser.error() == ZipDirectoryParser::Error::Unreadable ? ZipReadError::ReadFailed
                                                                                        : ZipReadError::NotZip;
    }
    ::close(fd);
#else
    // Without the POSIX calls the folder is joined as text, the path is checked before opening,
    // and the file is then opened by name.
    const QString full = m_impl->folder.isEmpty() || !QFileInfo(path).isRelative() ? path
                                                                                   : m_impl->folder + u'/' + path;
    const QFileInfo info(full);
    if (!info.exists()) {
        out.error = ZipReadError::Missing;
        return;
    }
    if (!info.isFile()) {
        out.error = ZipReadError::NotRegularFile;
        return;
    }
    QFile file(full);
    // Any open failure here is reported as AccessDenied, with Qt's error text as the reason.
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = ZipReadError::AccessDenied;
        out.reason = file.errorString();
        return;
    }
    if (m_impl->parser.parse(file))
        fillFromParser(m_impl->parser, out);
    else
        out.error = ZipReadError::NotZip;
#endif
}

namespace {

// As the map's try_emplace, in a node of an earlier read when there is one.
std::pair<std::map<QString, FileRecord>::iterator, bool> insertName(ZipListing &listing, QString name)
{
    // Spare nodes come from ZipListing::reset, which extracts every node of the previous read;
    // reusing one keeps its allocation, and only key and value are overwritten.
    std::vector<std::map<QString, FileRecord>::node_type> &spare = listing.spare.nodes;
    if (spare.empty())
        return listing.entries.try_emplace(std::move(name));
    auto node = std::move(spare.back());
    spare.pop_back();
    node.key() = std::move(name);
    auto result = listing.entries.insert(std::move(node));
    // A repeated name leaves the node unused, so it goes back to the spare list, and the returned
    // position is the existing entry's.
    if (!result.inserted)
        spare.push_back(std::move(result.node));
    return {result.position, result.inserted};
}

} // namespace

void FillZipListing(ZipListing &listing, const QString &path, const ZipDirectory &directory,
                    const ListingOptions &options, const IgnorePredicate &ignore)
{
    // reset moves the previous entries into the spare list first, so insertName below refills
    // those nodes.
    listing.reset(path);
    listing.entryCount = directory.entryCount;
    const std::vector<ZipDirectoryEntry> &read = directory.entries;

    // A "buried" ZIP: the first entry's top folder, when every entry starts with it.
    QString common;
    // Example: "GAME/a.bin" and "GAME/sub/b.bin" share "GAME/", which becomes "GAME\" below; one
    // entry "other.txt", or a nameless entry, clears it. The slash stays in the prefix, so
    // "GAMES/x" does not match "GAME/".
    if (!read.empty()) {
        const qsizetype slash = read.front().name.indexOf(u'/');
        if (slash >= 0) {
            common = read.front().name.left(slash + 1);
            for (const ZipDirectoryEntry &e : read) {
                if (!e.name.startsWith(common)) {
                    common.clear();
                    break;
                }
            }
        }
    }
    // Converted only after the check, because directory names still use '/' while listing names
    // use '\'.
    common.replace(u'/', u'\\');
    listing.commonFolder = common;

    // Names already reported as repeated, so a name appearing three times is listed once.
    QSet<QString> repeated;
    if (options.recordDirectoryIndex)
        listing.directoryIndex.reserve(qsizetype(read.size()));
    for (const ZipDirectoryEntry &e : read) {
        // Nameless entries are counted here only: they get no record and add nothing to fileCount
        // or totalSize.
        if (e.name.isEmpty()) {
            listing.namelessCount += 1;
            continue;
        }
        QString name = e.name;
        name.replace(u'/', u'\\');
        if (options.stripCommonFolder && !common.isEmpty())
            name.remove(0, common.size());
        // With stripping, "GAME\" itself becomes empty and is dropped uncounted; without stripping
        // it stays as a folder entry.
        if (name.isEmpty())
            continue; // the common folder's own entry
        const bool folder = name.endsWith(u'\\');
        FileRecord rec;
        rec.size = e.size;
        rec.crc = e.crc;
        // A folder with a zero CRC is listed with size 0, whatever size the directory gives.
        if (rec.crc == 0 && folder)
            rec.size = 0;
        // The hash is of the listing name after separator conversion and stripping, so the same
        // entry gets a different CRC with and without stripCommonFolder.
        if (rec.crc == 0 && options.hashZeroCrc)
            rec.crc = NameHash(name);
        rec.dosDateTime = e.dosDateTime;
        rec.flags = folder ? kFolderFlag : 0;
        if (options.timesThroughLocalClock) {
            if (const auto converted = roundTripThroughLocalClock(e.dosDateTime)) {
                rec.dosDateTime = *converted;
            } else {
                // 0x00210000 is 1980-01-01 (year 0, month 1, day 1) at 00:00:00, the earliest DOS
                // value.
                rec.dosDateTime = 0x00210000u;
                rec.flags |= kBadTimestampFlag;
            }
        }
        // Ignored entries still add to fileCount and totalSize; totalSize is a quint32 and wraps.
        listing.totalSize += rec.size;
        listing.fileCount += 1;
        if (ignore) {
            // The predicate sees the name split at its last dot: "dir\file.tar.gz" gives base
            // "dir\file.tar" and ext "gz".
            const NameExt parts = SplitNameExt(name);
            if (ignore(parts.base, parts.ext, rec.crc, rec.size)) {
                listing.ignoreCount += 1;
                rec.flags |= kIgnoredFlag;
                listing.flags |= kIgnoredFlag;
            }
        }
        rec.name = name;
        // A repeated name keeps one record, the later entry's, and its place.
        if (options.recordDirectoryIndex)
            listing.directoryIndex.insert(name, qint32(&e - read.data()));
        auto [it, inserted] = insertName(listing, std::move(name));
        if (!inserted && !repeated.contains(it->first)) {
            repeated.insert(it->first);
            listing.repeatedNames << it->first;
        }
        // Assigned after insertion, so for a repeated name the later entry's record replaces the
        // earlier one while the node keeps its key.
        it->second = std::move(rec);
    }
    // Every new listing starts its verdict-pass cursor at the end of the refilled map.
    listing.cursor = listing.entries.end();
}

NameExt SplitNameExt(const QString &name)
{
    // lastIndexOf gives -1 without a dot and 0 for a leading dot, both kept whole: ".hidden" stays
    // base ".hidden", while "file." gives base "file" and an empty ext.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

bool LoadZipListingFromDevice(ZipListing &listing, QIODevice &device, const QString &path, bool stripCommonFolder,
                              bool hashZeroCrc, const IgnorePredicate &ignore)
{
    // A fresh parser per call, unlike LoadZipListing, which reuses a per-thread reader.
    ZipDirectoryParser parser;
    // A sequential device, such as a pipe, is refused before any byte is read.
    if (!device.isOpen() || !device.isReadable() || device.isSequential())
        return false;
    if (!parser.parse(device))
        return false;
    ZipDirectory directory;
    fillFromParser(parser, directory);
    // Options in ListingOptions order: neither the local-clock round trip nor the directory index
    // is used here.
    FillZipListing(listing, path, directory, {stripCommonFolder, hashZeroCrc, false, false}, ignore);
    return true;
}

bool LoadZipListing(ZipListing &listing, const QString &path, bool stripCommonFolder, bool hashZeroCrc,
                    const IgnorePredicate &ignore)
{
    // One reader and one directory per thread, kept between calls so the parser and the entries
    // vector are reused; the reader has no folder, so relative paths resolve from the current
    // folder.
    thread_local ZipDirectoryReader reader;
    thread_local ZipDirectory directory;
    reader.read(path, directory);
    // On failure FillZipListing is not reached, so the caller's listing keeps the previous read.
    if (!directory.readable())
        return false;
    FillZipListing(listing, path, directory, {stripCommonFolder, hashZeroCrc, false, false}, ignore);
    return true;
}
