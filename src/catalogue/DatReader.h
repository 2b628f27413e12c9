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
    Status status = Status::Loaded;
    QString faultyGame; // the game whose entry could not be read (Corrupt)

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
