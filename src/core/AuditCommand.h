#pragma once

#include <QString>
#include <QStringList>

class CurationSession;
class QTextStream;

// "-audit DAT FOLDER [-recurse] [-files] [-report FILE]": audits FOLDER against
// DAT headless on session and prints one line per ZIP (and, with -files, its
// file rows) to out. args is the whole argument list; the session's program
// folder holds TLignore.ini. Returns the exit status: 0 when the audit ran, 2
// when the DAT cannot be opened or has no header, or an argument is missing.
int runAudit(CurationSession &session, const QStringList &args, QTextStream &out);
