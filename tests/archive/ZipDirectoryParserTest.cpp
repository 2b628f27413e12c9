/*
 * Tests the ZIP central-directory parser on archives built by ZipBuilder, many of them then
 * damaged at fixed byte offsets in the end record, a central or local header, or a hand-made ZIP64
 * tail. Small helpers write little-endian values in place or append them, find the end record by
 * its signature, and read the directory offset stored 16 bytes into it. Each parameterized case
 * pairs a damaged archive with the one error the parser must report, and requires that no records
 * be left behind. The remaining tests check the fields read, offsets shifted by a stub, the
 * comment search window, ZIP64 values, data descriptors and the CP437 table.
 */
#include "archive/ZipDirectoryParser.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Error = ZipDirectoryParser::Error;

// Overwrites two bytes, low byte first; the array does not grow, so at + 1 must already lie inside
// it.
void put16(QByteArray &b, qsizetype at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    // The low half goes first, which keeps the whole 32-bit value little-endian.
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

void append16(QByteArray &b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }

void append32(QByteArray &b, quint32 v)
{
    append16(b, v & 0xFFFF);
    append16(b, v >> 16);
}

void append64(QByteArray &b, quint64 v)
{
    append32(b, quint32(v));
    append32(b, quint32(v >> 32));
}

// Each byte is cast to uchar before widening, so bytes of 0x80 and above do not sign-extend into
// the higher bits.
quint32 get32(const QByteArray &b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
           | quint32(uchar(b[at + 3])) << 24;
}

// lastIndexOf takes the signature hit nearest the end, matching the parser's search when a comment
// also contains the signature.
qsizetype endRecordAt(const QByteArray &zip) { return zip.lastIndexOf(QByteArray("PK\x05\x06", 4)); }

// Offset 16 of the end record holds the directory's start offset.
qsizetype centralAt(const QByteArray &zip) { return qsizetype(get32(zip, endRecordAt(zip) + 16)); }

QByteArray twoFiles() { return ZipBuilder().add(u"A.EXE"_s, "hello").add(u"B.TXT"_s, "world!").build(); }

// Replaces the plain end record by ZIP64 record + locator + an end record that
// defers to them. mutate may damage the ZIP64 record (offset 0) or locator (56).
QByteArray asZip64(const QByteArray &zip, const std::function<void(QByteArray &)> &mutate = {})
{
    // Entry total at offset 10, directory size at 12 and directory offset at 16 are carried over
    // into the ZIP64 record.
    const qsizetype end = endRecordAt(zip);
    const quint32 entries = quint32(uchar(zip[end + 10])) | quint32(uchar(zip[end + 11])) << 8;
    const quint32 dirSize = get32(zip, end + 12);
    const quint32 dirOffset = get32(zip, end + 16);
    // Drops the old end record and its comment; the ZIP64 record starts where the old end record
    // stood.
    QByteArray out = zip.left(end);
    // The locator points back at this offset, so the record must start exactly here.
    const quint64 recordAt = quint64(out.size());
    QByteArray tail;
    append32(tail, 0x06064b50);
    // Size of the rest of the record: 56 bytes in all, less the 4-byte signature and this 8-byte
    // field.
    append64(tail, 44);
    // The made-by and needed versions are both 45; a case sets the needed one (tail byte 14) to
    // 46.
    append16(tail, 45);
    append16(tail, 45);
    // Disk numbers zero; entries on this disk (tail byte 24) and total entries (byte 32) must
    // match.
    append32(tail, 0);
    append32(tail, 0);
    append64(tail, entries);
    append64(tail, entries);
    // Directory size occupies tail bytes 40 to 47, so setting byte 47 makes it far larger than any
    // file.
    append64(tail, dirSize);
    append64(tail, dirOffset);
    // The locator starts at tail offset 56: disk at 60, record offset at 64 to 71, disk total at
    // 72.
    append32(tail, 0x07064b50);
    append32(tail, 0);
    append64(tail, recordAt);
    append32(tail, 1);
    // Runs before the tail is appended, so the offsets mutate uses are relative to the start of
    // the ZIP64 record.
    if (mutate)
        mutate(tail);
    out += tail;
    // Plain end record with every count, size and offset saturated, which tells the reader to take
    // the values from ZIP64.
    append32(out, 0x06054b50);
    append16(out, 0);
    append16(out, 0);
    append16(out, 0xFFFF);
    append16(out, 0xFFFF);
    append32(out, 0xFFFFFFFF);
    append32(out, 0xFFFFFFFF);
    append16(out, 0);
    return out;
}

// make builds the archive only when the case runs; expected is the single error the parser must
// report.
struct MalformedCase
{
    const char *label;
    std::function<QByteArray()> make;
    Error expected;
};

// Lets gtest print the label instead of dumping the case's bytes.
void PrintTo(const MalformedCase &c, std::ostream *os) { *os << c.label; }

class RejectedArchives : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(RejectedArchives, AreRejectedWithTheirReason)
{
    ZipDirectoryParser parser;
    EXPECT_FALSE(parser.parse(GetParam().make()));
    EXPECT_EQ(parser.error(), GetParam().expected);
    // A failed parse must leave no partial record list behind.
    EXPECT_TRUE(parser.records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, RejectedArchives,
    ::testing::Values(
        MalformedCase{"empty file", [] { return QByteArray(); }, Error::NoEndRecord},
        MalformedCase{"four bytes of signature", [] { return QByteArray("PK\x05\x06", 4); }, Error::NoEndRecord},
        MalformedCase{"end record cut short", [] { return twoFiles().chopped(5); }, Error::BadEndRecord},
        MalformedCase{"cut inside the directory", [] { return twoFiles().left(centralAt(twoFiles()) + 20); },
                      Error::NoEndRecord},
        MalformedCase{"comment pushes end record out of the window",
                      [] { return ZipBuilder().add(u"A"_s, "x").setComment(QByteArray(65514, 'c')).build(); },
                      Error::NoEndRecord},
        MalformedCase{"comment longer than the file",
                      [] {
                          QByteArray z = twoFiles();
                          // Comment length 10 at offset 20, while no comment bytes follow the
                          // record.
                          put16(z, endRecordAt(z) + 20, 10);
                          return z;
                      },
                      Error::BadEndRecord},
        MalformedCase{"end record on another disk",
                      [] {
                          QByteArray z = twoFiles();
                          // Offset 4 is this disk's number; only disk 0 is accepted.
                          put16(z, endRecordAt(z) + 4, 1);
                          return z;
                      },
                      Error::BadEndRecord},
        MalformedCase{"directory on another disk",
                      [] {
                          QByteArray z = twoFiles();
                          // Offset 6 is the disk on which the directory starts.
                          put16(z, endRecordAt(z) + 6, 1);
                          return z;
                      },
                      Error::BadEndRecord},
        MalformedCase{"entry counts disagree",
                      [] {
                          QByteArray z = twoFiles();
                          // Offset 8 counts entries on this disk, which must equal the total at
                          // offset 10.
                          put16(z, endRecordAt(z) + 8, 1);
                          return z;
                      },
                      Error::BadEndRecord},
        MalformedCase{"directory runs past the end record",
                      [] {
                          QByteArray z = twoFiles();
                          // Offset 12 is the directory size; this value would run the directory
                          // past the end record.
                          put32(z, endRecordAt(z) + 12, 0x7FFFFFFF);
                          return z;
                      },
                      Error::BadEndRecord},
        MalformedCase{"more entries than the directory can hold",
                      [] {
                          QByteArray z = twoFiles();
                          // Both counts agree, so the end record passes; the failure shows up when
                          // the third central header is missing.
                          put16(z, endRecordAt(z) + 8, 0xFFFE);
                          put16(z, endRecordAt(z) + 10, 0xFFFE);
                          return z;
                      },
                      Error::BadCentralHeader},
        MalformedCase{"wrong central signature",
                      [] {
                          QByteArray z = twoFiles();
                          // Changes the fourth signature byte of the first central header.
                          z[centralAt(z) + 3] = 9;
                          return z;
                      },
                      Error::BadCentralHeader},
        MalformedCase{"central name runs past the directory",
                      [] {
                          QByteArray z = twoFiles();
                          // Offset 28 of a central header is the name length.
                          put16(z, centralAt(z) + 28, 500);
                          return z;
                      },
                      Error::BadCentralHeader},
        MalformedCase{"wrong local signature",
                      [] {
                          QByteArray z = twoFiles();
                          // The first local header starts the file, so byte 3 is its signature's
                          // last byte.
                          z[3] = 9;
                          return z;
                      },
                      Error::BadLocalHeader},
        MalformedCase{"local header missing at its offset",
                      [] {
                          QByteArray z = twoFiles();
                          // Offset 42 of a central header is the local header offset; offset 7
                          // points inside the first local header.
                          put32(z, centralAt(z) + 42, 7);
                          return z;
                      },
                      Error::BadLocalHeader},
        MalformedCase{"local header offset beyond the file",
                      [] {
                          QByteArray z = twoFiles();
                          put32(z, centralAt(z) + 42, 0xFFFFFFF0);
                          return z;
                      },
                      Error::BadLocalHeader},
        MalformedCase{"local name runs past the file",
                      [] {
                          QByteArray z = ZipBuilder().add(u"A"_s, "x").build();
                          // Offset 26 of the local header is the name length; 0xFFFF runs past the
                          // end of this small file.
                          put16(z, 26, 0xFFFF);
                          return z;
                      },
                      Error::BadLocalHeader},
        MalformedCase{"ZIP64 announced without a locator",
                      [] {
                          QByteArray z = twoFiles();
                          // Saturated counts announce ZIP64, but no locator sits before the end
                          // record.
                          put16(z, endRecordAt(z) + 8, 0xFFFF);
                          put16(z, endRecordAt(z) + 10, 0xFFFF);
                          return z;
                      },
                      Error::BadZip64},
        MalformedCase{"ZIP64 record of the wrong size",
                      [] { return asZip64(twoFiles(), [](QByteArray &t) { t[4] = 45; }); }, Error::BadZip64},
        MalformedCase{"ZIP64 record needing another version",
                      [] { return asZip64(twoFiles(), [](QByteArray &t) { t[14] = 46; }); }, Error::BadZip64},
        MalformedCase{"ZIP64 record with unequal counts",
                      [] { return asZip64(twoFiles(), [](QByteArray &t) { t[24] = 1; }); }, Error::BadZip64},
        MalformedCase{"ZIP64 locator pointing outside the file, no record before it",
                      [] {
                          return asZip64(twoFiles(), [](QByteArray &t) {
                              t[56 + 14] = 1;
                              t[0] = 0;
                          });
                      },
                      Error::BadZip64},
        MalformedCase{"ZIP64 locator naming three disks",
                      [] { return asZip64(twoFiles(), [](QByteArray &t) { t[56 + 16] = 3; }); }, Error::BadZip64},
        MalformedCase{"ZIP64 directory larger than the file",
                      [] { return asZip64(twoFiles(), [](QByteArray &t) { t[47] = 1; }); }, Error::BadEndRecord}),
    [](const ::testing::TestParamInfo<MalformedCase> &info) {
        // gtest test names must be alphanumeric or underscores, so every other character of the
        // label becomes an underscore.
        std::string name = info.param.label;
        for (char &c : name)
            if (!isalnum(uchar(c)))
                c = '_';
        return name;
    });

TEST(ZipDirectoryParser, ReadsEveryCentralField)
{
    ZipBuilder::Entry deflated;
    deflated.rawName = "DOC/README.TXT";
    deflated.data = QByteArray(300, 'r');
    deflated.deflate = true;
    deflated.dosDate = 0x1234;
    deflated.dosTime = 0x5678;
    const QByteArray zip = ZipBuilder().add(u"A.EXE"_s, "hello").add(deflated).build();

    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(zip));
    EXPECT_EQ(parser.entryCount(), 2u);
    EXPECT_EQ(parser.startOffset(), 0u);
    EXPECT_FALSE(parser.usedZip64());
    ASSERT_EQ(parser.records().size(), 2u);
    const CentralRecord &a = parser.records()[0];
    EXPECT_EQ(a.name, u"A.EXE"_s);
    EXPECT_EQ(a.crc, ZipBuilder::crc32("hello"));
    EXPECT_EQ(a.uncompressedSize, 5u);
    EXPECT_EQ(a.localHeaderOffset, 0u);
    // A 30-byte fixed local header plus the 5-byte name, with no local extra field.
    EXPECT_EQ(a.dataOffset, 30u + 5u);
    EXPECT_EQ(zip.mid(qsizetype(a.dataOffset), 5), QByteArray("hello"));
    const CentralRecord &b = parser.records()[1];
    EXPECT_EQ(b.method, 8);
    EXPECT_EQ(b.uncompressedSize, 300u);
    EXPECT_LT(b.compressedSize, 300u);
    // Date fills the high 16 bits and time the low: 0x1234 << 16 | 0x5678.
    EXPECT_EQ(b.dosDateTime, 0x12345678u);
    EXPECT_EQ(b.rawName, QByteArray("DOC/README.TXT"));
    // 0x20 is the DOS archive attribute bit.
    EXPECT_EQ(b.externalAttributes, 0x20u);
}

TEST(ZipDirectoryParser, StubBeforeTheArchiveShiftsEveryOffset)
{
    const QByteArray zip =
        ZipBuilder().setStub(QByteArray(100, 'M')).add(u"A.EXE"_s, "hello").add(u"B.TXT"_s, "world").build();
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(zip));
    // The 100-byte stub ahead of the first local header is reported as the start offset and added
    // to every stored offset.
    EXPECT_EQ(parser.startOffset(), 100u);
    ASSERT_EQ(parser.records().size(), 2u);
    EXPECT_EQ(parser.records()[0].localHeaderOffset, 100u);
    EXPECT_EQ(zip.mid(qsizetype(parser.records()[1].dataOffset), 5), QByteArray("world"));
}

