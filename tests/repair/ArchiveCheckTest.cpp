/*
 * Tests three checks of a ZIP against what it should hold. compareArchive matches a file on disk
 * against a list of expected names, CRCs and sizes. checkEntryData reads every entry's data
 * through the record the directory parser found for it. compareCarriedEntries tells whether a
 * rewritten archive kept each carried entry, its metadata, the archive comment and the bytes
 * before the archive. Archives come from ZipBuilder, are parsed with ZipDirectoryParser and are
 * read through a QBuffer over the built bytes. Each suite is parameterized, and every case's label
 * becomes its test name, so labels must be unique and usable as test names.
 */
#include "repair/ArchiveCheck.h"
#include "archive/ZipDirectoryParser.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// One list of expectations for the fixed three-entry archive that the test builds, and the name
// compareArchive must report as its mismatch.
struct CheckCase
{
    const char *label;
    // Names use backslashes, and duplicates count: B.TXT must appear twice for a case to agree
    // with the archive.
    std::vector<ExpectedEntry> expected;
    QString mismatchName; // empty: they agree
};

// The two entries' contents, five and six bytes long; their CRCs and sizes feed the expected
// entries a and b below.
const QByteArray kA = "alpha";
const QByteArray kB = "bravo!";

class CompareArchive : public ::testing::TestWithParam<CheckCase>
{
};

// The archive holds DOC\A.TXT and B.TXT twice.
TEST_P(CompareArchive, PairsEveryEntryBothWays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.zip"));
    // The builder writes forward slashes while the expected names use backslashes, so the "equal"
    // case passes only if compareArchive compares names with their separators turned round. B.TXT
    // is added twice with the same bytes, so a repeated entry must be expected twice.
    ASSERT_TRUE(ZipBuilder()
                    .add(QStringLiteral("DOC/A.TXT"), kA)
                    .add(QStringLiteral("B.TXT"), kB)
                    .add(QStringLiteral("B.TXT"), kB)
                    .write(path));
    const auto mismatch = compareArchive(path, GetParam().expected);
    if (GetParam().mismatchName.isEmpty()) {
        // The text after << is built only when the expectation fails, that is, when mismatch holds
        // a value, so an empty result is never dereferenced.
        EXPECT_FALSE(mismatch) << mismatch->name.toStdString();
    } else {
        ASSERT_TRUE(mismatch);
        EXPECT_EQ(mismatch->name, GetParam().mismatchName);
        // In a well-formed archive a mismatch is a disagreement of content, never a failure to
        // read.
        EXPECT_FALSE(mismatch->unreadable);
    }
}

// Defined before the INSTANTIATE below, which copies them into its cases; a's name is the
// backslash form of the DOC/A.TXT the builder writes.
const ExpectedEntry a{QStringLiteral("DOC\\A.TXT"), ZipBuilder::crc32(kA), quint64(kA.size())};
const ExpectedEntry b{QStringLiteral("B.TXT"), ZipBuilder::crc32(kB), quint64(kB.size())};

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareArchive,
    ::testing::Values(
        CheckCase{"equal", {a, b, b}, {}}, CheckCase{"an_entry_nobody_expected", {a, b}, QStringLiteral("B.TXT")},
        CheckCase{"an_expected_entry_missing", {a, b, b, {QStringLiteral("C.TXT"), 1, 1}}, QStringLiteral("C.TXT")},
        CheckCase{"another_crc", {{a.name, a.crc ^ 1, a.size}, b, b}, QStringLiteral("DOC\\A.TXT")},
        CheckCase{"another_size", {{a.name, a.crc, a.size + 1}, b, b}, QStringLiteral("DOC\\A.TXT")},
        CheckCase{"names_are_exact",
                  {{QStringLiteral("doc\\a.txt"), a.crc, a.size}, b, b},
                  QStringLiteral("doc\\a.txt")}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(CompareArchiveUnreadable, AFileThatIsNoZipAgreesWithNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.zip"));
    // Nine plain bytes that are not a ZIP.
    testutil::writeFile(path, "not a zip");
    // An unreadable file agrees with no expectation; the mismatch is flagged unreadable and named
    // after the first expected entry, here a.
    const auto mismatch = compareArchive(path, {a});
    ASSERT_TRUE(mismatch);
    EXPECT_TRUE(mismatch->unreadable);
    EXPECT_EQ(mismatch->name, a.name);
}

} // namespace

