#pragma once

#include "catalogue/DatReadResult.h"

#include <QByteArray>
#include <QString>

class Catalogue;
class Prompter;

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
