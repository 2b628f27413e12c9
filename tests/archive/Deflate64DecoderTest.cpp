/*
 * Tests for the deflate64 entry decoder, all run through decodeAll. Entries of a real fixture
 * archive must match their declared sizes and CRCs. Streams from the test encoder and from zlib
 * must round-trip under several read sizes, and hand-built malformed streams must fail with an
 * error naming the reason. inflate64 fixes the coding and lets each test choose the output and
 * input piece sizes.
 */
#include "archive/DecoderTestSupport.h"
#include "archive/Deflate64Encoder.h"
#include "common/ZipBuilder.h"

#include <gtest/gtest.h>

using namespace decodertest;

namespace {

// ZIP method number for deflate64.
constexpr quint16 kDeflate64 = 9;

Decoded inflate64(const QByteArray &compressed, qint64 outPiece = 64 * 1024, qint64 inPiece = 1 << 20)
{
    // The declared size is 0 and there are no flags, so output ends where the stream's own final
    // block ends.
    return decodeAll(makeDeflate64Decoder, compressed, EntryCoding{kDeflate64, 0, 0}, outPiece, inPiece);
}

} // namespace

TEST(Deflate64Decoder, FixtureEntriesDecodeToTheirCrc)
{
    const QString folder = zipMethodsFolder(QStringLiteral(TARVOLEND_SOURCE_DIR));
    if (folder.isEmpty())
        GTEST_SKIP() << "no ../shared/testdata/zip-methods beside the source tree";
    const std::vector<FixtureEntry> entries = fixtureEntries(folder + QStringLiteral("/deflate64.zip"), kDeflate64);
    ASSERT_FALSE(entries.empty());
    bool sawBinary = false;
    for (const FixtureEntry &e : entries) {
        SCOPED_TRACE(qPrintable(e.record.name));
        // 1000-byte reads from 4096-byte input pieces make the decoder refill in the middle of
        // blocks.
        const Decoded d = inflate64(e.compressed, 1000, 4096);
        ASSERT_TRUE(d.ok) << qPrintable(d.error);
        EXPECT_EQ(quint64(d.data.size()), e.record.uncompressedSize);
        EXPECT_EQ(ZipBuilder::crc32(d.data), e.record.crc);
        if (e.record.name.endsWith(QLatin1String("binary.wmv"))) {
            sawBinary = true;
            EXPECT_EQ(e.record.crc, 0x2c1e17a6u);
        }
    }
    EXPECT_TRUE(sawBinary);
}

TEST(Deflate64Decoder, OwnEncoderRoundTripsInAnyPieceSize)
{
    // Random bytes give no short repeats, so copies of far and mid can only be matched 50000 and
    // 40000 bytes back. Layout {70000, ...} puts the first 70000 bytes in stored blocks of at most
    // 65535 bytes each, and later matches reach back into them.
    const QByteArray far = randomBytes(50000, 1);
    const QByteArray mid = randomBytes(40000, 2);
    const struct
    {
        const char *name;
        QByteArray data;
        deflate64test::Layout layout;
    } inputs[] = {
        {"empty", {}, {}},
        {"one byte", QByteArray("x"), {}},
        {"a run served by 16-bit lengths", QByteArray(300000, 'r'), {}},
        {"repeats 50000 back (distance code 31)", far + far + far.left(1000), {}},
        {"repeats 40000 back (distance code 30)", mid + mid, {}},
        {"stored blocks, then matches into them", far + far, {70000, 256 * 1024}},
        {"only stored blocks", mid, {40000, 256 * 1024}},
        {"many small blocks", wordText(100000, 3), {0, 5000}},
    };
    for (const auto &input : inputs) {
        const QByteArray compressed = deflate64test::encode(input.data, input.layout);
        for (qint64 piece : {qint64(1), qint64(7), qint64(1 << 20)}) {
            SCOPED_TRACE(testing::Message() << input.name << ", pieces of " << piece);
            // Byte-sized reads of the bigger inputs take long and prove nothing more.
            if (piece == 1 && input.data.size() > 100000)
                continue;
            // With single-byte output reads, the input also arrives only 5 bytes at a time.
            const Decoded d = inflate64(compressed, piece, piece == 1 ? 5 : piece);
            ASSERT_TRUE(d.ok) << qPrintable(d.error);
            EXPECT_EQ(d.data, input.data);
        }
    }
}

