/*
 * Round-trips reduceEncode output through the reduce decoder for every factor, with and without
 * follower sets and matches, and across several piece sizes. Hand-built streams come from
 * stream(), which writes the 256 six-bit set counts with their bytes and then whole bytes. These
 * streams pin down matches reaching before the data, which read as zeros. They also cover hostile
 * streams, each of which must be refused with its own message.
 */
#include "archive/EntryDecoderTestSupport.h"
#include "archive/LsbBitWriter.h"
#include "archive/ReduceEncoder.h"
#include "archive/SampleData.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using sample_data::noise;
using sample_data::prose;

// The method is the factor plus one, so factor 4 is method 5; the declared size is what the
// decoder must stop at.
EntryCoding reduced(int method, quint64 size) { return EntryCoding{quint16(method), 0, size}; }

struct RoundTrip
{
    const char *label;
    std::function<QByteArray()> data;
};

class ReduceRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

// Every factor, with follower sets and without, and with literals only.
TEST_P(ReduceRoundTrip, GivesBackWhatWasReducedInAnyPieceSize)
{
    const QByteArray data = GetParam().data();
    for (int factor = 1; factor <= 4; ++factor) {
        // Three encodings per factor: the default, every follower set empty so each byte goes
        // whole, and no matches so only literals and escaped 144s remain.
        for (const ReduceOptions options :
             {ReduceOptions{.factor = factor}, ReduceOptions{.factor = factor, .followers = false},
              ReduceOptions{.factor = factor, .matches = false}}) {
            const QByteArray compressed = reduceEncode(data, options);
            for (const auto &[piece, chunk] : {std::pair<qint64, qint64>{1, 1}, {7, 3}, {65536, 1 << 20}}) {
                const Decoded out =
                    decodeWith(makeReduceDecoder, compressed, reduced(factor + 1, quint64(data.size())), piece, chunk);
                // For example "factor 2 no sets piece 7", so a failure names its combination.
                const std::string where = "factor " + std::to_string(factor) + (options.followers ? "" : " no sets")
                                          + (options.matches ? "" : " no matches") + " piece " + std::to_string(piece);
                ASSERT_TRUE(out.ok) << where << ": " << out.error.toStdString();
                ASSERT_EQ(out.data.size(), data.size()) << where;
                EXPECT_TRUE(out.data == data) << where;
            }
        }
    }
}

// A block repeated: matches of the longest lengths, which take the extra length byte.
QByteArray repeatedBlock()
{
    // At factor 4 the length mask is 15, so the longest match is 15 + 255 + 3 = 273 bytes; the
    // 700-byte copies take several matches that each need the extra length byte.
    const QByteArray block = noise(700, 3);
    return block + block + block.left(400) + block;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReduceRoundTrip,
    ::testing::Values(
        RoundTrip{"empty", [] { return QByteArray(); }}, RoundTrip{"one byte", [] { return QByteArray("A"); }},
        RoundTrip{"the escape byte alone", [] { return QByteArray(1, char(144)); }},
        RoundTrip{"a run of the escape byte", [] { return QByteArray(3000, char(144)); }},
        RoundTrip{"a run", [] { return QByteArray(20000, 'x'); }},
        RoundTrip{"every byte value", sample_data::everyByteValue}, RoundTrip{"longest matches", repeatedBlock},
        // Longer than every window, so matches reach across its wrap.
        RoundTrip{"prose past the window", [] { return prose(60000); }},
        RoundTrip{"noise", [] { return noise(20000, 9); }},
        RoundTrip{"few symbols with escapes", [] { return noise(30000, 13, 4).replace('\3', '\x90'); }}),
    labelName<RoundTrip>);

TEST(ReduceDecoder, EndsAtTheDeclaredSizeWhateverFollows)
{
    const QByteArray data = prose(5000);
    expectEndsAtTheDeclaredSize(makeReduceDecoder, 5, data, reduceEncode(data));
}

