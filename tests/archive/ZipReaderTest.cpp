/*
 * Tests the two ways a ZipListing is filled: LoadZipListing, which parses the archive itself, and
 * LoadScoringListing, which goes through ZipDirectoryReader and FillZipListing. The BothReaders
 * suite runs each behaviour against both readers: common folder detection and stripping, counts
 * and total size, name-hash CRCs for empty files, repeated names, ignored entries, name decoding,
 * and listings left untouched on failure. Separate tests cover where the readers agree or differ
 * on a full archive, DOS dates and a stub before the archive. The file ends with
 * extractZipEntryToFile and SplitNameExt.
 */
#include "archive/ZipReader.h"
#include "archive/EntryExtraction.h"
#include "archive/LibzipArchive.h"
#include "archive/NameHash.h"
#include "audit/IgnoreList.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

using ReadFn = bool (*)(ZipListing &, const QString &, bool, bool, const IgnorePredicate &);

// Pairs a reader function with the label used in generated test names and by PrintTo.
struct Reader
{
    const char *label;
    ReadFn read;
};

// Lets gtest print a parameter by its label instead of its raw bytes.
void PrintTo(const Reader &r, std::ostream *os) { *os << r.label; }

// The listing scoring reads: the same directory, dates through the local clock.
bool LoadScoringListing(ZipListing &listing, const QString &path, bool strip, bool hash, const IgnorePredicate &ignore)
{
    // The directory is read and checked before listing is touched, so an unreadable archive
    // returns false and leaves the old listing in place.
    ZipDirectoryReader reader;
    const ZipDirectory directory = reader.read(path);
    if (!directory.readable())
        return false;
    FillZipListing(listing, path, directory, {strip, hash, true}, ignore);
    return true;
}

// What a libzip listing gave for a DOS value: libzip's calendar time, back
// to a DOS value through local time; nullopt when that fails.
std::optional<quint32> libzipDosTime(const QString &path, quint64 index)
{
    // Reopens the archive through libzip and stats the entry at index; mtime comes back as seconds
    // since the epoch.
    LibzipArchive archive;
    zip_stat_t st;
    if (!archive.openReadOnly(path) || !archive.stat(index, st))
        return std::nullopt;
    // A DOS value has no zone, so the seconds are read back through the local clock. The result
    // depends on the machine's zone, which is why the expected values are computed here rather
    // than written out.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(st.mtime), Qt::LocalTime);
    // DOS keeps the year as an offset from 1980 in seven bits, so only 1980 through 2107 fit.
    if (local.date().year() < 1980 || local.date().year() > 2107)
        return std::nullopt;
    // Packs the fields in DOS order: year offset from bit 25, month from 21, day from 16, hour
    // from 11, minute from 5, and seconds halved in the low five bits. 30 seconds is stored as 15,
    // and odd seconds are lost.
    return quint32(local.date().year() - 1980) << 25 | quint32(local.date().month()) << 21
           | quint32(local.date().day()) << 16 | quint32(local.time().hour()) << 11
           | quint32(local.time().minute()) << 5 | quint32(local.time().second() / 2);
}

// EXPECT_TRUE rather than ASSERT, so the path is still returned; a failed write is reported and
// the read that follows fails too.
QString write(const QTemporaryDir &dir, const ZipBuilder &zip, const QString &name = u"T.ZIP"_s)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(zip.write(path));
    return path;
}

// Listing names in the order entries iterates them, which is the order the tests compare against.
QStringList keys(const ZipListing &l)
{
    QStringList out;
    for (const auto &[k, v] : l.entries)
        out << k;
    return out;
}

class BothReaders : public ::testing::TestWithParam<Reader>
{
protected:
    // Each call rewrites T.ZIP in the fixture folder and reads it into the same listing, so a
    // later call replaces what an earlier one filled in. Without an IgnoreList, a
    // default-constructed predicate is passed.
    bool read(const ZipBuilder &zip, bool strip = false, bool hash = false, const IgnoreList *ignore = nullptr)
    {
        return GetParam().read(listing, write(dir, zip), strip, hash, ignore ? ignore->predicate() : IgnorePredicate());
    }