TEST(Deflate64Decoder, ReadsPlainDeflateWithoutLength258)
{
    // wordText avoids runs that would make zlib send length 258. Every other plain deflate code
    // must read the same under deflate64.
    const QByteArray text = wordText(200000, 4);
    const struct
    {
        const char *name;
        int level;
        int strategy;
    } streams[] = {
        {"dynamic codes", 9, Z_DEFAULT_STRATEGY}, {"fast", 1, Z_DEFAULT_STRATEGY},   {"fixed codes", 6, Z_FIXED},
        {"literals only", 6, Z_HUFFMAN_ONLY},     {"stored", 0, Z_DEFAULT_STRATEGY},
    };
    for (const auto &s : streams) {
        SCOPED_TRACE(s.name);
        const QByteArray compressed = zlibRawDeflate(text, s.level, s.strategy);
        ASSERT_FALSE(compressed.isEmpty());
        // 7919-byte reads make reads stop at uneven points inside blocks.
        const Decoded d = inflate64(compressed, 7919, 4096);
        ASSERT_TRUE(d.ok) << qPrintable(d.error);
        EXPECT_EQ(d.data, text);
    }
}

TEST(Deflate64Decoder, MalformedStreamsFailWithAReason)
{
    // The same seed twice makes the second half repeat the first, so the encoded stream has a long
    // back-reference to cut into.
    const QByteArray data = randomBytes(5000, 5) + randomBytes(5000, 5);
    const QByteArray good = deflate64test::encode(data);

    auto fixedBlock = [](auto &&body) {
        deflate64test::Writer w;
        w.beginFixedBlock(true);
        body(w);
        w.endBlock();
        return w.finish();
    };
    deflate64test::Writer reserved;
    // The final bit is set, followed by block type 3.
    reserved.bits(1, 1);
    reserved.bits(3, 2);
    // A dynamic block whose code-length code gives 19 symbols one bit each.
    deflate64test::Writer overSubscribed;
    // Final bit, dynamic type, no extra literal or distance codes, and all 19 code-length code
    // lengths. Each length is 1, which a prefix code cannot hold.
    overSubscribed.bits(1, 1);
    overSubscribed.bits(2, 2);
    overSubscribed.bits(0, 5);
    overSubscribed.bits(0, 5);
    overSubscribed.bits(15, 4);
    for (int i = 0; i < 19; ++i)
        overSubscribed.bits(1, 3);
    // A final stored block whose length 5 comes with 5 as its complement, which should be 0xFFFA.
    QByteArray badStored("\x01\x05\x00\x05\x00hello", 10);

    const struct
    {
        const char *name;
        QByteArray compressed;
        const char *error;
    } cases[] = {
        {"truncated", good.left(good.size() - 30), "end early"},
        {"no data at all", {}, "end early"},
        {"reserved block type", reserved.finish(), "reserved"},
        {"over-subscribed code-length code", overSubscribed.finish() + QByteArray(40, '\0'), "over-subscribed"},
        {"distance before the start", fixedBlock([](auto &w) {
             // After one literal, distance 2 would copy from before the first byte.
             w.literal('a');
             w.match(2, 3);
         }),
         "before the start"},
        {"literal/length symbol 286", fixedBlock([](auto &w) { w.bits(0x63, 8); }), "invalid literal/length"},
        {"stored length against its complement", badStored, "complement"},
        {"stored block cut short", QByteArray("\x01\x05\x00\xFA\xFFhel", 8), "end early"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both the smallest and a large piece size must fail with the same reason.
        for (qint64 piece : {qint64(1), qint64(1 << 20)}) {
            const Decoded d = inflate64(c.compressed, piece, piece);
            EXPECT_FALSE(d.ok);
            EXPECT_TRUE(d.error.contains(QLatin1String(c.error))) << qPrintable(d.error);
        }
    }
}
