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
    std::vector<FileRecord> files; // name, size, CRC, time and reader flags as in the catalogue
    // MD5/SHA-1 of files[i] at hashes[i]; empty when the DAT gave no file any.
    std::vector<FileHashes> hashes{};
};

enum class DatFormat { Ours, Xml };

// Our format (BOM, header, a block per game, CR LF), or the XML format, in
// which a game is named without ".zip", paths use "/", a file the DAT gave
// no date (kUndatedFileFlag) has no date attribute, and known MD5/SHA-1
// values are written back. In both, an empty file's CRC is 00000000, not the
// name hash the catalogue keys it by. A game without files is left out.
QByteArray formatFixDat(const DatHeader &header, const std::vector<MissingGame> &games, DatFormat format);

// XML when path ends in ".xml" (any case), our format otherwise.
DatFormat fixDatFormatFor(const QString &path);
