/*
 * Tests ZipEntryReader: after a successful open, read(name, maxSize) returns the whole
 * uncompressed entry or nullopt. Names match with either separator but are case-sensitive.
 * Folders, missing names, entries declaring more than maxSize, a wrong CRC, and data that inflate
 * past or fall short of their declared size are all refused, as the parameterised table shows.
 * After a failed open every read gives nullopt.
 */
#include "archive/ZipEntryReader.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// 24 characters repeated 40 times, 960 bytes, so deflate has something to shrink.
const QByteArray kText = QByteArray("Call the board tonight. ").repeated(40);

// Builds an entry from a raw name, stored or deflated; other Entry fields keep their defaults.
ZipBuilder::Entry entry(const char *name, const QByteArray &data, bool deflate)
{
    ZipBuilder::Entry e;
    e.rawName = name;
    e.data = data;
    e.deflate = deflate;
    return e;
}

TEST(ZipEntryReader, ReadsStoredAndDeflatedEntriesWithEitherSeparator)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"T.ZIP"_s);
    ZipBuilder zip;
    zip.add(entry("STORED.TXT", kText, false)).add(entry("GAME/DOC/PACKED.TXT", kText, true));
    zip.addFolder(u"GAME/EMPTY"_s).add(entry("ZERO.TXT", QByteArray(), false));
    ASSERT_TRUE(zip.write(path));

    ZipEntryReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.read(u"STORED.TXT"_s, kText.size()), kText);
    EXPECT_EQ(reader.read(u"GAME\\DOC\\PACKED.TXT"_s, kText.size()), kText);
    EXPECT_EQ(reader.read(u"GAME/DOC/PACKED.TXT"_s, kText.size()), kText);
    // A zero-length entry reads as an empty array, not nullopt, with maxSize 0: a size equal to
    // the bound is allowed, as kText.size() above also shows.
    EXPECT_EQ(reader.read(u"ZERO.TXT"_s, 0), QByteArray());
    EXPECT_EQ(reader.read(u"GAME\\EMPTY\\"_s, 100), std::nullopt);
    EXPECT_EQ(reader.read(u"stored.txt"_s, 100000), std::nullopt); // names are case-sensitive
}

// One row of the refusal table: label names the generated test, make builds the archive's only
// entry, maxSize goes to read.
struct RefusedCase
{
    const char *label;
    std::function<ZipBuilder::Entry()> make;
    qint64 maxSize;
};

class ZipEntryReaderRefuses : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(ZipEntryReaderRefuses, EntriesItCannotReadWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"T.ZIP"_s);
    ASSERT_TRUE(ZipBuilder().add(GetParam().make()).write(path));
    ZipEntryReader reader;
    ASSERT_TRUE(reader.open(path));
    // Every row reads A.TXT, so the no_such_entry row, whose archive holds only B.TXT, is refused
    // at lookup.
    EXPECT_EQ(reader.read(u"A.TXT"_s, GetParam().maxSize), std::nullopt);
}

// Row one passes maxSize 959 against 960 declared bytes. The wrong_crc row inflates fully but
// fails the CRC. The bomb row holds 1 << 20 bytes but declares 100. The short row stores 960 bytes
// but declares 970. Names come from each row's label, so labels keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ZipEntryReaderRefuses,
    ::testing::Values(RefusedCase{"declared_one_byte_over_the_limit", [] { return entry("A.TXT", kText, true); },
                                  kText.size() - 1},
                      RefusedCase{"wrong_crc",
                                  [] {
                                      auto e = entry("A.TXT", kText, true);
                                      e.overrideCrc = true;
                                      e.crc = 0x12345678;
                                      return e;
                                  },
                                  100000},
                      // A bomb that declares little is never inflated past what it declares.
                      RefusedCase{"inflates_past_its_declared_size",
                                  [] {
                                      auto e = entry("A.TXT", QByteArray(1 << 20, 'x'), true);
                                      e.overrideSize = true;
                                      e.size = 100;
                                      return e;
                                  },
                                  100000},
                      RefusedCase{"shorter_than_declared",
                                  [] {
                                      auto e = entry("A.TXT", kText, false);
                                      e.overrideSize = true;
                                      e.size = quint32(kText.size() + 10);
                                      return e;
                                  },
                                  100000},
                      RefusedCase{"no_such_entry", [] { return entry("B.TXT", kText, false); }, 100000}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(ZipEntryReader, NotAZipDoesNotOpen)
{
    QTemporaryDir dir;
    ZipEntryReader reader;
    EXPECT_FALSE(reader.open(dir.filePath(u"none.zip"_s)));
    // A directory path fails to open, as a missing file does.
    EXPECT_FALSE(reader.open(dir.path()));
    // The reader was never opened successfully, so any read is nullopt.
    EXPECT_EQ(reader.read(u"A.TXT"_s, 10), std::nullopt);
}

} // namespace
