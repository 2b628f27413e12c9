/*
 * Checks that DatBlocks, which cuts DAT text into a header and game blocks, cuts the same way
 * however its input is split into chunks. The reference comes from `cutWholeText`, which cuts the
 * whole text in one go. `cutInChunks` feeds the same input in pieces of fixed size, and the two
 * results must match. A second test checks that block offsets are byte positions after the
 * byte-order mark, while the block text has CR LF folded to LF.
 */
#include "catalogue/DatBlocks.h"

#include "catalogue/DatCutOracle.h"
#include "common/TestUtil.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using datcut::cutInChunks;
using datcut::cutWholeText;

// Starts cut off at every possible chunk boundary, CR LF split between chunks,
// "game (" that is not a block start, multi-byte characters.
TEST(DatBlocks, ChunkedWalkCutsLikeTheWholeText)
{
    // Holds a "game (" inside a header comment, and "game (" followed by CR CR LF or by text, none
    // of which start a block. It also holds UTF-8 names, and ends in a bare "game (".
    const QByteArray lf =
        QByteArray("Tarvolend (\n\tName:n\n\tComment: a game (x\n")
        + "\ngame (\n\tname \"\xC3\x84 ONE.ZIP\"\n\tfile ( name A size 1 date 1994/01/01 00:00:00 crc 00000001 )\n)\n"
        + "\ngame (\r\r\n not a start\ngame (x\ngame (\n\tname \"TWO\"\n)\n\r\ngame (\n\tname \"\xE2\x82\xAC\"\n)\n"
        + "game (";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    // A second byte-order mark is text, and a sequence cut off at the end is replaced.
    const QByteArray inputs[] = {lf,
                                 crlf,
                                 QByteArray("\xEF\xBB\xBF") + crlf,
                                 QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + lf,
                                 lf + "\xE2\x82",
                                 QByteArray("no header at all\r\n"),
                                 QByteArray()};
    for (const QByteArray &input : inputs) {
        const QStringList expected = cutWholeText(input);
        // Chunk sizes from 1 byte up to 1 MiB, larger than any input here, so the set includes a
        // single-chunk walk.
        for (qsizetype chunk : {1, 2, 3, 5, 6, 7, 8, 13, 64, 1 << 20})
            EXPECT_EQ(cutInChunks(input, chunk), expected) << "chunk " << chunk << " input " << input.toStdString();
    }
    // Pins the reference itself, so a cut that found nothing in both paths would still fail.
    EXPECT_EQ(cutWholeText(lf).size(), 5);
}

TEST(DatBlocks, OffsetsCountBytesAfterTheByteOrderMark)
{
    const QByteArray bytes("\xEF\xBB\xBFTarvolend (\r\ngame (\r\n\tname \"A\"\r\n)\r\ngame (\r\n");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DatBlocks blocks(buffer, bytes.size(), 4);
    EXPECT_EQ(blocks.header(), u"Tarvolend (\n"_s);
    ASSERT_TRUE(blocks.next());
    // "Tarvolend (\r\n" is 13 bytes once the three BOM bytes are left out, so the first game
    // starts at 13.
    EXPECT_EQ(blocks.offset(), 13);
    EXPECT_EQ(blocks.block(), u"game (\n\tname \"A\"\n)\n");
    ASSERT_TRUE(blocks.next());
    // The first block is 8 + 11 + 3 = 22 bytes with its CR LFs, so the trailing "game (" starts at
    // 13 + 22 = 35; after it, next() reports the end.
    EXPECT_EQ(blocks.offset(), 35);
    EXPECT_FALSE(blocks.next());
}

} // namespace