    QTemporaryDir dir;
    ZipListing listing;
};

INSTANTIATE_TEST_SUITE_P(Readers, BothReaders,
                         ::testing::Values(Reader{"Parser", LoadZipListing}, Reader{"ForScoring", LoadScoringListing}),
                         [](const auto &info) { return std::string(info.param.label); });

ZipBuilder buriedGame()
{
    // add returns a reference into the temporary builder, so the builder is moved out to return
    // it. The two files hold 3 + 5 bytes, the 8 that totalSize expects.
    return std::move(ZipBuilder().addFolder(u"GAME"_s).add(u"GAME/A.EXE"_s, "exe").add(u"GAME/DOC/B.TXT"_s, "text!"));
}

TEST_P(BothReaders, StrippingTheCommonFolderDropsItsOwnEntry)
{
    ASSERT_TRUE(read(buriedGame(), true));
    // The common folder is reported with a backslash although it is stored with a slash.
    EXPECT_EQ(listing.commonFolder, u"GAME\\"_s);
    EXPECT_EQ(keys(listing), (QStringList{u"A.EXE"_s, u"DOC\\B.TXT"_s}));
    EXPECT_EQ(listing.fileCount, 2);
    // The folder's own record leaves entries and fileCount but still counts in entryCount: 3
    // records, 2 files.
    EXPECT_EQ(listing.entryCount, 3);
    EXPECT_EQ(listing.totalSize, 8u);
    EXPECT_EQ(listing.entries.at(u"DOC\\B.TXT"_s).name, u"DOC\\B.TXT"_s);
}

TEST_P(BothReaders, WithoutStrippingTheFolderIsAnEntry)
{
    ASSERT_TRUE(read(buriedGame(), false));
    EXPECT_EQ(listing.commonFolder, u"GAME\\"_s);
    EXPECT_EQ(keys(listing), (QStringList{u"GAME\\"_s, u"GAME\\A.EXE"_s, u"GAME\\DOC\\B.TXT"_s}));
    const FileRecord &folder = listing.entries.at(u"GAME\\"_s);
    EXPECT_EQ(folder.flags, kFolderFlag);
    EXPECT_EQ(folder.size, 0u);
    // Unstripped, the folder record counts in fileCount too: 3 here against 2 when stripped.
    EXPECT_EQ(listing.fileCount, 3);
    EXPECT_EQ(listing.path, dir.filePath(u"T.ZIP"_s));
}

TEST_P(BothReaders, FirstEntryWithoutFolderMeansNoCommonFolder)
{
    ASSERT_TRUE(read(ZipBuilder().add(u"README.TXT"_s, "r").add(u"GAME/A.EXE"_s, "a").add(u"GAME/B.EXE"_s, "b"), true));
    EXPECT_TRUE(listing.commonFolder.isEmpty());
    EXPECT_EQ(listing.fileCount, 3);

    // One entry outside the first entry's folder spoils it too.
    ASSERT_TRUE(read(ZipBuilder().add(u"GAME/A.EXE"_s, "a").add(u"GAMES/B.EXE"_s, "b"), true));
    EXPECT_TRUE(listing.commonFolder.isEmpty());
    EXPECT_TRUE(listing.entries.count(u"GAME\\A.EXE"_s));
}

TEST_P(BothReaders, ZeroCrcIsReplacedByTheNameHashOnlyWhenAsked)
{
    const ZipBuilder zip = std::move(ZipBuilder().add(u"GAME/EMPTY.DAT"_s, QByteArray()).add(u"GAME/X"_s, "x"));
    ASSERT_TRUE(read(zip, true, true));
    // An empty file's CRC is 0. When hashing is asked for, it becomes NameHash of the lower-cased
    // listing name, with or without the folder as the key has it.
    EXPECT_EQ(listing.entries.at(u"EMPTY.DAT"_s).crc, NameHash(u"empty.dat"));
    ASSERT_TRUE(read(zip, false, true));
    EXPECT_EQ(listing.entries.at(u"GAME\\EMPTY.DAT"_s).crc, NameHash(u"game\\empty.dat"));
    ASSERT_TRUE(read(zip, true, false));
    EXPECT_EQ(listing.entries.at(u"EMPTY.DAT"_s).crc, 0u);
    // Only a zero CRC is replaced: X keeps its real CRC-32.
    EXPECT_EQ(listing.entries.at(u"X"_s).crc, ZipBuilder::crc32("x"));
}

