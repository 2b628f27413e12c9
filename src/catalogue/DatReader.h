#pragma once

#include <QByteArray>
#include <QString>

class Catalogue;
class Prompter;

// How a DAT load ended. After Corrupt the catalogue holds the games read
// before the faulty one; the other failures leave it empty.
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

// Where the DAT's path came from, for the hint after a failed open.
enum class DatSource { Settings, CommandLine };

// Loads the DAT named by catalogue.datPath into the catalogue. Problems are
// reported through prompter.warning as well as in the result. quiet
// suppresses the progress window only.
DatReadResult readDat(Catalogue &catalogue, Prompter &prompter, bool quiet, DatSource source = DatSource::Settings);

// The same for DAT bytes already in memory; fileSize is the size the file
// system reported (at most that many bytes are read).
DatReadResult readDatBytes(Catalogue &catalogue, const QByteArray &fileBytes, qint64 fileSize, Prompter &prompter,
                           bool quiet);
