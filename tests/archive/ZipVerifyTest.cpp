/*
 * Tests verifyZip and verifyZips, which decompress entries and compare them with the directory,
 * returning a ZipVerdict of Ok, Bad or Unchecked with a reason. Each directory record is checked
 * from its own local header, repeated names and folders included. Damage gives Bad and outweighs
 * entries that cannot be checked, such as unknown methods or encryption, which alone give
 * Unchecked. verifyZips returns one verdict per path in input order, and verdictMarker turns a
 * verdict into a short word.
 */
#include "archive/ZipVerify.h"

#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The directory says one thing, the data another: only decompressing tells.
TEST(ZipVerify, FlippedDataByteIsFoundAndGoodArchivesPass)
{
    QTemporaryDir dir;
    const QByteArray content = "The quick brown fox jumps over the lazy dog, again and again and again.";
    ZipBuilder::Entry packed;
    packed.rawName = "PACKED.TXT";
    packed.data = content;
    packed.deflate = true;
    ASSERT_TRUE(
        ZipBuilder().add(u"GOOD.TXT"_s, content).add(packed).addFolder(u"DIR/"_s).write(dir.filePath(u"good.zip"_s)));

    // B.TXT is stored, so its text lies in the file as is, and one changed letter leaves the
    // directory's CRC unmatched. Neither A.TXT nor the names contain "quick", so indexOf lands in
    // B.TXT's data.
    QByteArray flipped = ZipBuilder().add(u"A.TXT"_s, "fine").add(u"B.TXT"_s, content).build();
    const qsizetype at = flipped.indexOf("quick");
    ASSERT_GT(at, 0);
    flipped[at] = 'Q';
    testutil::writeFile(dir.filePath(u"flipped.zip"_s), flipped);
    // A few bytes with no ZIP structure, which must also come back Bad.
    testutil::writeFile(dir.filePath(u"junk.zip"_s), "not a zip");

    const std::vector<ZipVerdict> verdicts =
        verifyZips({dir.filePath(u"good.zip"_s), dir.filePath(u"flipped.zip"_s), dir.filePath(u"junk.zip"_s)}, 2);
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_EQ(verdicts[0].outcome, ZipVerdict::Outcome::Ok) << verdicts[0].reason.toStdString();
    EXPECT_EQ(verdicts[1].outcome, ZipVerdict::Outcome::Bad);
    EXPECT_EQ(verdicts[1].reason, u"data do not match the directory: B.TXT"_s);
    EXPECT_EQ(verdicts[2].outcome, ZipVerdict::Outcome::Bad);
    EXPECT_EQ(verdictMarker(verdicts[0]), u"ok"_s);
    EXPECT_EQ(verdictMarker(verdicts[1]), u"bad"_s);
}

