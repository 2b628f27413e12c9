#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

// Numbers read the way the C library's scanf reads them, because the files
// and settings they come from were written and read that way.
namespace ScanfNumber {

// The value of one hexadecimal digit; -1 for any other character.
int hexDigit(char16_t c);

// Index of the first character at or after i that is not C-locale white space.
qsizetype skipSpace(QStringView text, qsizetype i);
// The white space "%d" skips: blank and \t to \r, nothing beyond ASCII.
inline bool isSpace(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// One "%Nd" conversion at i: white space is skipped, then at most width
// characters (sign included) are read. False on a matching failure.
bool scanInt(QStringView text, qsizetype &i, qsizetype width, int &out);

// "%x": leading white space, optional sign, optional 0x, hexadecimal digits up
// to the first other character. No digits gives 0; the value wraps modulo 2^32.
quint32 parseHex(QStringView text);

// What one "%d" conversion reads: the 32-bit int it stores, and the number
// itself for comparing values an int cannot hold (file sizes up to 4 GiB,
// absurd years).
struct Decimal
{
    quint32 bits = 0;   // the value modulo 2^32, as the int receives it
    qint64 clamped = 0; // the value, clamped to +-(2^63 - 1)
};

// "%d" at the start of text: leading C-locale white space, an optional sign,
// then decimal digits up to the first other character, with no width limit.
// Nothing when there is no digit.
std::optional<Decimal> readDecimal(QStringView text);

// "%d" as readDecimal reads it. False when there is no digit; otherwise the
// int's bits as unsigned (wrapping modulo 2^32).
bool parseDecimal(QStringView text, quint32 &value);

} // namespace ScanfNumber
