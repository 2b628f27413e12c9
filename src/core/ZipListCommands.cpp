/*
 * Builds the ZIP list's command table and the console -zipup mode. Each Command entry pairs an id,
 * a caption, a shortcut, a scope and an enabled test over the session with an action. Most actions
 * are wrapped in journaled(), which hands them a JournalRun so their changes can be undone;
 * Forget, Export Selection and Remove from list run without one. The helpers in the anonymous
 * namespace build a fresh WholeZipCommands over the scan's zip folder and rows for each call, and
 * add the checks that moving home and merging need before or after it. runZipUpMode opens one
 * journal run for a whole batch and turns the batch outcome into an exit status.
 */
#include "core/ZipListCommands.h"

#include "base/Prompter.h"
#include "base/SilentPrompter.h"
#include "core/CurationSession.h"
#include "core/DialogHost.h"
#include "core/RowRescan.h"
#include "core/UndoCommand.h"
#include "naming/CdizInfo.h"
#include "naming/EntryRecord.h"
#include "repair/WholeZipCommands.h"
#include "repair/ZipMerger.h"
#include "repair/ZipUp.h"

#include <QDateTime>
#include <QDir>

namespace {

using C = CommandContext;
using S = CurationSession;

// A negative first selected row means nothing is selected.
bool hasSelection(const ListTable &table) { return table.firstSelectedRow() >= 0; }
bool zipsSelected(const S &s) { return hasSelection(s.zipList()); }

WholeZipCommands wholeZips(C &c, JournalRun &run)
{
    return WholeZipCommands(c.session.scan().zipFolder, c.session.scan().zipRows(), c.prompter, run);
}

// Same as above, but with unjournaled() in place of a run, for the actions that are not recorded
// for undo.
WholeZipCommands wholeZips(C &c) { return wholeZips(c, unjournaled()); }

AskName askName(C &c)
{
    // The lambda captures c by reference, so the AskName must not outlive the CommandContext it
    // was built from.
    return [&c](QString &name) { return c.dialogs.askNewFilename(name); };
}

void moveToChosenFolder(C &c, JournalRun &run)
{
    S &s = c.session;
    QString chosen = c.prompter.chooseFolder(QStringLiteral("Move file(s) to..."), s.settings().defaultMovePath);
    // A cancelled dialog gives an empty string and leaves the settings alone.
    if (chosen.isEmpty())
        return;
    // The folder is remembered as chosen, before the separator is added below.
    s.settings().defaultMovePath = chosen;
    // Either '/' or the native separator counts as a trailing one; otherwise '/' is appended, e.g.
    // C:\Games becomes C:\Games/.
    if (!chosen.endsWith(u'/') && !chosen.endsWith(QDir::separator()))
        chosen += u'/';
    wholeZips(c, run).moveSelectedZips(chosen);
}

// Keeps the last message the name checker gave: the rule a name broke, and the name.
class CheckerVerdict : public SilentPrompter
{
public:
    void warning(const QString &text) override { last = text; }
    QString last;
};

// The checker's message for each selected ZIP whose name breaks the naming convention.
QStringList misnamedSelection(const S &s)
{
    QStringList misnamed;
    for (int row : s.zipList().selectedRows()) {
        const QString relative = s.scan().zipRows().relativePath(row);
        // A fresh verdict for each row, so a message from one name never carries over to the next.
        CheckerVerdict verdict;
        EntryRecord record;
        // If ParseName fails without giving a warning, the bare relative path stands in the list
        // instead of a message.
        if (!CdizInfo(verdict).ParseName(relative, false, record, true))
            misnamed << (verdict.last.isEmpty() ? relative : verdict.last.trimmed());
    }
    return misnamed;
}

// "Home" is the collection: a ZIP whose name breaks its convention goes there only after a Yes.
void moveHome(C &c, JournalRun &run)
{
    // Nothing is asked when every selected name parses; a No cancels the whole move, not only the
    // misnamed ZIPs.
    if (const QStringList misnamed = misnamedSelection(c.session); !misnamed.isEmpty()) {
        const QString question =
            QStringLiteral("%1 of the ZIP(s) to move home break the naming convention:\r\n").arg(misnamed.size())
            + misnamed.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nMove them into the collection all the same?");
        if (!c.prompter.question(question))
            return;
    }
    wholeZips(c, run).moveSelectedZips(c.session.settings().collectionPath);
}

// A merged ZIP is listed as it lands; when that is a sub-folder the list
// does not look into, the next Refresh drops it, so the user hears where it is.
void mergeSelected(C &c, JournalRun &run)
{
    S &s = c.session;
    const std::optional<QString> merged = MergeSelectedZips(s.scan(), c.prompter, s.flags().quietMode, run);
    // Nothing is said when the merge returns no name or when the list shows where it landed.
    if (merged && !listShows(s.scan(), *merged))
        c.prompter.information(QStringLiteral("The merged ZIP lies in a folder the list does not show:\r\n")
                               + QDir::toNativeSeparators(s.scan().zipFolder + *merged));
}

} // namespace

