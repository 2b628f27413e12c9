#pragma once

#include "catalogue/DatReader.h"

#include <QByteArrayView>

class Catalogue;
class Progress;
class QIODevice;

// The XML DAT format that collection managers share (<datafile>, <header>,
// <game> or <machine> holding <rom> elements), read into the same catalogue
// as our own DATs.
namespace XmlDat {

// Whether a DAT's first bytes are XML: after an optional byte-order mark and
// blanks, the first character is '<'. Our own DATs start with their header text.
bool looksLikeXml(QByteArrayView head);

// Adds the games of the XML DAT on device to the (purged) catalogue, in file
// order. A game name not ending in ".zip" gets ".zip" (the archive a game is
// kept in); "/" in file names becomes "\"; a file without a date gets the
// date an unreadable DAT date gives. No <datafile> is NoHeader; a fault in a
// game (malformed XML, a file without name, size or CRC) is Corrupt, with the
// games before it kept. The caller tells the user.
DatReadResult parse(Catalogue &catalogue, Progress &progress, QIODevice &device, qint64 fileSize);

} // namespace XmlDat