// Follower sets as given (from the set of byte 255 down), then whole bytes.
QByteArray stream(const std::vector<std::vector<uchar>> &setsFrom255, std::initializer_list<int> bytes)
{
    LsbBitWriter bits;
    for (int set = 0; set < 256; ++set) {
        // setsFrom255[k] is the set of byte 255 - k, the order reduceEncode writes them; sets not
        // given are empty.
        const std::vector<uchar> followers = set < int(setsFrom255.size()) ? setsFrom255[set] : std::vector<uchar>{};
        bits.put(quint32(followers.size()), 6);
        for (uchar b : followers)
            bits.put(b, 8);
    }
    // Whole bytes are only read as such while every byte before them has an empty set, as in all
    // callers here.
    for (int b : bytes)
        bits.put(quint32(b), 8);
    return bits.finish();
}

QByteArray sets33()
{
    LsbBitWriter bits;
    bits.put(33, 6);
    for (int i = 0; i < 40; ++i)
        bits.put(0, 8);
    return bits.finish();
}

// The set of byte 0 (stored last) holds three bytes; the first index read is 3.
QByteArray indexPastTheSet()
{
    std::vector<std::vector<uchar>> sets(256);
    // The set written last belongs to byte 0, the byte taken as the one before the first.
    sets[255] = {'x', 'y', 'z'};
    QByteArray bytes = stream(sets, {});
    // 255 × 6 + 6 + 3 × 8 = 1560 bits, exactly 195 bytes, so these bits follow with no padding
    // between. They are: a 0 flag for a follower index, then index 3 in the two bits a three-entry
    // set uses, then five bits to fill the byte.
    LsbBitWriter tail;
    tail.put(0, 1);
    tail.put(3, 2);
    tail.put(0, 5);
    return bytes + tail.finish();
}

class ReduceHostile : public ::testing::TestWithParam<HostileStream>
{
};

// PKZIP's window starts as zeros, and a match may copy from before the data:
// those bytes read as zeros, as other readers give them.
TEST(ReduceDecoder, MatchesBeforeTheStartReadZeros)
{
    // "a", then 4 bytes from 6 back (factor 4) and from 257 back (factor 1).
    const struct
    {
        int method;
        QByteArray compressed;
    } cases[] = {{5, stream({}, {'a', 144, 0x01, 5})}, {2, stream({}, {'a', 144, 0x81, 0})}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        for (const qint64 piece : {1, 4096}) {
            // Declared size 5: the "a" and the four copied bytes.
            const Decoded d = decodeWith(makeReduceDecoder, c.compressed, reduced(c.method, 5), piece);
            ASSERT_TRUE(d.ok) << qPrintable(d.error);
            EXPECT_EQ(d.data, QByteArray("a\0\0\0\0", 5));
        }
    }
}

TEST_P(ReduceHostile, IsAnErrorAndNeverACrash) { expectRefused(makeReduceDecoder, GetParam()); }

// Shared by both truncations, whether the cut falls in the sets or in the data.
const QString kEndsEarly = QStringLiteral("the compressed data end early");

// Twenty bytes stop inside the follower-set table, which alone takes at least 256 × 6 bits, 192
// bytes. The "more data" case is a match of length 4 at distance 1 after "a", five bytes in all,
// declared as three.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReduceHostile,
    ::testing::Values(
        HostileStream{"truncated in the data", reduceEncode(prose(20000)).left(2000), reduced(5, 20000), kEndsEarly},
        HostileStream{"truncated in the follower sets", reduceEncode(prose(20000)).left(20), reduced(5, 20000),
                      kEndsEarly},
        HostileStream{"input fails", reduceEncode(prose(20000)).left(2000), reduced(5, 20000),
                      QStringLiteral("reading the compressed data failed"), true},
        HostileStream{"a set of 33 followers", sets33(), reduced(5, 10),
                      QStringLiteral("a follower set holds more than 32 bytes")},
        HostileStream{"an index past its set", indexPastTheSet(), reduced(5, 10),
                      QStringLiteral("a follower index past the end of its set")},
        // "a" and 4 more bytes, declared as 3.
        HostileStream{"more data than declared", stream({}, {'a', 144, 0x01, 0}), reduced(5, 3),
                      QStringLiteral("the compressed data hold more than the entry's size")},
        HostileStream{"not a reduce method", stream({}, {'a'}), reduced(6, 1), QStringLiteral("not a reduce method")}),
    labelName<HostileStream>);

} // namespace