namespace {

// Builds a ZipBuilder entry from a raw byte name; it is stored unless deflate is set. Cases then
// override single fields to forge a faulty header.
ZipBuilder::Entry entry(const QByteArray &name, const QByteArray &data, bool deflate = false)
{
    ZipBuilder::Entry e;
    e.rawName = name;
    e.data = data;
    e.deflate = deflate;
    return e;
}

// The first record's local header moved onto the second's: their data overlap.
QByteArray withSharedData(QByteArray bytes)
{
    ZipDirectoryParser parser;
    // An empty array makes the caller's parse fail, so a layout this cannot forge stops the test
    // at its ASSERT.
    if (!parser.parse(bytes) || parser.records().size() < 2)
        return {};
    // In a central directory header, the four bytes from offset 42 hold the offset of the entry's
    // local header, as the ZIP format lays it out. Zeroing them points the second record at offset
    // 0, the start of the bytes.
    const qsizetype at = qsizetype(parser.records()[1].centralHeaderOffset) + 42;
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = 0;
    return bytes;
}

struct DataCase
{
    const char *label;
    std::function<ZipBuilder::Entry()> second; // after a sound deflated entry
    QString fault;                             // empty: every entry passes
    // When set, the built bytes go through withSharedData before they are parsed.
    bool shareData = false;
};

class CheckEntryData : public ::testing::TestWithParam<DataCase>
{
};

TEST_P(CheckEntryData, ReadsEveryEntryByItsOwnRecord)
{
    // The first entry, 3000 deflated 'a's, is sound in every case, so any fault must name the
    // second entry.
    QByteArray bytes =
        ZipBuilder().add(entry("GAME/A.TXT", QByteArray(3000, 'a'), true)).add(GetParam().second()).build();
    if (GetParam().shareData)
        bytes = withSharedData(bytes);
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(bytes));
    // checkEntryData reads from an open device, so the bytes are wrapped read-only in memory.
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const auto fault = checkEntryData(device, parser.records());
    if (GetParam().fault.isEmpty()) {
        EXPECT_FALSE(fault) << fault->reason.toStdString();
    } else {
        ASSERT_TRUE(fault);
        // Faults name the entry with backslashes, although the builder wrote forward slashes.
        EXPECT_EQ(fault->name + QStringLiteral(": ") + fault->reason, GetParam().fault);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckEntryData,
    ::testing::Values(DataCase{"stored_and_deflated_pass", [] { return entry("GAME/B.TXT", "bravo"); }, {}},
                      DataCase{"an_empty_folder_passes", [] { return entry("GAME/DOC/", {}); }, {}},
                      DataCase{"a_crc_that_does_not_match",
                               [] {
                                   // The directory records the CRC of "bravO" while "bravo" is
                                   // packed, so only reading the data finds the difference.
                                   ZipBuilder::Entry e = entry("GAME/B.TXT", "bravo", true);
                                   e.overrideCrc = true;
                                   e.crc = ZipBuilder::crc32("bravO");
                                   return e;
                               },
                               QStringLiteral("GAME\\B.TXT: its data do not match the directory")},
                      DataCase{"more_data_than_declared_stops_at_the_declared_size",
                               [] {
                                   // 100000 deflated 'b's are declared as 10 bytes. The check must
                                   // stop after the declared size instead of inflating everything,
                                   // and what it reads then fails to match the directory.
                                   ZipBuilder::Entry e = entry("GAME/B.TXT", QByteArray(100000, 'b'), true);
                                   e.overrideSize = true;
                                   e.size = 10;
                                   return e;
                               },
                               QStringLiteral("GAME\\B.TXT: its data do not match the directory")},
                      DataCase{"stored_with_two_sizes",
                               [] {
                                   // Five stored bytes declared as four leave a stored entry with
                                   // two different sizes.
                                   ZipBuilder::Entry e = entry("GAME/B.TXT", "bravo");
                                   e.overrideSize = true;
                                   e.size = 4;
                                   return e;
                               },
                               QStringLiteral("GAME\\B.TXT: it is stored with two different sizes")},
                      DataCase{"imploded",
                               [] {
                                   ZipBuilder::Entry e = entry("GAME/B.TXT", "imploded bytes");
                                   // Method 6 is neither 0, stored, nor 8, deflated, and the fault
                                   // names the method it found.
                                   e.method = 6;
                                   return e;
                               },
                               QStringLiteral("GAME\\B.TXT: it is packed with method 6, neither stored nor deflated")},
                      DataCase{"encrypted",
                               [] {
                                   ZipBuilder::Entry e = entry("GAME/B.TXT", "bravo");
                                   // In the ZIP format, bit 0 of the general purpose flags marks
                                   // an entry as encrypted.
                                   e.flags = 1;
                                   return e;
                               },
                               QStringLiteral("GAME\\B.TXT: it is encrypted")},
                      DataCase{"data_shared_by_two_entries",
                               [] { return entry("GAME/B.TXT", QByteArray(3000, 'a'), true); },
                               QStringLiteral("GAME\\B.TXT: its data overlap those of another entry"), true}),
    [](const auto &info) { return std::string(info.param.label); });

// What a rewritten archive holds, as a builder writes it.
struct ArchiveLayout
{
    // Bytes written before the first entry; "the_stub_dropped" clears them.
    QByteArray stub = "STUB";
    QByteArray comment = "archive comment";
    std::vector<ZipBuilder::Entry> entries;

