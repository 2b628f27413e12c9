/*
 * Reads numbers from UTF-16 text the way C's scanf reads "%d" and "%x". One internal reader,
 * readDecimalAt, serves both scanInt, which has a width limit and advances the caller's index, and
 * readDecimal/parseDecimal, which have no limit. Each result carries the wrapped 32-bit value and
 * a saturated 64-bit one. parseHex is separate and never fails.
 */
#include "base/ScanfNumber.h"

#include <limits>

int ScanfNumber::hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

qsizetype ScanfNumber::skipSpace(QStringView text, qsizetype i)
{
    while (i < text.size() && ScanfNumber::isSpace(text[i]))
        ++i;
    return i;
}

namespace {
// The one decimal reader behind every "%d": white space is skipped, then at
// most width characters (sign included) are read. Nothing on a matching failure.
std::optional<ScanfNumber::Decimal> readDecimalAt(QStringView text, qsizetype &i, qsizetype width)
{
    i = ScanfNumber::skipSpace(text, i);
    // The width counts the sign but not the skipped space: "  -123" with width 3 reads "-12".
    const qsizetype end = width < text.size() - i ? i + width : text.size();
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    ScanfNumber::Decimal value;
    const qsizetype firstDigit = i;
    for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Unsigned arithmetic wraps modulo 2^32: "4294967297" leaves bits at 1.
        value.bits = value.bits * 10u + quint32(digit);
        // The test comes before multiplying, so clamped saturates at the qint64 maximum instead of
        // overflowing.
        value.clamped = value.clamped > (kMax - digit) / 10 ? kMax : value.clamped * 10 + digit;
    }
    if (i == firstDigit)
        return std::nullopt;
    if (negative) {
        // Negating in unsigned: "-1" gives 0xFFFFFFFF, which int() turns back into -1.
        value.bits = 0u - value.bits;
        value.clamped = -value.clamped;
    }
    return value;
}
} // namespace

bool ScanfNumber::scanInt(QStringView text, qsizetype &i, qsizetype width, int &out)
{
    const std::optional<Decimal> value = readDecimalAt(text, i, width);
    if (!value)
        return false;
    out = int(value->bits);
    return true;
}

quint32 ScanfNumber::parseHex(QStringView text)
{
    qsizetype i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The prefix is skipped even with no digit after it, so "0xZ" yields 0.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    quint32 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i].unicode());
        if (digit < 0)
            break;
        // Shifting drops high bits, so beyond eight digits only the last eight count.
        value = (value << 4) | quint32(digit);
    }
    return negative ? 0u - value : value;
}

std::optional<ScanfNumber::Decimal> ScanfNumber::readDecimal(QStringView text)
{
    qsizetype i = 0;
    // A width of text.size() can never end the read early.
    return readDecimalAt(text, i, text.size());
}

bool ScanfNumber::parseDecimal(QStringView text, quint32 &value)
{
    const std::optional<Decimal> read = readDecimal(text);
    if (!read)
        return false;
    value = read->bits;
    return true;
}
