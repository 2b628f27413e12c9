#pragma once

#include "catalogue/FixDatWriter.h"

#include <QStringList>
#include <QTextStream>

#include <vector>

class CurationSession;
class Prompter;

// What the scanned collection lacks: every game no ZIP matched, with all its
// files, and every matched game that is not perfect, with the files its ZIP
// does not hold (by size and CRC). Reads each scanned ZIP's listing again.
std::vector<MissingGame> collectMissingGames(CurationSession &session);

struct FixDatSummary
{
    bool written = false;
    qsizetype games = 0;
    qsizetype files = 0;
};

// Writes the fixdat of the session's scan to path (XML when it ends in
// ".xml"), whole or not at all; the user is told why when it fails.
FixDatSummary writeFixDatFile(CurationSession &session, const QString &path, Prompter &prompter);

// "-fixdat DAT FOLDER OUT [-recurse]": audits FOLDER against DAT and writes
// the fixdat to OUT. Returns the exit status (0 written, 2 bad input or failure).
int runFixDat(CurationSession &session, const QStringList &args, QTextStream &out);