namespace {

// Non-empty data are deflated. When damaged is set, the stored CRC is XORed with a fixed nonzero
// value, so the headers stay consistent and only recomputing the CRC of the decompressed data
// shows the damage.
ZipBuilder::Entry entry(const QByteArray &rawName, const QByteArray &data, bool damaged = false)
{
    ZipBuilder::Entry e;
    e.rawName = rawName;
    e.data = data;
    e.deflate = !data.isEmpty();
    if (damaged) {
        e.overrideCrc = true;
        e.crc = ZipBuilder::crc32(data) ^ 0x5A5A5A5Au;
    }
    return e;
}

// Stored bytes labelled with a method number the verifier does not support.
ZipBuilder::Entry withMethod(const QByteArray &rawName, int method)
{
    ZipBuilder::Entry e = entry(rawName, "made by something else");
    e.deflate = false;
    e.method = method;
    return e;
}

// Sets general-purpose bit 0, the encryption flag. The bytes themselves are plain, so the verdict
// rests on the flag alone.
ZipBuilder::Entry encrypted(const QByteArray &rawName)
{
    ZipBuilder::Entry e = entry(rawName, "twelve bytes of header, then ciphertext");
    e.flags = 0x0001;
    return e;
}

struct RecordCase
{
    const char *label;
    std::vector<ZipBuilder::Entry> entries;
    ZipVerdict::Outcome outcome;
    QString reason; // empty: the archive is sound
};

void PrintTo(const RecordCase &c, std::ostream *os) { *os << c.label; }

class VerifyRecords : public ::testing::TestWithParam<RecordCase>
{
};

// Each record is checked from its own local header: one that shares its
// listing name with a sound record, or is a folder, is still an entry.
TEST_P(VerifyRecords, EveryDirectoryRecordIsCheckedAsItself)
{
    const RecordCase &c = GetParam();
    QTemporaryDir dir;
    ZipBuilder builder;
    for (const ZipBuilder::Entry &e : c.entries)
        builder.add(e);
    const QString path = dir.filePath(u"case.zip"_s);
    ASSERT_TRUE(builder.write(path));
    const ZipVerdict verdict = verifyZip(path);
    EXPECT_EQ(verdict.outcome, c.outcome) << verdict.reason.toStdString();
    EXPECT_EQ(verdict.reason, c.reason);
}

// Repetitive text so deflate has something to pack.
const QByteArray kText = "Some text that deflate packs, some text that deflate packs.";

// A damaged copy of a name is found on either side of its sound twin, also when the twin uses the
// other separator, and folder records with data are verified too. Unchecked reasons are joined
// with "; ", and any damage makes the whole archive Bad. With five unchecked entries, three are
// named and the rest are summed as "and 2 more".
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyRecords,
    ::testing::Values(
        RecordCase{"damaged_entry_before_a_sound_one_of_the_same_name",
                   {entry("A.TXT", kText, true), entry("A.TXT", kText)},
                   ZipVerdict::Outcome::Bad,
                   u"data do not match the directory: A.TXT"_s},
        RecordCase{"damaged_entry_after_a_sound_one_of_the_same_name",
                   {entry("A.TXT", kText), entry("A.TXT", kText, true)},
                   ZipVerdict::Outcome::Bad,
                   u"data do not match the directory: A.TXT"_s},
        RecordCase{"damaged_slash_name_next_to_its_backslash_twin",
                   {entry("DIR/A.TXT", kText, true), entry("DIR\\A.TXT", kText)},
                   ZipVerdict::Outcome::Bad,
                   u"data do not match the directory: DIR\\A.TXT"_s},
        RecordCase{"data_in_a_folder_entry_with_a_wrong_crc",
                   {entry("DIR/", kText, true), entry("DIR/B.TXT", kText)},
                   ZipVerdict::Outcome::Bad,
                   u"data do not match the directory: DIR\\"_s},
        RecordCase{"data_in_a_backslash_folder_entry_with_a_wrong_crc",
                   {entry("DIR\\", kText, true)},
                   ZipVerdict::Outcome::Bad,
                   u"data do not match the directory: DIR\\"_s},
        RecordCase{"sound_repeated_names_and_folder_data_pass",
                   {entry("A.TXT", kText), entry("A.TXT", kText), entry("DIR/", kText), entry("DIR/", "")},
                   ZipVerdict::Outcome::Ok,
                   QString()},
        RecordCase{"unknown_method_and_encryption_are_unchecked",
                   {entry("A.TXT", kText), withMethod("B.BIN", 77), encrypted("C.TXT")},
                   ZipVerdict::Outcome::Unchecked,
                   u"B.BIN: compression method 77 is not supported; "
                   u"C.TXT: encrypted"_s},
        RecordCase{"damage_outweighs_what_cannot_be_checked",
                   {withMethod("B.BIN", 77), entry("A.TXT", kText, true)},
                   ZipVerdict::Outcome::Bad,
                   u"data do not match the directory: A.TXT"_s},
        RecordCase{"more_than_three_unchecked_are_counted",
                   {withMethod("1", 77), withMethod("2", 77), withMethod("3", 77), withMethod("4", 77),
                    withMethod("5", 77)},
                   ZipVerdict::Outcome::Unchecked,
                   u"1: compression method 77 is not supported; "
                   u"2: compression method 77 is not supported; "
                   u"3: compression method 77 is not supported and 2 more"_s}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
