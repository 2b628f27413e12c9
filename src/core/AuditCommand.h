#pragma once

#include "audit/CollectionScan.h"

#include <QString>

class CurationSession;
class QTextStream;

// What "-audit DAT FOLDER [-recurse] [-files] [-verify] [-report FILE]" asks for.
struct AuditRequest
{
    QString dat{};
    QString folder{};
    bool recurse = false; // walk the sub-folders too
    bool files = false;   // each ZIP's file rows after its own
    bool verify = false;  // decompress every scored ZIP and add "ok" or "bad"
    QString report{};     // the audit report's file; empty: none

    bool operator==(const AuditRequest &) const = default;
};

// Audits request.folder (its sub-folders too with recurse) against the DAT
// at request.dat, headless, as the window's scan does: the ignore list
// loaded, the DAT loaded while the folder is walked, every ZIP scored in list
// order under options (their rowScanned told each row as it is scored). The
// audit sets the options' beforeMatching and reportUnreadable itself. False,
// the user told why, when the folder is missing or the DAT cannot be used:
// not opened, no header, or refused before its first game.
bool auditFolder(CurationSession &session, const AuditRequest &request, ScanOptions options = {});

// Audits request.folder against request.dat headless on session and prints
// one line per ZIP (and, with files, its file rows) to out; the session's
// program folder holds TLignore.ini. Returns the exit status: 0 when the
// audit ran, 1 when the report could not be written, 2 when the folder or
// the DAT cannot be used.
int runAudit(CurationSession &session, const AuditRequest &request, QTextStream &out);
