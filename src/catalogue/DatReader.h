#pragma once

#include <QByteArray>
#include <QString>

class Catalogue;
class Prompter;

// Loads the DAT named by catalogue.datPath into the catalogue. Problems are
// reported through prompter.warning; the catalogue then holds the games read
// before the problem. quiet suppresses the progress window only.
void readDat(Catalogue &catalogue, Prompter &prompter, bool quiet);

// The same for DAT bytes already in memory; fileSize is the size the file
// system reported (at most that many bytes are read).
void readDatBytes(Catalogue &catalogue, const QByteArray &fileBytes, qint64 fileSize, Prompter &prompter, bool quiet);
