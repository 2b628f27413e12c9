#pragma once

#include <QString>
#include <QtGlobal>

#include <utility>

// How a DAT load ended. After Corrupt the catalogue holds the games read
// before the faulty one; the other failures leave it empty. Every DAT format's
// reader returns one, and the loader turns it into what the user is told.
struct DatReadResult
{
    enum class Status { Loaded, OpenFailed, NoHeader, Corrupt };
    DatReadResult() = default;
    DatReadResult(Status status_, QString faultyGame_ = {}) : status(status_), faultyGame(std::move(faultyGame_)) {}

    Status status = Status::Loaded;
    QString faultyGame; // the game whose entry could not be read (Corrupt)
    // Where a text reader stopped and what it expected there ("expected ')'
    // to close rom"); with a fault the user is told these instead of the
    // general words. faultLine is 0 when no line applies (a ZIP refused).
    qint64 faultLine = 0;
    QString fault;
    // Files the DAT lists that the catalogue leaves out (no CRC, never dumped).
    qint64 skippedFiles = 0;

    // The catalogue can be audited against: whole, or whole up to a faulty entry.
    bool usable() const { return status == Status::Loaded || status == Status::Corrupt; }
};