TEST_P(BothReaders, FolderWithSizeButNoCrcCountsAsEmpty)
{
    ZipBuilder::Entry folder;
    folder.rawName = "DATA/";
    folder.overrideCrc = true;
    folder.overrideSize = true;
    folder.size = 1234;
    // The copy differs only in its name, so the folder rule is tested against an otherwise
    // identical file record. The folder's 1234 drops to 0, the file keeps it, and only the file's
    // 1234 reaches totalSize.
    ZipBuilder::Entry file = folder; // the rule is for folders only
    file.rawName = "DATA/ZERO.CRC";
    ASSERT_TRUE(read(ZipBuilder().add(folder).add(file)));
    EXPECT_EQ(listing.entries.at(u"DATA\\"_s).size, 0u);
    EXPECT_EQ(listing.entries.at(u"DATA\\ZERO.CRC"_s).size, 1234u);
    EXPECT_EQ(listing.totalSize, 1234u);
}

TEST_P(BothReaders, RepeatedNameKeepsTheLaterRecordButCountsBoth)
{
    // The later A.TXT replaces the first in entries, but both are counted: fileCount 2 and
    // totalSize 5 + 7 = 12.
    ASSERT_TRUE(read(ZipBuilder().add(u"A.TXT"_s, "first").add(u"A.TXT"_s, "second!")));
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries.at(u"A.TXT"_s).crc, ZipBuilder::crc32("second!"));
    EXPECT_EQ(listing.fileCount, 2);
    EXPECT_EQ(listing.totalSize, 12u);
}

TEST_P(BothReaders, IgnoredEntriesAreMarkedAndCounted)
{
    IgnoreList ignore;
    ignore.minFileSize = 3; // everything shorter is ignored
    ASSERT_TRUE(read(ZipBuilder().add(u"A.TXT"_s, "ab").add(u"B.TXT"_s, "abcd").add(u"C"_s, "a"), false, false,
                     &ignore));
    // A.TXT (2 bytes) and C (1 byte) fall below 3, while B.TXT (4 bytes) does not. Any ignored
    // entry also sets kIgnoredFlag on the listing itself.
    EXPECT_EQ(listing.ignoreCount, 2);
    EXPECT_EQ(listing.flags, kIgnoredFlag);
    EXPECT_EQ(listing.entries.at(u"A.TXT"_s).flags, kIgnoredFlag);
    EXPECT_EQ(listing.entries.at(u"B.TXT"_s).flags, 0u);
    EXPECT_EQ(listing.fileCount, 3);

    // A read without an ignore list clears the count and flag left by the previous read into the
    // same listing.
    ASSERT_TRUE(read(ZipBuilder().add(u"A.TXT"_s, "ab")));
    EXPECT_EQ(listing.ignoreCount, 0);
    EXPECT_EQ(listing.flags, 0u);
}

