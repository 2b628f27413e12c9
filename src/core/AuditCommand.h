#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CurationSession;
class QTextStream;

// Audits folder against the DAT at dat, headless, as the window's scan does:
// the ignore list loaded, the DAT loaded while the folder is walked, every
// ZIP scored in list order and rowScanned (when set) told each row as it is
// scored. False, the user told why, when the folder is missing or the DAT
// cannot be used.
bool auditFolder(CurationSession &session, const QString &dat, const QString &folder, bool recurse,
                 const std::function<void(int row)> &rowScanned);

// "-audit DAT FOLDER [-recurse] [-files] [-verify] [-report FILE]": audits FOLDER against
// DAT headless on session and prints one line per ZIP (and, with -files, its
// file rows) to out. args is the whole argument list; the session's program
// folder holds TLignore.ini. Returns the exit status: 0 when the audit ran, 2
// when the DAT cannot be opened or has no header, or an argument is missing.
int runAudit(CurationSession &session, const QStringList &args, QTextStream &out);
