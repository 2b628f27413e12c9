#pragma once

#include "catalogue/DatReadResult.h"

#include <QByteArrayView>

class Catalogue;
class Progress;
class QIODevice;

// The text DAT format most collection managers read besides XML:
//
//   clrmamepro ( name "Set" description "..." )
//   game ( name "Title (1990)" rom ( name GAME.EXE size 1000 crc 89abcdef ) )
//
// read into the same catalogue as our own DATs, by the rules of our XML import.
namespace ClrMameDat {

// Whether a DAT's first bytes are this format: after an optional byte-order
// mark, blanks and comments, a "clrmamepro (" header, or a first game,
// machine, resource or set block with a "rom (" and none of our own file lines.
bool looksLikeClrMame(QByteArrayView head);

// Adds the games of the DAT on device (at most fileSize bytes, read in
// blocks) to the (purged) catalogue, in file order. game, machine, resource
// and set blocks are games; a game name not ending in ".zip" gets ".zip";
// "/" in file names becomes "\"; a file without a date gets the date an
// unreadable DAT date gives. A rom without a CRC or flagged nodump is left out
// and counted in skippedFiles. Unknown keys and blocks are skipped. What
// cannot be read is Corrupt, with the games before it kept, the line and
// what was expected in faultLine and fault; so is a DAT without a single
// game block (faultLine 0). The caller tells the user.
DatReadResult parse(Catalogue &catalogue, Progress &progress, QIODevice &device, qint64 fileSize);

} // namespace ClrMameDat
