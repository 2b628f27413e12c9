#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The local clock time of an instant packed as DOS date << 16 | time: years
// before 1980 become 1980 and years after 2107 become 2107 (month and day
// kept), seconds are rounded down to even.
quint32 packLocalDosDateTime(const QDateTime &when);
// A DOS date and time read as local clock time; out-of-range fields roll
// over into the next unit (month 13 is January of the next year).
QDateTime localDateTimeFromDos(quint32 dosDateTime);

// A file's last-write time as DOS date << 16 | time; 0 when its status cannot be read.
quint32 GetFileDosTime(const QString &path);

// A path that does not end in a separator names a file: its access and
// last-write times become the DOS time read as local time (without one, its
// present last-access time); true, or OperationError when the file is
// missing or its times cannot be set. A path ending in a separator names a
// folder: only its last-write time is set; false when that fails. Symbolic
// links are never followed.
bool SetFileDosTime(const QString &path, std::optional<quint32> dosDateTime);
