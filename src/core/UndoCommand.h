#pragma once

#include "core/Command.h"

#include <QString>
#include <QTextStream>

#include <functional>

class CurationSession;
class JournalRun;
class Prompter;
class RepairJournal;

// "-undo": takes back the newest run of the journal, last change first. One
// line per change taken back goes to out (TAB-separated, cells escaped as
// in -audit):
//   run<TAB>STARTED<TAB>CAPTION      first, the run being undone
//   rename<TAB>NEW<TAB>OLD           a moved or renamed file has its old name again
//   restore<TAB>PATH                 a rewritten or removed file has its old bytes again
//   remove<TAB>PATH                  a file the run made is moved into the undo store
// Each file left as it is goes to prompter (standard error in batch modes).
// "Nothing to undo." when there is no run. Returns 0 when every change was
// taken back (or there was none), 1 when a file was left alone.
int undoLastRun(RepairJournal &journal, QTextStream &out, Prompter &prompter);

// "-undo -list": the runs that can be undone, newest first, one line each:
//   run<TAB>STARTED<TAB>CAPTION<TAB>CHANGES
// or "Nothing to undo.". Returns 0.
int listRuns(const RepairJournal &journal, QTextStream &out);

// The window's "Undo": takes back the newest run, says in one box what was
// left alone, and scans again the rows of the files it named.
void undoInWindow(CurationSession &session, Prompter &prompter);

// Who makes the rows of the ZIPs a command changed true again.
enum class ChangedRows {
    Rescanned,     // after the command, from the changes it recorded
    KeptByCommand, // the command scans its rows itself
};

// A command's work as one undoable run named caption: body records its
// changes into the run, which ends when body returns or throws. The rows of
// the files it changed are then scanned again (rescanChangedZips), also
// after an error, for what was changed before it.
std::function<void(CommandContext &)> journaled(const QString &caption,
                                                std::function<void(CommandContext &, JournalRun &)> body,
                                                ChangedRows changedRows = ChangedRows::Rescanned);
