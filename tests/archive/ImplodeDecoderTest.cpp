/*
 * Tests the implode decoder through decodertest's decodeAll, feeding compressed input and pulling
 * output in chosen piece sizes. One test decodes a fixture from disk and checks its size and CRC.
 * Another encodes varied inputs with implodetest's encoder under all four flag variants and
 * expects exact round trips. A table of malformed streams must fail with a named reason. The last
 * test checks that matches reaching before the output's start yield zero bytes.
 */
#include "archive/DecoderTestSupport.h"
#include "archive/ImplodeEncoder.h"
#include "common/ZipBuilder.h"

#include <gtest/gtest.h>

using namespace decodertest;

namespace {

constexpr quint16 kImplode = 6;

// Passes method 6 with the entry's flags and declared size. By default it pulls 64 KiB of output
// and feeds 1 MiB of input at a time.
Decoded explode(const QByteArray &compressed, quint16 flags, quint64 size, qint64 outPiece = 64 * 1024,
                qint64 inPiece = 1 << 20)
{
    return decodeAll(makeImplodeDecoder, compressed, EntryCoding{kImplode, flags, size}, outPiece, inPiece);
}

// 512 bytes, each value 0 to 255 twice, so the second half can match the first at distance 256.
QByteArray allByteValuesTwice()
{
    QByteArray bytes;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
    return bytes;
}

} // namespace

// The fixture's recorded CRC is pinned, so a changed fixture file fails here instead of passing
// against itself.
TEST(ImplodeDecoder, FixtureFromPkzipDecodesToItsCrc)
{
    const QString folder = zipMethodsFolder(QStringLiteral(TARVOLEND_SOURCE_DIR));
    if (folder.isEmpty())
        GTEST_SKIP() << "no ../shared/testdata/zip-methods beside the source tree";
    const std::vector<FixtureEntry> entries = fixtureEntries(folder + QStringLiteral("/implode.zip"), kImplode);
    ASSERT_EQ(entries.size(), 1u);
    const CentralRecord &r = entries[0].record;
    for (qint64 piece : {qint64(1), qint64(7), qint64(1 << 20)}) {
        SCOPED_TRACE(piece);
        const Decoded d = explode(entries[0].compressed, r.flags, r.uncompressedSize, piece, piece);
        ASSERT_TRUE(d.ok) << qPrintable(d.error);
        EXPECT_EQ(quint64(d.data.size()), r.uncompressedSize);
        EXPECT_EQ(ZipBuilder::crc32(d.data), r.crc);
        EXPECT_EQ(r.crc, 0x22957a6eu);
    }
}

// The two flags give four variants. The 5000-byte run is longer than any one match, whose longest
// is minMatch + 318 (321 with a literal tree). The 40000-byte text is longer than even the
// 8192-byte dictionary.
TEST(ImplodeDecoder, EveryVariantRoundTripsInAnyPieceSize)
{
    const struct
    {
        const char *name;
        QByteArray data;
    } inputs[] = {
        {"empty", {}},
        {"one byte", QByteArray("x")},
        {"a run longer than the longest match", QByteArray(5000, 'a')},
        {"all 256 byte values twice", allByteValuesTwice()},
        {"text longer than the 8K dictionary", wordText(40000, 1)},
        {"incompressible bytes", randomBytes(12000, 2)},
    };
    for (const bool bigDictionary : {false, true}) {
        for (const bool literalTree : {false, true}) {
            const implodetest::Variant variant{bigDictionary, literalTree};
            for (const auto &input : inputs) {
                const QByteArray compressed = implodetest::encode(input.data, variant);
                for (qint64 piece : {qint64(1), qint64(7), qint64(1 << 20)}) {
                    SCOPED_TRACE(testing::Message()
                                 << input.name << ", flags " << variant.flags() << ", pieces of " << piece);
                    const Decoded d =
                        explode(compressed, variant.flags(), quint64(input.data.size()), piece, piece == 1 ? 3 : piece);
                    ASSERT_TRUE(d.ok) << qPrintable(d.error);
                    EXPECT_EQ(d.data, input.data);
                }
            }
        }
    }
}

