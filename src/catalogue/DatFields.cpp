/*
 * Turns a DAT date text into a DOS timestamp: parseDate reads the fields in a fixed order with
 * scanf-like integer reads and literal separators, then hands the numbers to packDate, which does
 * the packing.
 */
#include "catalogue/DatFields.h"

#include "base/ScanfNumber.h"

using ScanfNumber::scanInt;

namespace {
// A literal of the format; a backslash in the text stands for a slash.
inline bool scanLiteral(QStringView text, qsizetype &i, char16_t literal)
{
    if (i >= text.size())
        return false;
    // A backslash is accepted wherever a slash is expected, and nowhere else.
    const char16_t c = text[i].unicode();
    if (c != literal && !(literal == u'/' && c == u'\\'))
        return false;
    ++i;
    return true;
}
} // namespace

quint32 DatFields::parseDate(QStringView text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    qsizetype i = 0;
    // "%04d/%02d/%02d%02d:%02d:%02d": the first failure ends the scan.
    (void)(scanInt(text, i, 4, year) && scanLiteral(text, i, u'/') && scanInt(text, i, 2, month)
           && scanLiteral(text, i, u'/') && scanInt(text, i, 2, day) && scanInt(text, i, 2, hour)
           && scanLiteral(text, i, u':') && scanInt(text, i, 2, minute) && scanLiteral(text, i, u':')
           && scanInt(text, i, 2, second));
    // Fields the scan did not reach stay 0.
    return packDate(year, month, day, hour, minute, second);
}

quint32 DatFields::packDate(int year, int month, int day, int hour, int minute, int second)
{
    if (second > 59)
        second = 0;
    // 0x00210000 is year offset 0, month 1, day 1 in the high half: (1 << 5) | 1 = 0x21.
    if (year < 1980)
        return 0x00210000u;
    // For example, 1994/12/04 gives (14 << 9) | (12 << 5) | 4 = 0x1D84.
    const auto date = quint16((quint32(year - 1980) << 9) | (quint32(month) << 5) | quint32(day));
    // DOS stores seconds halved, so 12:00:31 gives (12 << 11) | 15 = 0x600F.
    const auto time = quint16((quint32(hour) << 11) | (quint32(minute) << 5) | quint32(second / 2));
    return (quint32(date) << 16) | time;
}
