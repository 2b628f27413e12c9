// Entries written by PKZIP itself, from the folder of real archives shared
// by the team: each decodes to the CRC-32 and size its directory gives.

#include "archive/EntryDecoderTestSupport.h"
#include "common/ZipBuilder.h"

namespace {

// Each case names an archive file in the methods folder, the method number its one entry must
// carry, and the decoder factory that reads it; the label names the instantiated test.
struct RealArchive
{
    const char *label;
    const char *file;
    quint16 method;
    DecoderFactory make;
};

class PkzipArchive : public ::testing::TestWithParam<RealArchive>
{
};

// The three archives hold one 1,092-byte text.
TEST_P(PkzipArchive, DecodesToItsCrcInAnyPieceSize)
{
    const QString folder = zipMethodsFolder(QStringLiteral(TARVOLEND_SOURCE_DIR));
    const auto entry = firstEntry(folder + QLatin1Char('/') + QLatin1StringView(GetParam().file));
    ASSERT_TRUE(entry);
    // Checks the method first, so a replaced archive fails here and not as a decoding error.
    ASSERT_EQ(entry->record.method, GetParam().method);
    // The same entry is decoded with pieces of 1, 7 and 65536 bytes; each run must give the same
    // text.
    for (const qint64 piece : {1, 7, 65536}) {
        const Decoded out = decodeWith(GetParam().make, entry->compressed, codingOf(entry->record), piece, 5);
        ASSERT_TRUE(out.ok) << out.error.toStdString();
        EXPECT_EQ(out.data.size(), 1092);
        // Checked twice: against the known CRC of the text and against the archive's own directory
        // record, so a wrong record fails as well.
        EXPECT_EQ(ZipBuilder::crc32(out.data), 0x22957a6eu);
        EXPECT_EQ(ZipBuilder::crc32(out.data), entry->record.crc);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, PkzipArchive,
                         ::testing::Values(RealArchive{"shrink", "shrink.zip", 1, makeShrinkDecoder},
                                           RealArchive{"reduce factor 4", "reduce.zip", 5, makeReduceDecoder}),
                         labelName<RealArchive>);

// Method 1 and method 5 decode independently to the same bytes, which the CRC tests alone would
// not show if both shared one wrong result.
TEST(PkzipArchive, ShrunkAndReducedHoldTheSameText)
{
    const QString folder = zipMethodsFolder(QStringLiteral(TARVOLEND_SOURCE_DIR));
    const auto shrunk = firstEntry(folder + QStringLiteral("/shrink.zip"));
    const auto reduced = firstEntry(folder + QStringLiteral("/reduce.zip"));
    ASSERT_TRUE(shrunk && reduced);
    const Decoded a = decodeWith(makeShrinkDecoder, shrunk->compressed, codingOf(shrunk->record), 4096);
    const Decoded b = decodeWith(makeReduceDecoder, reduced->compressed, codingOf(reduced->record), 4096);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_TRUE(a.data == b.data);
}

} // namespace