TEST(ZipDirectoryParser, EndRecordAtTheWindowEdgeIsFound)
{
    // 65,513 comment bytes put the record's signature exactly 65,535 bytes from the end.
    const QByteArray zip = ZipBuilder().add(u"A"_s, "x").setComment(QByteArray(65513, 'c')).build();
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(zip));
    // The whole comment is returned, including bytes right up to the end of the window.
    EXPECT_EQ(parser.archiveComment().size(), 65513);
}

TEST(ZipDirectoryParser, SignatureInsideACommentRunningToTheEndIsPassedOver)
{
    // The real end record's comment runs to the end of the file, so the parser must skip the
    // signature embedded in it.
    const QByteArray zip = ZipBuilder().add(u"A"_s, "x").setComment(QByteArray("abcPK\x05\x06xyz", 10)).build();
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(zip));
    EXPECT_EQ(parser.records().size(), 1u);
    // With bytes after the comment no record reaches the end: the hit nearest
    // the end wins, even when it is comment text.
    EXPECT_FALSE(parser.parse(zip + "trailing"));
    EXPECT_EQ(parser.error(), Error::BadEndRecord);
}

TEST(ZipDirectoryParser, Zip64RecordReplacesThePlainValues)
{
    ZipDirectoryParser parser;
    // The plain record holds only saturated values, so a successful parse proves the counts and
    // offsets came from ZIP64.
    ASSERT_TRUE(parser.parse(asZip64(twoFiles())));
    EXPECT_TRUE(parser.usedZip64());
    EXPECT_EQ(parser.entryCount(), 2u);
    ASSERT_EQ(parser.records().size(), 2u);
    EXPECT_EQ(parser.records()[1].name, u"B.TXT"_s);
}

