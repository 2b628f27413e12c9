#pragma once

#include "catalogue/CatalogueTypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A "fixdat": a DAT of what a collection lacks, each game with only the
// files it is missing, for peers (and ourselves) to look for.
struct MissingGame
{
    QString name;                  // as the catalogue names it (the ZIP's file name)
    std::vector<FileRecord> files; // name, size, CRC and time as in the catalogue
};

enum class DatFormat { Ours, Xml };

// Our format (BOM, header, a block per game, CR LF), or the XML format, in
// which a game is named without ".zip" and paths use "/".
QByteArray formatFixDat(const DatHeader &header, const std::vector<MissingGame> &games, DatFormat format);

// XML when path ends in ".xml" (any case), our format otherwise.
DatFormat fixDatFormatFor(const QString &path);