std::vector<Command> zipListCommands()
{
    using Id = CommandId;
    using Scope = CommandScope;
    const QString rename = QStringLiteral("Rename");
    const QString move = QStringLiteral("Move");
    return {
        {Id::AutoRenameSelected,
         QStringLiteral("Auto Rename Selected"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         journaled(QStringLiteral("Auto Rename Selected"),
                   [](C &c, JournalRun &run) {
                       // Only matches scoring at least the configured minimum are meant to rename,
                       // per the setting's name passed here.
                       wholeZips(c, run).autoRenameSelected(c.session.settings().autoRenameMinScore);
                   }),
         rename},
        {Id::RenameManually, QStringLiteral("Rename Manually"), QStringLiteral("F2"), Scope::ZipList, true,
         zipsSelected,
         journaled(QStringLiteral("Rename Manually"),
                   [](C &c, JournalRun &run) { wholeZips(c, run).renameManually(askName(c)); }),
         rename},
        {Id::RenameFromClipboard,
         QStringLiteral("Rename from clipboard"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         journaled(QStringLiteral("Rename from clipboard"),
                   [](C &c, JournalRun &run) {
                       wholeZips(c, run).renameFromClipboard(c.prompter.clipboardText(), askName(c));
                   }),
         rename},
        {Id::ForgetMatch,
         QStringLiteral("Forget"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         [](C &c) { wholeZips(c).forgetMatch(); },
         rename},
        {Id::DeleteZips, QStringLiteral("Delete"), QStringLiteral("Del"), Scope::ZipList, true, zipsSelected,
         journaled(QStringLiteral("Delete"), [](C &c, JournalRun &run) { wholeZips(c, run).deleteZipRows(true); })},
        {Id::MergeSelected, QStringLiteral("Merge Selected"), QStringLiteral("M"), Scope::ZipList, true,
         [](const S &s) {
             // Merge is enabled only with between 2 and 100 selected rows, inclusive: with 1 or
             // 101 selected the command is disabled.
             const size_t selected = s.zipList().selectedRows().size();
             return selected >= 2 && selected <= 100;
         },
         journaled(QStringLiteral("Merge Selected"), mergeSelected)},
        {Id::MoveToFolder,
         QStringLiteral("Browse"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         journaled(QStringLiteral("Move to folder"), moveToChosenFolder),
         move},
        {Id::MoveHome,
         QStringLiteral("Home"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         journaled(QStringLiteral("Move Home"), moveHome),
         move},
        {Id::ExportSelection,
         QStringLiteral("Export Selection"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         [](C &c) { wholeZips(c).exportSelection(c.session.settings().DOSBoxPath); }},
        {Id::RemoveFromList,
         QStringLiteral("Remove from list"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         [](C &c) { wholeZips(c).deleteZipRows(false); }},
        {Id::MoveFilesUp,
         QStringLiteral("Move Files Up"),
         {},
         Scope::FileList,
         true,
         // Only a ZIP shown with the "all files inside folder" row has anything to move.
         [](const S &s) { return !s.datView() && s.scan().folderWarning && !s.scan().shownZip().isEmpty(); },
         journaled(QStringLiteral("Move Files Up"),
                   [](C &c, JournalRun &run) {
                       S &s = c.session;
                       // The quiet flag comes from the session, so batch or silent runs do not
                       // stop for prompts.
                       MoveFilesUp(s.scan(), c.prompter, s.flags().quietMode, run);
                   }),
         QStringLiteral("Zip commands")},
        {Id::Undo,
         QStringLiteral("Undo"),
         QStringLiteral("Ctrl+Z"),
         Scope::ZipList,
         true,
         [](const S &s) { return s.journal().latestUndoable().has_value(); },
         [](C &c) { undoInWindow(c.session, c.prompter); },
         {},
         false,
         [](const S &s) {
             // The caption follows the latest undoable run, e.g. a summary captioned "Delete"
             // shows "Undo Delete"; with none it stays plain "Undo".
             const std::optional<JournalRunSummary> latest = s.journal().latestUndoable();
             return latest ? QStringLiteral("Undo ") + latest->caption : QStringLiteral("Undo");
         }},
    };
}

int runZipUpMode(CurationSession &session, const QString &fileSpec, bool recurse, QTextStream &out)
{
    // An empty pattern returns 2, which keeps it apart from the status 1 used for a failed log or
    // a failed ZIP.
    if (fileSpec.isEmpty()) {
        out << QStringLiteral("\r\nNo filename specified. (*.zip or *.* works)\r\n");
        return 2;
    }
    // The whole batch is one run: one -undo takes it back.
    const std::unique_ptr<JournalRun> run = session.journal().beginRun(QStringLiteral("-zipup"));
    // The current directory, the working folder and one timestamp are read once here and passed
    // into the batch.
    const ZipUpBatchOutcome outcome = ZipUpBatch(fileSpec, recurse, QDir::currentPath(), session.workingFolder(),
                                                 session.prompter(), QDateTime::currentDateTime(), *run);
    // A log that cannot be written is reported and yields 1 even if every ZIP went through;
    // otherwise the status is 0 only when the batch had no errors.
    if (!outcome.logWritten) {
        session.prompter().warning(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(outcome.logPath)
                                   + QStringLiteral(": ") + outcome.logFailure);
        return 1;
    }
    return outcome.errors == 0 ? 0 : 1;
}
