#include "base/ScanfNumber.h"

#include <algorithm>

namespace {
// The C locale's isspace.
inline bool isScanfSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
} // namespace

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
    while (i < text.size() && isScanfSpace(text[i].unicode()))
        ++i;
    return i;
}

// One "%Nd" conversion at i: white space is skipped, then at most width
// characters (sign included) are read. False on a matching failure.
bool ScanfNumber::scanInt(QStringView text, qsizetype &i, qsizetype width, int &out)
{
    i = skipSpace(text, i);
    const qsizetype end = std::min(text.size(), i + width);
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    quint32 value = 0;
    const qsizetype firstDigit = i;
    while (i < end && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + quint32(text[i].unicode() - u'0');
        ++i;
    }
    if (i == firstDigit)
        return false;
    out = int(negative ? 0u - value : value);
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
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    quint32 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i].unicode());
        if (digit < 0)
            break;
        value = (value << 4) | quint32(digit);
    }
    return negative ? 0u - value : value;
}

bool ScanfNumber::parseDecimal(QStringView text, quint32 &value)
{
    qsizetype i = 0;
    int parsed = 0;
    // No width limit: the whole text is available to the conversion. Digits
    // beyond 32 bits wrap, as the unsigned arithmetic in scanInt does.
    if (!scanInt(text, i, text.size() + 1, parsed))
        return false;
    value = quint32(parsed);
    return true;
}
