#pragma once

#include "catalogue/FixDatWriter.h"

#include <QStringList>
#include <QTextStream>

#include <vector>

class CurationSession;
class Prompter;

// What the scanned collection lacks: every game no ZIP matched, with all its
// files, and every matched game that is not perfect, with the files its ZIP
// does not hold (by size and CRC). A game without files is never missing.
// Reads each scanned ZIP's listing again.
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

// What "-fixdat DAT FOLDER OUT [-recurse]" asks for.
struct FixDatRequest
{
    QString dat{};
    QString folder{};
    QString out{}; // the fixdat written; XML when it ends in ".xml"
    bool recurse = false;

    bool operator==(const FixDatRequest &) const = default;
};

// Audits request.folder against request.dat and writes the fixdat to
// request.out. Returns the exit status: 0 written; 2 when the folder or the
// DAT cannot be used (a DAT refused before its first game included, so an
// empty fixdat never stands for "nothing missing") or the file could not be
// written.
int runFixDat(CurationSession &session, const FixDatRequest &request, QTextStream &out);
