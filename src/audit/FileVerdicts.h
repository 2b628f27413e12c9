#pragma once

#include "base/ColourCell.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <functional>

class Catalogue;
struct FileRecord;
struct ZipListing;

// Compares the listing with one catalogue game, file by file: writes the
// verdict bits into the listing's entries and the paired catalogue files, and
// inserts a missingFile placeholder for every catalogue file the ZIP lacks.
void compareZipWithGame(Catalogue &catalogue, ZipListing &listing, qint32 gameId);

// The file list's colour text for a verdict word.
CellColour fileColour(quint32 flags);

// "%d/%02d/%02d %02d:%02d:%02d" of a DOS date << 16 | time value.
QString formatDosDateTime(quint32 dosDateTime);
// Eight lower-case hexadecimal digits.
QString formatCrc(quint32 crc);

// The file list's six cells for one listing entry: colour, name, type, size,
// date, crc.
QStringList fileRowCells(const FileRecord &entry);
// The same six cells, each handed to cell in column order as a view that
// lives only during the call: "-audit -files" writes them out as they come,
// without six strings per file.
void visitFileRowCells(const FileRecord &entry, const std::function<void(QStringView)> &cell);

// Whether any catalogue file has this CRC-32 (whatever its size).
bool catalogueHasCrc(const Catalogue &catalogue, quint32 crc);

// The verdict sentences for the four low bits of a verdict word; replace is
// set when the sentence stands alone (replaces what came before).
struct LowBitsVerdict
{
    QString text;
    bool replace = false;
};
LowBitsVerdict lowBitsVerdict(quint32 flags, const QString &expectedName);
