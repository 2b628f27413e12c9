#include "archive/EntryDecoderTestSupport.h"
#include "archive/LsbBitWriter.h"
#include "archive/ReduceEncoder.h"
#include "archive/SampleData.h"
#include "common/ZipBuilder.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using sample_data::noise;
using sample_data::prose;

Decoded reduceDecode(const QByteArray &compressed, quint16 method, quint64 size, qint64 piece, qint64 chunk = 1 << 20,
                     bool failAtEnd = false)
{
    MemoryInput input(compressed, chunk, failAtEnd);
    const auto decoder = makeReduceDecoder(input, EntryCoding{method, 0, size});
    return pullAll(*decoder, piece);
}

TEST(ReduceDecoder, DecodesAnArchiveFromPkzipToItsCrc)
{
    const auto folder = zipMethodsFolder();
    if (!folder)
        GTEST_SKIP() << "shared/testdata/zip-methods not found beside the source tree";
    const auto entry = firstEntry(*folder + QStringLiteral("/reduce.zip"));
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->record.method, 5);
    for (const qint64 piece : {1, 7, 65536}) {
        MemoryInput input(entry->compressed, 5);
        const auto decoder = makeReduceDecoder(input, codingOf(entry->record));
        const Decoded out = pullAll(*decoder, piece);
        ASSERT_TRUE(out.ok) << out.error.toStdString();
        EXPECT_EQ(out.data.size(), 1092);
        EXPECT_EQ(ZipBuilder::crc32(out.data), 0x22957a6eu);
        EXPECT_EQ(ZipBuilder::crc32(out.data), entry->record.crc);
    }
}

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
        for (const ReduceOptions options :
             {ReduceOptions{.factor = factor}, ReduceOptions{.factor = factor, .followers = false},
              ReduceOptions{.factor = factor, .matches = false}}) {
            const QByteArray compressed = reduceEncode(data, options);
            for (const auto &[piece, chunk] : {std::pair<qint64, qint64>{1, 1}, {7, 3}, {65536, 1 << 20}}) {
                const Decoded out = reduceDecode(compressed, quint16(factor + 1), quint64(data.size()), piece, chunk);
                const std::string where = "factor " + std::to_string(factor) + (options.followers ? "" : " no sets")
                                          + (options.matches ? "" : " no matches") + " piece " + std::to_string(piece);
                ASSERT_TRUE(out.ok) << where << ": " << out.error.toStdString();
                ASSERT_EQ(out.data.size(), data.size()) << where;
                EXPECT_TRUE(out.data == data) << where;
            }
        }
    }
}

QByteArray everyByteValue()
{
    QByteArray out;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            out += char(b);
    return out;
}

// A block repeated: matches of the longest lengths, which take the extra length byte.
QByteArray repeatedBlock()
{
    const QByteArray block = noise(700, 3);
    return block + block + block.left(400) + block;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReduceRoundTrip,
    ::testing::Values(RoundTrip{"empty", [] { return QByteArray(); }},
                      RoundTrip{"one byte", [] { return QByteArray("A"); }},
                      RoundTrip{"the escape byte alone", [] { return QByteArray(1, char(144)); }},
                      RoundTrip{"a run of the escape byte", [] { return QByteArray(3000, char(144)); }},
                      RoundTrip{"a run", [] { return QByteArray(20000, 'x'); }},
                      RoundTrip{"every byte value", everyByteValue}, RoundTrip{"longest matches", repeatedBlock},
                      // Longer than every window, so matches reach across its wrap.
                      RoundTrip{"prose past the window", [] { return prose(60000); }},
                      RoundTrip{"noise", [] { return noise(20000, 9); }},
                      RoundTrip{"few symbols with escapes", [] { return noise(30000, 13, 4).replace('\3', '\x90'); }}),
    labelName<RoundTrip>);

