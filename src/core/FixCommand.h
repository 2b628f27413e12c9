#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class Catalogue;
class CurationSession;
class JournalRun;
class Prompter;
class QTextStream;
class RepairJournal;
class ZipRows;

// What "-fix DAT FOLDER [-recurse] [-dryrun]" asks for.
struct FixRequest
{
    QString dat{};
    QString folder{};
    bool recurse = false;
    bool dryRun = false; // print the plan, change nothing

    bool operator==(const FixRequest &) const = default;
};

// One step of a repair plan, on one ZIP of the scanned folder.
struct FixAction
{
    enum class Kind {
        ZipUp,  // flatten a buried ZIP
        FixZip, // give its entries the catalogue's names and dates
        Rename, // give the ZIP its game's name
        Skip,   // a repair the ZIP needs but cannot safely get
    };

    Kind kind = Kind::Skip;
    QString zip;          // relative to the folder, native separators
    QString newName{};    // Rename: the new relative path
    qint32 gameId = -1;   // FixZip: the game whose names and dates it takes
    int renamedCount = 0; // FixZip: entries whose names change (letter case only)
    int redatedCount = 0; // FixZip: entries whose DOS time changes
    QString reason{};     // Skip: why

    bool operator==(const FixAction &) const = default;
};

// The actions in the order they are carried out: ZIP by ZIP in list order,
// and within one ZIP zip-up, then Fix Zipfile, then the rename.
using FixPlan = std::vector<FixAction>;

// What a plan is made from besides the rows.
struct FixPlanInput
{
    const Catalogue &catalogue;
    qint32 minRenameScore; // the autoRenameMinScore setting
    QString zipFolder;     // the rows' folder, ends in a separator
};

// The plan for the scored rows, in list order, from their records (verdict,
// game, score) and the listing of each qualifying ZIP as Fix Zipfile reads
// it (read again here). A row qualifies when it is matched to a game at a
// score of minRenameScore or more: it is zipped up when buried, fixed when
// it holds every game file and its entries differ from the game's only in
// letter case or DOS time, and renamed when it is not yet under the game's
// name and that name is free. Every other row (unreadable, unmatched, below
// the threshold, or perfect) gets nothing; a repair a qualifying row needs
// but cannot safely get is a skip with its reason.
FixPlan planFixes(const ZipRows &rows, const FixPlanInput &input);

// The one line an action prints: "zipup", "fixzip", "rename" or "skip",
// TAB-separated, paths relative to the folder with "/" separators, every
// cell escaped as in -audit output.
QString fixActionLine(const FixAction &action);

// Carries out plan on the ZIPs below zipFolder, one action at a time: each
// change is recorded in run before it is made and marked done or failed
// after. Prints the line of each action that succeeded (skips included);
// a failure is told to prompter with its reason and the run goes on.
// Returns the number of actions that failed.
int executeFixPlan(const FixPlan &plan, const QString &zipFolder, const Catalogue &catalogue, JournalRun &run,
                   Prompter &prompter, QTextStream &out);

// Whether the plan changes anything (a plan of skips alone does not).
bool planChangesFiles(const FixPlan &plan);

// Audits request.folder against request.dat as -audit does, plans the
// repairs and prints the plan (dry run) or carries it out, journaled in one
// run of journal (begun only when something is to change). Returns the exit
// status: 0 when every action succeeded (skips are no failures), 1 when one
// failed, 2 when the folder or the DAT cannot be used.
int runFix(CurationSession &session, const FixRequest &request, RepairJournal &journal, QTextStream &out);