    // Writes the stub, the comment and the entries in list order, so swapping two entries swaps
    // them in the archive.
    QByteArray build() const
    {
        ZipBuilder builder;
        builder.setStub(stub).setComment(comment);
        for (const ZipBuilder::Entry &e : entries)
            builder.add(e);
        return builder.build();
    }
};

// Gives an entry a comment and a fixed DOS date and time, so that dropping the comment or altering
// either field shows in the carried comparison.
ZipBuilder::Entry noted(ZipBuilder::Entry e)
{
    e.comment = "entry note";
    e.dosDate = 0x1E67;
    e.dosTime = 0x72C5;
    return e;
}

// GAME/ with A.TXT (stored, with a comment) and B.TXT (deflated).
ArchiveLayout oldArchive()
{
    // GAME/ stands at position 0, A.TXT at 1 and B.TXT at 2.
    ArchiveLayout layout;
    layout.entries = {entry("GAME/", {}), noted(entry("GAME/A.TXT", "alpha")),
                      entry("GAME/B.TXT", QByteArray(500, 'b'), true)};
    return layout;
}

// The same, moved up as a zip-up must leave it.
ArchiveLayout movedUp()
{
    // Same data and same note on A.TXT, with names lacking GAME/ and no folder entry.
    ArchiveLayout layout;
    layout.entries = {noted(entry("A.TXT", "alpha")), entry("B.TXT", QByteArray(500, 'b'), true)};
    return layout;
}

struct CarriedCase
{
    const char *label;
    std::function<void(ArchiveLayout &)> change; // to the moved-up archive
    QString fault;                               // empty: nothing lost or changed
};

class CompareCarriedEntries : public ::testing::TestWithParam<CarriedCase>
{
};

TEST_P(CompareCarriedEntries, FindsAnythingLostOrChanged)
{
    // Both archives are built in memory. The comparison needs each one's parsed directory and a
    // device to read its data.
    QByteArray oldBytes = oldArchive().build();
    ArchiveLayout layout = movedUp();
    GetParam().change(layout);
    QByteArray newBytes = layout.build();
    ZipDirectoryParser oldDirectory;
    ZipDirectoryParser newDirectory;
    ASSERT_TRUE(oldDirectory.parse(oldBytes));
    ASSERT_TRUE(newDirectory.parse(newBytes));
    QBuffer oldDevice(&oldBytes);
    QBuffer newDevice(&newBytes);
    ASSERT_TRUE(oldDevice.open(QIODevice::ReadOnly));
    ASSERT_TRUE(newDevice.open(QIODevice::ReadOnly));
    // 1 and 2 match where GAME/A.TXT and GAME/B.TXT stand in oldArchive's list; both the byte name
    // and the QString name are the moved-up name.
    const std::vector<CarriedEntry> carried{{1, "A.TXT", QStringLiteral("A.TXT")},
                                            {2, "B.TXT", QStringLiteral("B.TXT")}};
    const auto fault = compareCarriedEntries(oldDevice, oldDirectory, newDevice, newDirectory, carried);
    if (GetParam().fault.isEmpty()) {
        EXPECT_FALSE(fault) << fault->reason.toStdString();
    } else {
        ASSERT_TRUE(fault);
        // Faults of the whole archive, such as the entry count, the archive comment or the stub,
        // carry no name, so only their reason is compared.
        EXPECT_EQ(fault->name.isEmpty() ? fault->reason : fault->name + QStringLiteral(": ") + fault->reason,
                  GetParam().fault);
    }
}

// After a swap, the first carried entry finds B.TXT, and the name is reported before any other
// field. Bit 11, 0x0800, is the ZIP format's UTF-8 name flag, so setting it is a change of flags.
// dosTime ^= 2 flips one bit of the time, which is reported as a date change.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareCarriedEntries,
    ::testing::Values(CarriedCase{"equal", [](ArchiveLayout &) {}, {}},
                      CarriedCase{"an_entry_lost", [](ArchiveLayout &s) { s.entries.pop_back(); },
                                  QStringLiteral("the new archive has 1 entries instead of 2")},
                      CarriedCase{"two_entries_swapped",
                                  [](ArchiveLayout &s) { std::swap(s.entries[0], s.entries[1]); },
                                  QStringLiteral("GAME\\A.TXT: it is named B.TXT in the new archive")},
                      CarriedCase{"another_name", [](ArchiveLayout &s) { s.entries[0].rawName = "a.txt"; },
                                  QStringLiteral("GAME\\A.TXT: it is named a.txt in the new archive")},
                      CarriedCase{"the_utf8_flag_set", [](ArchiveLayout &s) { s.entries[0].flags = 0x0800; },
                                  QStringLiteral("GAME\\A.TXT: its flags changed")},
                      CarriedCase{"the_entry_comment_dropped", [](ArchiveLayout &s) { s.entries[0].comment.clear(); },
                                  QStringLiteral("GAME\\A.TXT: its comment changed")},
                      CarriedCase{"another_time", [](ArchiveLayout &s) { s.entries[0].dosTime ^= 2; },
                                  QStringLiteral("GAME\\A.TXT: its date changed")},
                      CarriedCase{"stored_instead_of_deflated", [](ArchiveLayout &s) { s.entries[1].deflate = false; },
                                  QStringLiteral("GAME\\B.TXT: its method changed")},
                      CarriedCase{"other_data_under_the_same_crc",
                                  [](ArchiveLayout &s) {
                                      // The CRC is forged to that of "alpha" over the data
                                      // "alphA", so the carried data must be compared byte for
                                      // byte and not by CRC alone.
                                      s.entries[0].data = "alphA";
                                      s.entries[0].overrideCrc = true;
                                      s.entries[0].crc = ZipBuilder::crc32("alpha");
                                  },
                                  QStringLiteral("GAME\\A.TXT: its data changed")},
                      CarriedCase{"the_archive_comment_dropped", [](ArchiveLayout &s) { s.comment.clear(); },
                                  QStringLiteral("the archive comment changed")},
                      CarriedCase{"the_stub_dropped", [](ArchiveLayout &s) { s.stub.clear(); },
                                  QStringLiteral("the bytes before the archive changed")}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