TEST_P(BothReaders, FailedReadLeavesTheListingUntouched)
{
    ASSERT_TRUE(read(ZipBuilder().add(u"KEEP.ME"_s, "k")));
    const QString garbage = dir.filePath(u"BAD.ZIP"_s);
    // 300 bytes that hold no ZIP directory. This file, a missing file, a directory and, on Unix, a
    // FIFO must all fail.
    testutil::writeFile(garbage, QByteArray(300, 'x'));
    EXPECT_FALSE(GetParam().read(listing, garbage, true, true, nullptr));
    EXPECT_FALSE(GetParam().read(listing, dir.filePath(u"NONE.ZIP"_s), true, true, nullptr));
    EXPECT_FALSE(GetParam().read(listing, dir.path(), true, true, nullptr));
#ifdef Q_OS_UNIX
    // Opening a pipe would wait for a writer that never comes.
    const QString pipe = dir.filePath(u"PIPE.ZIP"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(GetParam().read(listing, pipe, true, true, nullptr));
#endif
    // After every failure the listing still holds the first read's path and keys.
    EXPECT_EQ(listing.path, dir.filePath(u"T.ZIP"_s));
    EXPECT_EQ(keys(listing), QStringList{u"KEEP.ME"_s});
}

struct NameCase
{
    const char *label;
    QByteArray raw;
    quint16 flags;
    QByteArray extra;
    QString expected;
};

// Builds an Info-ZIP Unicode Path extra field: header id, a two-byte data length, version 1, the
// CRC-32 of the raw name, then the UTF-8 name. The length is 5 plus the UTF-8 size, for the
// version byte and the four CRC bytes. With goodCrc false the CRC's low bit is flipped, so it no
// longer matches the raw name.
QByteArray unicodePath(const QByteArray &raw, const QString &name, bool goodCrc)
{
    const QByteArray utf8 = name.toUtf8();
    const quint32 crc = ZipBuilder::crc32(raw) ^ (goodCrc ? 0 : 1);
    QByteArray f("\x75\x70", 2);
    const quint32 len = quint32(5 + utf8.size());
    f.append(char(len & 0xFF)).append(char(len >> 8)).append('\x01');
    for (int i = 0; i < 4; ++i)
        f.append(char((crc >> (8 * i)) & 0xFF));
    return f + utf8;
}

TEST_P(BothReaders, EntryNamesDecodeAlike)
{
    const QByteArray dosName("\x81"
                             "BER.TXT");
    // Without other hints, names decode as code page 437, control-range bytes included, while 0x7F
    // stays U+007F. General-purpose bit 11 (0x0800) marks a name as UTF-8. A Unicode Path field
    // wins only when its CRC matches the raw name; otherwise the CP437 name stands.
    const std::vector<NameCase> cases = {
        {"CP437 umlaut", dosName, 0, {}, u"\u00FCBER.TXT"_s},
        {"CP437 graphics", QByteArray("\x01\x02\x03.\xE6", 5), 0, {}, u"\u263A\u263B\u2665.\u00B5"_s},
        {"CP437 delete kept", QByteArray("A\x7F"), 0, {}, u"A\u007F"_s},
        {"UTF-8 flag", u"\u00FCber.txt"_s.toUtf8(), 0x0800, {}, u"\u00FCber.txt"_s},
        {"Unicode path with matching CRC", dosName, 0, unicodePath(dosName, u"\u00DCber.txt"_s, true),
         u"\u00DCber.txt"_s},
        {"Unicode path with stale CRC", dosName, 0, unicodePath(dosName, u"\u00DCber.txt"_s, false),
         u"\u00FCBER.TXT"_s},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuilder::Entry e;
        e.rawName = c.raw;
        e.flags = c.flags;
        e.extra = c.extra;
        e.data = "content";
        // One entry per archive, so keys holds just the decoded name of this case.
        ASSERT_TRUE(read(ZipBuilder().add(e)));
        EXPECT_EQ(keys(listing), QStringList{c.expected});
    }
}

TEST_P(BothReaders, DataDescriptorEntriesListLikeOthers)
{
    ZipBuilder::Entry e;
    e.rawName = "STREAM.BIN";
    e.data = QByteArray(1000, 's');
    e.deflate = true;
    // Bit 3 of the general-purpose flags puts CRC and sizes in a descriptor after the data. The
    // listing must still show the real CRC and 1000 bytes, and AFTER.TXT checks that the record
    // after it is still listed.
    e.flags = 0x0008;
    ASSERT_TRUE(read(ZipBuilder().add(e).add(u"AFTER.TXT"_s, "after")));
    EXPECT_EQ(listing.entries.at(u"STREAM.BIN"_s).crc, ZipBuilder::crc32(e.data));
    EXPECT_EQ(listing.entries.at(u"STREAM.BIN"_s).size, 1000u);
    EXPECT_EQ(listing.fileCount, 2);
}

TEST(ZipReaders, AgreeOnAnOrdinaryCollectionZip)
{
    QTemporaryDir dir;
    ZipBuilder::Entry deflated;
    deflated.rawName = "GAME/DATA/LEVELS.DAT";
    deflated.data = QByteArray(5000, 'L');
    deflated.deflate = true;
    deflated.dosDate = (41 << 9) | (7 << 5) | 1; // 2021-07-01, summer time
    deflated.dosTime = (13 << 11) | (45 << 5) | 15;
    ZipBuilder zip;
    // The third argument of add is a packed DOS date-time. The archive mixes a folder, a stored
    // file, an empty file, the last DOS second and a deflated file whose date and time are set
    // separately.
    zip.addFolder(u"GAME"_s, 0x1C210000u)
        .add(u"GAME/GAME.EXE"_s, "MZ program", 0x1E6A5C6Fu)
        .add(u"GAME/EMPTY.CFG"_s, QByteArray())
        .add(u"GAME/LATEST.TXT"_s, "y", (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u)
        .add(deflated);
    const QString path = write(dir, zip);
    // The two readers must agree on counts, common folder, keys and every record field, both with
    // and without stripping.
    for (const bool strip : {false, true}) {
        SCOPED_TRACE(strip ? "stripped" : "kept");
        ZipListing viaParser, viaLibzip;
        ASSERT_TRUE(LoadZipListing(viaParser, path, strip, true, nullptr));
        ASSERT_TRUE(LoadScoringListing(viaLibzip, path, strip, true, nullptr));
        EXPECT_EQ(viaParser.fileCount, viaLibzip.fileCount);
        EXPECT_EQ(viaParser.totalSize, viaLibzip.totalSize);
        EXPECT_EQ(viaParser.entryCount, viaLibzip.entryCount);
        EXPECT_EQ(viaParser.commonFolder, viaLibzip.commonFolder);
        ASSERT_EQ(keys(viaParser), keys(viaLibzip));
        for (const auto &[name, rec] : viaParser.entries) {
            SCOPED_TRACE(name.toStdString());
            const FileRecord &other = viaLibzip.entries.at(name);
            EXPECT_EQ(rec.size, other.size);
            EXPECT_EQ(rec.crc, other.crc);
            EXPECT_EQ(rec.dosDateTime, other.dosDateTime);
            EXPECT_EQ(rec.flags, other.flags);
        }
    }
}

TEST(ZipReaders, DosDateZeroIsFlaggedOnlyForScoring)
{
    QTemporaryDir dir;
    // All-zero DOS date-time: month 0 and day 0 are not a real date.
    const QString path = write(dir, ZipBuilder().add(u"OLD.TXT"_s, "old", 0x00000000u));
    ZipListing listing;
    ASSERT_TRUE(LoadZipListing(listing, path, false, false, nullptr));
    EXPECT_EQ(listing.entries.at(u"OLD.TXT"_s).dosDateTime, 0u);
    EXPECT_EQ(listing.entries.at(u"OLD.TXT"_s).flags, 0u);
    // The parser keeps 0 unflagged. The scoring reader, reading into the same listing, stores year
    // offset 0, month 1, day 1, time 0 and sets kBadTimestampFlag.
    ASSERT_TRUE(LoadScoringListing(listing, path, false, false, nullptr));
    EXPECT_EQ(listing.entries.at(u"OLD.TXT"_s).dosDateTime, 0x00210000u);
    EXPECT_EQ(listing.entries.at(u"OLD.TXT"_s).flags, kBadTimestampFlag);
}

// The scoring listing's dates are those a libzip listing gave, odd values
// included: a skipped hour, fields out of range, the last DOS day.
TEST(ZipReaders, ScoringDatesMatchTheLibzipRoundTrip)
{
    const std::vector<std::pair<const char *, quint32>> cases = {
        {"spring gap", (15u << 25) | (3u << 21) | (26u << 16) | (2u << 11) | (30u << 5)},
        {"autumn fold", (15u << 25) | (10u << 21) | (29u << 16) | (2u << 11) | (30u << 5)},
        {"month 13", (14u << 25) | (13u << 21) | (8u << 16) | (1u << 11)},
        {"day 0", (14u << 25) | (5u << 21) | (0u << 16)},
        {"hour 24", (14u << 25) | (5u << 21) | (31u << 16) | (24u << 11)},
        {"30 February", (14u << 25) | (2u << 21) | (30u << 16)},
        {"plain summer day", (41u << 25) | (7u << 21) | (1u << 16) | (13u << 11) | (45u << 5) | 15u},
        {"last DOS second", (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
    };
    QTemporaryDir dir;
    ZipBuilder zip;
    // Entries are added in case order, so the entry at index i is case i when libzipDosTime stats
    // it.
    for (const auto &[label, dos] : cases)
        zip.add(QString::fromLatin1(label), "x", dos);
    const QString path = write(dir, zip);
    ZipListing listing;
    ASSERT_TRUE(LoadScoringListing(listing, path, false, false, nullptr));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        const FileRecord &rec = listing.entries.at(QString::fromLatin1(cases[i].first));
        const std::optional<quint32> expected = libzipDosTime(path, i);
        // Where libzip's time cannot come back as a DOS value, the scoring record holds the same
        // fallback value with kBadTimestampFlag set. Otherwise the flag is clear and the value
        // matches the round trip.
        EXPECT_EQ(rec.dosDateTime, expected.value_or(0x00210000u));
        EXPECT_EQ(rec.flags & kBadTimestampFlag, expected ? 0u : kBadTimestampFlag);
    }
}

TEST(ZipReaders, ParserReadsAZipBehindAStub)
{
    QTemporaryDir dir;
    // 100 bytes come before the first local header; only the parser is checked against it.
    const QString path =
        write(dir, ZipBuilder().setStub(QByteArray(100, '\xCC')).add(u"A.EXE"_s, "exe").add(u"B.TXT"_s, "txt"));
    ZipListing listing;
    ASSERT_TRUE(LoadZipListing(listing, path, false, false, nullptr));
    EXPECT_EQ(keys(listing), (QStringList{u"A.EXE"_s, u"B.TXT"_s}));
    EXPECT_EQ(listing.entries.at(u"B.TXT"_s).crc, ZipBuilder::crc32("txt"));
}

class Extract : public ::testing::Test
{
protected:
    // Builds in/T.ZIP with a folder, a deflated file, a CP437-named file, a name with parent steps
    // and a file re-marked below as method 6. It also makes out/, which stays empty until a test
    // extracts into it.
    void SetUp() override
    {
        ZipBuilder::Entry deflated;
        deflated.rawName = "GAME/DOC/B.TXT";
        deflated.data = QByteArray("line\r\n").repeated(500);
        deflated.deflate = true;
        ZipBuilder::Entry dos;
        dos.rawName = "\x81"
                      "BER.TXT";
        dos.data = "dos";
        ZipBuilder::Entry escaping;
        escaping.rawName = "../../ESCAPE.TXT";
        escaping.data = "nowhere else";
        ZipBuilder::Entry imploded;
        imploded.rawName = "OLD.EXE";
        imploded.data = "imploded bytes";
        zipPath = write(dir, ZipBuilder().addFolder(u"GAME"_s).add(deflated).add(dos).add(escaping).add(imploded),
                        u"in/T.ZIP"_s);
        // Plain bytes marked as method 6 (implode): they do not decode as one.
        QByteArray bytes = testutil::readFile(zipPath);
        // A local header has 30 fixed bytes before its name and keeps the method at offset 8.
        // indexOf finds the local copy of the name, which comes before the central directory.
        const qsizetype local = bytes.indexOf("OLD.EXE") - 30;
        bytes[local + 8] = 6;
        // A central record has 46 fixed bytes before its name and keeps the method at offset 10.
        // lastIndexOf finds this central copy. Only the low byte of each method field is written.
        const qsizetype central = bytes.lastIndexOf("OLD.EXE") - 46;
        bytes[central + 10] = 6;
        testutil::writeFile(zipPath, bytes);
        ASSERT_TRUE(QDir().mkpath(dir.filePath(u"out"_s)));
        out = dir.filePath(u"out/file.bin"_s);
    }

    // Everything in out, folders included, so any extra path written by extraction shows up.
    QStringList outFiles() const
    {
        return QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString zipPath;
    QString out;
};

TEST_F(Extract, BackslashNameFindsTheStoredEntryAndInflatesIt)
{
    ASSERT_TRUE(extractZipEntryToFile(zipPath, u"GAME\\DOC\\B.TXT"_s, out));
    EXPECT_EQ(testutil::readFile(out), QByteArray("line\r\n").repeated(500));
    EXPECT_TRUE(QFileInfo(out).isWritable());
}

TEST_F(Extract, NameDecodedFromCp437IsFound)
{
    ASSERT_TRUE(extractZipEntryToFile(zipPath, u"\u00FCBER.TXT"_s, out));
    EXPECT_EQ(testutil::readFile(out), QByteArray("dos"));
}

TEST_F(Extract, FoldersAndUnknownNamesWriteNothing)
{
    // Folders are refused with either separator, names match case-sensitively, and a missing
    // archive fails; none of these leaves anything in out.
    EXPECT_FALSE(extractZipEntryToFile(zipPath, u"GAME\\"_s, out));
    EXPECT_FALSE(extractZipEntryToFile(zipPath, u"GAME/"_s, out));
    EXPECT_FALSE(extractZipEntryToFile(zipPath, u"game\\doc\\b.txt"_s, out));
    EXPECT_FALSE(extractZipEntryToFile(dir.filePath(u"missing.zip"_s), u"GAME\\DOC\\B.TXT"_s, out));
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(Extract, DataThatDoNotDecodeWriteNothing)
{
    // The method-6 entry does not decode, and no partial file is left at out.
    EXPECT_FALSE(extractZipEntryToFile(zipPath, u"OLD.EXE"_s, out));
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(Extract, NameWithParentStepsWritesOnlyTheOutputFile)
{
    // The entry name is only a lookup key. Its parent steps never reach the file system, so only
    // file.bin appears and nothing lands in dir or above it.
    ASSERT_TRUE(extractZipEntryToFile(zipPath, u"..\\..\\ESCAPE.TXT"_s, out));
    EXPECT_EQ(outFiles(), QStringList{u"file.bin"_s});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"ESCAPE.TXT"_s)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"../ESCAPE.TXT"_s)));
}

struct SplitCase
{
    const char *name;
    const char *base;
    const char *ext;
};

TEST(SplitNameExt, SplitsAtTheLastDot)
{
    // The split is at the last dot of the whole string. A leading dot alone gives no extension,
    // and a trailing dot gives an empty extension and is dropped from base. A dot in a folder
    // part, as in GAME.V1\README, still counts when no later dot exists.
    const std::vector<SplitCase> cases = {
        {"A.EXE", "A", "EXE"},
        {"README", "README", ""},
        {".profile", ".profile", ""},
        {"GAME.TAR.GZ", "GAME.TAR", "GZ"},
        {"NAME.", "NAME", ""},
        {"DOC\\FILE.TXT", "DOC\\FILE", "TXT"},
        {"GAME.V1\\README", "GAME", "V1\\README"},
        {"", "", ""},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.name);
        const NameExt parts = SplitNameExt(QString::fromUtf8(c.name));
        EXPECT_EQ(parts.base, QString::fromUtf8(c.base));
        EXPECT_EQ(parts.ext, QString::fromUtf8(c.ext));
    }
}

} // namespace
