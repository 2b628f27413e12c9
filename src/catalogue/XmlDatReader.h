#pragma once

#include "catalogue/DatReadResult.h"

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
// order: a <datafile> of <game> or <machine> elements, also inside <dir>
// elements at any depth, or a MAME list (<mame> of <machine> elements). A
// game name not ending in ".zip" gets ".zip" (the archive a game is kept in);
// "/" in file names becomes "\"; a file without a date gets the date an
// unreadable DAT date gives and kUndatedFileFlag; md5/sha1 attributes go to
// the catalogue's hash table. A <rom> with status "nodump" is skipped and
// counted; <disk> and <sample> elements are not files of the archive. Any
// other root is NoHeader; a fault in a game (malformed XML, a file without
// name, size or CRC, a name no ZIP can hold) is Corrupt, with the games
// before it kept; a document that yields no game at all is Corrupt with no
// game named. Where a fault is (line, and column in the fault's text) and
// how many roms were skipped come back in the result for the loader to tell.
DatReadResult parse(Catalogue &catalogue, Progress &progress, QIODevice &device, qint64 fileSize);

} // namespace XmlDat