TEST(ZipDirectoryParser, Zip64ExtraSuppliesOnlyTheSaturatedFields)
{
    ZipBuilder::Entry e;
    e.rawName = "BIG.DAT";
    e.data = "0123456789";
    e.overrideSize = true;
    // Only the uncompressed size is saturated, so the ZIP64 extra holds a single 8-byte value.
    e.size = 0xFFFFFFFF;
    // An extended-time field first: passed over.
    e.extra = QByteArray("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
    // Header id 1 with 8 data bytes; the value is 2^32 + 10.
    e.extra += QByteArray("\x01\x00\x08\x00", 4);
    append64(e.extra, 0x100000000ULL + 10);
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(ZipBuilder().add(e).build()));
    const CentralRecord &r = parser.records().front();
    EXPECT_TRUE(r.hasZip64Extra);
    EXPECT_EQ(r.uncompressedSize, 0x100000000ULL + 10);
    // The compressed size was not saturated, so it stays at the 10 bytes from the plain header.
    EXPECT_EQ(r.compressedSize, 10u);
    EXPECT_EQ(r.localHeaderOffset, 0u);
}

TEST(ZipDirectoryParser, ReadsTheDataDescriptorBehindTheData)
{
    ZipBuilder::Entry e;
    e.rawName = "STREAMED.TXT";
    e.data = "streamed content";
    e.deflate = true;
    // Flag bit 3 places CRC and sizes in a descriptor after the data.
    e.flags = 0x0008;
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(ZipBuilder().add(e).add(u"NEXT"_s, "n").build()));
    const CentralRecord &r = parser.records().front();
    EXPECT_TRUE(r.hasDataDescriptor);
    // The descriptor here begins with its optional signature.
    EXPECT_TRUE(r.descriptorSigned);
    EXPECT_EQ(r.descriptorCrc, ZipBuilder::crc32(e.data));
    EXPECT_EQ(r.descriptorCompressedSize, r.compressedSize);
    EXPECT_EQ(r.descriptorUncompressedSize, 16u);
    // The second entry has no flag bit, so no descriptor is read for it.
    EXPECT_FALSE(parser.records()[1].hasDataDescriptor);
}

TEST(ZipDirectoryParser, Cp437TableKeepsDosGraphicsAndDelete)
{
    // Every byte value in order, so index i in the result corresponds to byte i.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString s = ZipDirectoryParser::decodeCp437(all);
    ASSERT_EQ(s.size(), 256);
    EXPECT_EQ(s[0].unicode(), 0x0000);
    // Control bytes 0x01 to 0x1F map to DOS graphic symbols rather than to controls.
    EXPECT_EQ(s[1].unicode(), 0x263A);
    EXPECT_EQ(s[2].unicode(), 0x263B);
    EXPECT_EQ(s[3].unicode(), 0x2665);
    EXPECT_EQ(s[0x1F].unicode(), 0x25BC);
    EXPECT_EQ(s[0x41].unicode(), 0x41);
    // 0x7F keeps the delete code point instead of a graphic.
    EXPECT_EQ(s[0x7F].unicode(), 0x007F);
    EXPECT_EQ(s[0x81].unicode(), 0x00FC);
    EXPECT_EQ(s[0xE1].unicode(), 0x00DF);
    EXPECT_EQ(s[0xE6].unicode(), 0x00B5);
    EXPECT_EQ(s[0xFF].unicode(), 0x00A0);
}

} // namespace
