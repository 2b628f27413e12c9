#pragma once

#include <QStringView>
#include <QtGlobal>

// The number fields of a DAT file line, read the way the C library's scanf
// reads them, because DATs in circulation were written and read that way.
namespace DatFields {

// A DAT DATE ("1994/12/04 12:00:00", backslashes allowed for slashes) as a DOS
// timestamp: date in the high 16 bits, time in the low 16 bits. Fields that do
// not parse count as 0; seconds above 59 become 0; a year before 1980 gives
// 1980-01-01 00:00:00. Other values are packed unchecked, each half truncated
// to its 16 bits.
quint32 parseDate(QStringView text);

// The DOS timestamp parseDate gives for fields it read as these numbers.
quint32 packDate(int year, int month, int day, int hour, int minute, int second);

} // namespace DatFields