TEST(ImplodeDecoder, MalformedStreamsFailWithAReason)
{
    // Both flags set: 8 KiB dictionary and a coded literal tree.
    const implodetest::Variant variant{true, true};
    const QByteArray text = wordText(3000, 3);
    const QByteArray good = implodetest::encode(text, variant);
    const quint64 size = quint64(text.size());

    // A literal or two, then a match of 3 from 2 back.
    auto shortStream = [&](const QByteArray &literals) {
        implodetest::Writer w(variant);
        for (char c : literals)
            w.literal(uchar(c));
        w.match(2, 3);
        return w.finish();
    };
    // 64 lengths of 1: far more codes than one bit has.
    QByteArray overSubscribed;
    // The encoder's tree format is one byte holding the run count minus one, here 3 for four runs.
    // Each run is one byte with count minus one in the high nibble and length minus one in the
    // low. 0xF0 is 16 values of length 1, so four runs give 64 one-bit codes.
    overSubscribed.append(char(3));
    for (int i = 0; i < 4; ++i)
        overSubscribed.append(char(0xF0));

    // With flags 0 there is no literal tree, so the first tree read is the 64-symbol length tree.
    // A first byte of 4 gives five runs of 16, which is 80 values. "\x00\x05" is one run of a
    // single value. The 64 zero bytes keep the stream from ending right after the tree.
    const struct
    {
        const char *name;
        QByteArray compressed;
        quint16 flags;
        quint64 size;
        const char *error;
    } cases[] = {
        {"truncated", good.left(good.size() - 40), variant.flags(), size, "end early"},
        {"no data at all", {}, variant.flags(), size, "end early"},
        {"over-subscribed length tree", overSubscribed + QByteArray(64, '\0'), 0, 10, "over-subscribed"},
        {"tree with too many values", QByteArray("\x04\xF0\xF0\xF0\xF0\xF0", 6), 0, 10, "more values"},
        {"tree with too few values", QByteArray("\x00\x05", 2) + QByteArray(64, '\0'), 0, 10, "fewer values"},
        {"match past the declared size", shortStream("ab"), variant.flags(), 4, "past the declared size"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (qint64 piece : {qint64(1), qint64(1 << 20)}) {
            const Decoded d = explode(c.compressed, c.flags, c.size, piece, piece);
            EXPECT_FALSE(d.ok);
            EXPECT_TRUE(d.error.contains(QLatin1String(c.error))) << qPrintable(d.error);
        }
    }
}

// PKZIP's imploder saw zeros before the data start, and its archives may copy
// from there: those bytes read as zeros, as other readers give them.
TEST(ImplodeDecoder, MatchesBeforeTheStartReadZeros)
{
    // After the literal 'a', distance 2 starts one byte before the output, yielding zero, 'a',
    // then that zero again. Distance 40 lies wholly before the start, so all three copied bytes
    // are zero.
    const struct
    {
        int distance;
        QByteArray expected;
    } cases[] = {
        {2, QByteArray("a\0a\0", 4)},   // one byte before the start, then 'a' and that zero again
        {40, QByteArray("a\0\0\0", 4)}, // all of it before the start
    };
    for (const bool bigDictionary : {false, true}) {
        for (const auto &c : cases) {
            const implodetest::Variant variant{bigDictionary, true};
            implodetest::Writer w(variant);
            w.literal('a');
            w.match(c.distance, 3);
            const QByteArray compressed = w.finish();
            for (const qint64 piece : {qint64(1), qint64(1 << 20)}) {
                const Decoded d = explode(compressed, variant.flags(), 4, piece, piece);
                ASSERT_TRUE(d.ok) << qPrintable(d.error);
                EXPECT_EQ(d.data, c.expected);
            }
        }
    }
}
