#include "archive/EntryDecoderTestSupport.h"
#include "archive/LsbBitWriter.h"
#include "archive/SampleData.h"
#include "archive/ShrinkEncoder.h"
#include "common/ZipBuilder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <utility>

namespace {

using sample_data::noise;
using sample_data::prose;

EntryCoding shrunk(quint64 size) { return EntryCoding{1, 0, size}; }

struct RoundTrip
{
    const char *label;
    std::function<QByteArray()> data;
    ShrinkOptions options;
};

class ShrinkRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(ShrinkRoundTrip, GivesBackWhatWasShrunkInAnyPieceSize)
{
    const QByteArray data = GetParam().data();
    const QByteArray compressed = shrinkEncode(data, GetParam().options);
    for (const auto &[piece, chunk] : {std::pair<qint64, qint64>{1, 1}, {7, 3}, {65536, 1 << 20}}) {
        const Decoded out = decodeWith(makeShrinkDecoder, compressed, shrunk(quint64(data.size())), piece, chunk);
        ASSERT_TRUE(out.ok) << "piece " << piece << ": " << out.error.toStdString();
        ASSERT_EQ(out.data.size(), data.size()) << "piece " << piece;
        EXPECT_TRUE(out.data == data) << "piece " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ShrinkRoundTrip,
    ::testing::Values(
        RoundTrip{"empty", [] { return QByteArray(); }, {}}, RoundTrip{"one byte", [] { return QByteArray("A"); }, {}},
        // Each string of a run is the one just made: the code the decoder does not know yet.
        RoundTrip{"a run", [] { return QByteArray(20000, 'x'); }, {}},
        RoundTrip{"every byte value", sample_data::everyByteValue, {}},
        // Fills the table: codes grow to 13 bits and the leaves are cleared when it is full.
        RoundTrip{"prose past the table", [] { return prose(400000); }, {}},
        RoundTrip{"noise past the table", [] { return noise(60000, 7); }, {}},
        RoundTrip{"prose with frequent clears", [] { return prose(100000); }, {.clearEvery = 300}},
        // A clear before every new code: prefixes are freed and given out again under
        // strings that still point at them.
        RoundTrip{"few symbols, a clear per code", [] { return noise(30000, 11, 3); }, {.clearEvery = 1}},
        // A prefix freed and given out again can be the code being made, met inside a chain.
        RoundTrip{"few symbols, a clear every 7 codes", [] { return noise(100000, 5, 4); }, {.clearEvery = 7}},
        RoundTrip{"few symbols, a clear every 40 codes", [] { return noise(60000, 5, 4); }, {.clearEvery = 40}}),
    labelName<RoundTrip>);

// The encoder above stands in for PKZIP only as far as unzip reads its output
// as we do; the early clears are where the two could part.
TEST(ShrinkDecoder, UnzipReadsTheTestEncodersClearsAlike)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<QByteArray, ShrinkOptions> cases[] = {{noise(60000, 7), {}},
                                                          {noise(30000, 11, 3), {.clearEvery = 1}},
                                                          {noise(100000, 5, 4), {.clearEvery = 7}},
                                                          {noise(60000, 5, 4), {.clearEvery = 40}}};
    for (const auto &[data, options] : cases) {
        ZipBuilder::Entry entry;
        entry.rawName = "DATA.BIN";
        entry.data = shrinkEncode(data, options); // stored as is under method 1
        entry.method = 1;
        entry.overrideCrc = true;
        entry.crc = ZipBuilder::crc32(data);
        entry.overrideSize = true;
        entry.size = quint32(data.size());
        const QString path = dir.filePath(QStringLiteral("clear%1.zip").arg(options.clearEvery));
        ASSERT_TRUE(ZipBuilder().add(entry).write(path));
        QProcess process;
        process.start(unzip, {QStringLiteral("-tqq"), path});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << "clear every " << options.clearEvery << ": "
                                         << process.readAllStandardOutput().toStdString();
    }
}

TEST(ShrinkDecoder, EndsAtTheDeclaredSizeWhateverFollows)
{
    const QByteArray data = prose(5000);
    expectEndsAtTheDeclaredSize(makeShrinkDecoder, 1, data, shrinkEncode(data));
}

// Codes of the given widths, least significant bit first.
QByteArray codes(std::initializer_list<std::pair<quint32, int>> list)
{
    LsbBitWriter bits;
    for (const auto &[code, width] : list)
        bits.put(code, width);
    return bits.finish();
}

class ShrinkHostile : public ::testing::TestWithParam<HostileStream>
{
};

TEST_P(ShrinkHostile, IsAnErrorAndNeverACrash) { expectRefused(makeShrinkDecoder, GetParam()); }

const QString kEndsEarly = QStringLiteral("the compressed data end early");

INSTANTIATE_TEST_SUITE_P(
    Streams, ShrinkHostile,
    ::testing::Values(
        HostileStream{"truncated", shrinkEncode(prose(20000)).left(3000), shrunk(20000), kEndsEarly},
        HostileStream{"input fails", shrinkEncode(prose(20000)).left(3000), shrunk(20000),
                      QStringLiteral("reading the compressed data failed"), true},
        HostileStream{"empty input for data", QByteArray(), shrunk(10), kEndsEarly},
        HostileStream{"code beyond the next free one", codes({{'a', 9}, {300, 9}}), shrunk(10),
                      QStringLiteral("a shrink code is used before it is defined")},
        HostileStream{"first code not a byte", codes({{257, 9}}), shrunk(10),
                      QStringLiteral("a shrink code is used before it is defined")},
        HostileStream{"unknown control code", codes({{'a', 9}, {256, 9}, {3, 9}}), shrunk(10),
                      QStringLiteral("an unknown shrink control code")},
        HostileStream{
            "code size past 13 bits",
            codes({{256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {256, 12}, {1, 12}, {256, 13}, {1, 13}}),
            shrunk(10), QStringLiteral("shrink codes grow past 13 bits")},
        // "a" "b" "ab", a clear frees both new codes, and 257 comes as the code being made from the
        // string before, 257 itself: it would be read forever.
        HostileStream{"a code made from itself", codes({{'a', 9}, {'b', 9}, {257, 9}, {256, 9}, {2, 9}, {257, 9}}),
                      shrunk(100), QStringLiteral("shrink codes refer to each other in a loop")},
        // The strings of a run are 1, 2, 3, ... bytes: the third crosses a declared size of 5.
        HostileStream{"more data than declared", shrinkEncode(QByteArray(100, 'x')), shrunk(5),
                      QStringLiteral("the compressed data hold more than the entry's size")}),
    labelName<HostileStream>);

} // namespace
