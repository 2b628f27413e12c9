/*
 * Checks the static FileDump helpers on small inputs: deciding whether bytes are text, the layout
 * of the hex dump, pulling printable strings out of binary data, and case-insensitive search from
 * a start position.
 */
#include "reports/FileDump.h"
#include "common/TestUtil.h"

namespace {

TEST(FileDump, TextTestLooksForBytesBelowNine)
{
    // Tab, CR and LF are accepted, while a NUL or a backspace (0x08) makes the buffer not text.
    EXPECT_TRUE(FileDump::isText(QByteArray("line\tone\r\nline two\n")));
    EXPECT_FALSE(FileDump::isText(QByteArray("abc\0def", 7)));
    EXPECT_FALSE(FileDump::isText(QByteArray("abc\x08")));
}

TEST(FileDump, TwentyBytesGiveOneFullLineAndAShortOne)
{
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
        bytes.append(char(i == 1 ? 'A' : i == 2 ? 31 : i == 3 ? char(0x80) : i == 4 ? 127 : i));
    // A full row ends with a text column in which 0x80 shows as U+20AC and bytes 0x00 and 0x05 to
    // 0x0F show as dots. The four-byte last row stops after its hex bytes, with no text column.
    EXPECT_EQ(
        FileDump::hexDump(bytes),
        QStringLiteral("00000000  00 41 1F 80 7F 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F   .A\x1f\u20ac\x7f...........\r\n"
                       "00000010  10 11 12 13 "));
}

TEST(FileDump, StringsNeedFiveCharactersAndAnEnd)
{
    // HI is too short to list, and ABCDEFG has no end byte after it. Each string that qualifies
    // gets its own CRLF.
    EXPECT_EQ(FileDump::printableStrings(QByteArray("HELLO\0HI\0", 9)), QStringLiteral("HELLO\r\n"));
    EXPECT_EQ(FileDump::printableStrings(QByteArray("\x01"
                                                    "ABCDEFG")),
              QString());
    EXPECT_EQ(FileDump::printableStrings(QByteArray("ABCDE\x01VWXYZ\x02", 12)), QStringLiteral("ABCDE\r\nVWXYZ\r\n"));
}

TEST(FileDump, SearchIsCaseInsensitive)
{
    const QString text = QStringLiteral("Run DOS. Then dos again.");
    const qsizetype first = FileDump::findNext(text, QStringLiteral("dos"), 0);
    EXPECT_EQ(first, 4);
    // Starting one past the first hit at 4 finds the lower-case dos at 14. Starting past that
    // finds nothing.
    const qsizetype second = FileDump::findNext(text, QStringLiteral("dos"), first + 1);
    EXPECT_EQ(second, 14);
    EXPECT_EQ(FileDump::findNext(text, QStringLiteral("dos"), second + 1), -1);
}

} // namespace