TEST(ReduceDecoder, ReadsTheSameTextAsTheShrunkArchive)
{
    const auto folder = zipMethodsFolder();
    if (!folder)
        GTEST_SKIP() << "shared/testdata/zip-methods not found beside the source tree";
    const auto reduced = firstEntry(*folder + QStringLiteral("/reduce.zip"));
    const auto shrunk = firstEntry(*folder + QStringLiteral("/shrink.zip"));
    ASSERT_TRUE(reduced && shrunk);
    MemoryInput reduceInput(reduced->compressed);
    MemoryInput shrinkInput(shrunk->compressed);
    const Decoded a = pullAll(*makeReduceDecoder(reduceInput, codingOf(reduced->record)), 4096);
    const Decoded b = pullAll(*makeShrinkDecoder(shrinkInput, codingOf(shrunk->record)), 4096);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_TRUE(a.data == b.data);
}

TEST(ReduceDecoder, EndsAtTheDeclaredSizeWhateverFollows)
{
    const QByteArray data = prose(5000);
    const Decoded out = reduceDecode(reduceEncode(data) + QByteArray(100, '\xFF'), 5, quint64(data.size()), 4096);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_TRUE(out.data == data);

    const Decoded empty = reduceDecode(QByteArray(10, '\xFF'), 5, 0, 4096);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.data.isEmpty());
}

// Follower sets as given (from the set of byte 255 down), then whole bytes.
QByteArray stream(const std::vector<std::vector<uchar>> &setsFrom255, std::initializer_list<int> bytes)
{
    LsbBitWriter bits;
    for (int set = 0; set < 256; ++set) {
        const std::vector<uchar> followers = set < int(setsFrom255.size()) ? setsFrom255[set] : std::vector<uchar>{};
        bits.put(quint32(followers.size()), 6);
        for (uchar b : followers)
            bits.put(b, 8);
    }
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
    sets[255] = {'x', 'y', 'z'};
    QByteArray bytes = stream(sets, {});
    LsbBitWriter tail;
    tail.put(0, 1);
    tail.put(3, 2);
    tail.put(0, 5);
    return bytes + tail.finish();
}

struct Hostile
{
    const char *label;
    QByteArray compressed;
    quint16 method;
    quint64 size;
    QString error;
    bool failAtEnd = false;
};

class ReduceHostile : public ::testing::TestWithParam<Hostile>
{
};

TEST_P(ReduceHostile, IsAnErrorAndNeverACrash)
{
    for (const qint64 piece : {1, 65536}) {
        const Decoded out = reduceDecode(GetParam().compressed, GetParam().method, GetParam().size, piece, 1 << 20,
                                         GetParam().failAtEnd);
        EXPECT_FALSE(out.ok) << "piece " << piece;
        EXPECT_EQ(out.error, GetParam().error) << "piece " << piece;
    }
}

const QString kEndsEarly = QStringLiteral("the compressed data end early");

INSTANTIATE_TEST_SUITE_P(
    Streams, ReduceHostile,
    ::testing::Values(
        Hostile{"truncated in the data", reduceEncode(prose(20000)).left(2000), 5, 20000, kEndsEarly},
        Hostile{"truncated in the follower sets", reduceEncode(prose(20000)).left(20), 5, 20000, kEndsEarly},
        Hostile{"input fails", reduceEncode(prose(20000)).left(2000), 5, 20000,
                QStringLiteral("reading the compressed data failed"), true},
        Hostile{"a set of 33 followers", sets33(), 5, 10, QStringLiteral("a follower set holds more than 32 bytes")},
        Hostile{"an index past its set", indexPastTheSet(), 5, 10,
                QStringLiteral("a follower index past the end of its set")},
        // "a", then a match of 4 bytes from 6 back.
        Hostile{"a distance before the start", stream({}, {'a', 144, 0x01, 5}), 5, 10,
                QStringLiteral("a match reaches back before the start of the data")},
        Hostile{"a far distance at factor 1", stream({}, {'a', 144, 0x81, 0}), 2, 1000,
                QStringLiteral("a match reaches back before the start of the data")},
        // "a" and 4 more bytes, declared as 3.
        Hostile{"more data than declared", stream({}, {'a', 144, 0x01, 0}), 5, 3,
                QStringLiteral("the compressed data hold more than the entry's size")},
        Hostile{"not a reduce method", stream({}, {'a'}), 6, 1, QStringLiteral("not a reduce method")}),
    labelName<Hostile>);

} // namespace
