#pragma once

#include <QtGlobal>

#include <optional>

// A DOS timestamp's fields as the user sees them: local clock time.
struct DosFields
{
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

DosFields unpackDosDateTime(quint32 dosDateTime);
// Packs without a time-zone shift; the second is rounded down to even.
// Empty for a date that does not exist or lies outside 1980-2107.
std::optional<quint32> packDosDateTime(const DosFields &fields);
