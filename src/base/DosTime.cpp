/*
 * Converts a packed DOS date-time, date in the high 16 bits and time in the low, to fields and
 * back; unpacking takes the bits unchecked, packing refuses fields it cannot store.
 */
#include "base/DosTime.h"

#include <QDate>

DosFields unpackDosDateTime(quint32 dosDateTime)
{
    const quint32 date = dosDateTime >> 16;
    const quint32 time = dosDateTime & 0xFFFF;
    DosFields f;
    f.year = int((date >> 9) & 0x7F) + 1980;
    f.month = int((date >> 5) & 0x0F);
    f.day = int(date & 0x1F);
    f.hour = int((time >> 11) & 0x1F);
    f.minute = int((time >> 5) & 0x3F);
    // Seconds are stored in two-second steps: a stored 29 reads as 58.
    f.second = int(time & 0x1F) * 2;
    return f;
}

std::optional<quint32> packDosDateTime(const DosFields &f)
{
    // Seven year bits reach 1980 + 127 = 2107.
    if (f.year < 1980 || f.year > 2107 || !QDate::isValid(f.year, f.month, f.day) || f.hour < 0 || f.hour > 23
        || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59)
        return std::nullopt;
    const quint32 date = quint32(f.year - 1980) << 9 | quint32(f.month) << 5 | quint32(f.day);
    const quint32 time = quint32(f.hour) << 11 | quint32(f.minute) << 5 | quint32(f.second / 2);
    return date << 16 | time;
}
