/*
 * Builds the program's table of commands (caption, key, scope, enabling rule and action for each)
 * and serves it to the window and the batch modes. The general commands are made here; on the
 * first call to allCommands() they are joined by those the repair, ZIP-list, database and report
 * code supply, and the whole table is stable-sorted once into menu order. command() finds an entry
 * by its id. runCommand runs an entry while the three lists hold their change notices, and turns a
 * thrown error into a warning. triggerCommand first asks the entry's enabling rule.
 */
#include "core/Commands.h"

#include "audit/FileVerdicts.h"
#include "audit/IgnoreListCommands.h"
#include "base/OperationError.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "catalogue/DatWriter.h"
#include "core/CurationSession.h"
#include "core/DatabaseCommands.h"
#include "core/DialogHost.h"
#include "core/FileViewing.h"
#include "core/RepairCommands.h"
#include "core/ReportCommands.h"
#include "core/VerifyCommand.h"
#include "core/ZipListCommands.h"

#include <algorithm>
#include <iterator>

namespace {

// Any negative first selected row counts as no selection.
bool hasSelection(const ListTable &table) { return table.firstSelectedRow() >= 0; }
bool always(const CurationSession &) { return true; }
bool datLoaded(const CurationSession &s) { return s.catalogue().datLoaded; }

// Fills the file list with the files of the game selected in the game list. The game is found by
// exact name, searching ids from 0 upward, and only the first game of that name is shown. Nothing
// happens when no game row is selected.
void showGameFiles(CurationSession &s)
{
    const int row = s.gameList().firstSelectedRow();
    if (row < 0)
        return;
    const QString name = s.gameList().cell(row, GameColumn::name);
    // Cleared before the search, so a name that no game has leaves the list empty.
    s.scan().clearFileList();
    for (quint32 id = 0; id < s.catalogue().gameCount; ++id) {
        const GameRecord *game = s.catalogue().findGame(qint32(id));
        if (!game || game->name != name)
            continue;
        for (const FileRecord &file : game->files) {
            QStringList cells = fileRowCells(file);
            // Catalogue files are shown uncoloured. The CRC is written as lower-case hex without
            // leading zeros, so a CRC of 0x00ab12cd shows as "ab12cd".
            cells[FileColumn::colour] = CellColours::plain.toString();
            cells[FileColumn::crc] = QString::number(file.crc, 16);
            s.fileList().appendRow(cells);
        }
        break;
    }
}

// Switches between the ZIP view and the DAT view, emptying the file list either way. On entering
// the DAT view it brings the game list up to date. When the selected ZIP row has been judged, it
// also selects the game of the same name and shows that game's files.
void toggleDatView(CurationSession &s)
{
    s.setDatView(!s.datView());
    s.scan().clearFileList();
    if (!s.datView())
        return;
    // The game the selected row proposes, or one named like its ZIP.
    QString wanted;
    // No selected row, or a row that is not judged, leaves wanted empty, so no game gets selected.
    // A judged row without a proposed name falls back to its relative path.
    if (const ZipRow *row = s.scan().zipRows().at(s.zipList().firstSelectedRow()); row && row->judged()) {
        wanted = row->proposedName();
        if (wanted.isEmpty())
            wanted = row->relativePath;
    }
    // Scans since it was last shown change what the games' colours say.
    s.updateGameList();
    // Deselecting first leaves the found game as the only selected row. The search compares names
    // exactly and stops at the first match.
    s.gameList().deselectAll();
    if (wanted.isEmpty())
        return;
    for (int r = 0; r < s.gameList().rowCount(); ++r) {
        if (s.gameList().cell(r, GameColumn::name) == wanted) {
            s.gameList().select(r);
            showGameFiles(s);
            return;
        }
    }
}

// An empty path (the chooser cancelled) changes nothing. The chosen path becomes the catalogue's
// path, the session's datFolders setting and the stored setting before the load. prepare() takes
// the catalogue's path from datFolders, so a later start points at the same file.
void loadDatFromChooser(CommandContext &c)
{
    CurationSession &s = c.session;
    const QString path = c.prompter.chooseOpenFile(QStringLiteral("Gimme a dat file please..."), s.catalogue().datPath,
                                                   QStringLiteral("dat files (*.dat)"));
    if (path.isEmpty())
        return;
    s.catalogue().datPath = path;
    s.settings().datFolders = path;
    storeSetting(QStringLiteral("datFolders"), path);
    s.loadDat();
}

// Writes a DAT from the current ZIP folder and listing. The writer's choices are asked through the
// dialog host, passed in as a callback.
void makeDat(CommandContext &c)
{
    CurationSession &s = c.session;
    makeDatFile(s.scan().zipFolder, s.catalogue(), s.zipListing(), s.settings(), c.prompter,
                [&c](MakeDatChoices &choices) { return c.dialogs.askMakeDatChoices(choices); });
}

// Each entry gives, in order: id, caption, key, scope, whether it is in its context menu, enabling
// rule and action; submenu, commitModeOnly and caption keep their defaults. allCommands() re-sorts
// the table, but entries missing from its menu order (Browse or Load .DAT, for example) keep the
// order given here.
std::vector<Command> buildCommands()
{
    using Id = CommandId;
    using Scope = CommandScope;
    using S = CurationSession;
    using C = CommandContext;
    return {
        {Id::BrowseZipFolder,
         QStringLiteral("Browse"),
         {},
         Scope::Window,
         true,
         always,
         [](C &c) { c.session.browseZipFolder(); }},
        {Id::OpenSettingsAndTools,
         QStringLiteral("Settings and Tools"),
         {},
         Scope::Window,
         true,
         always,
         [](C &c) {
             // Auto-adding is off while the dialog is open. Afterwards it takes the dialog's
             // return value, and whatever it was before is dropped.
             S &s = c.session;
             s.scan().autoAddUnknown = false;
             const bool autoAdd = c.dialogs.openSettingsAndTools();
             // A load in there replaced the catalogue behind an open DAT view.
             if (s.datView() && !s.gameListFilled())
                 s.fillGameList();
             s.scan().autoAddUnknown = autoAdd;
         }},
        {Id::ToggleDatView,
         QStringLiteral("DAT view"),
         {},
         Scope::Window,
         true,
         always,
         [](C &c) { toggleDatView(c.session); }},
        {Id::ToggleMissingGamesOnly,
         QStringLiteral("only missing games"),
         {},
         Scope::Window,
         false,
         [](const S &s) { return s.datView(); },
         [](C &c) {
             S &s = c.session;
             // Enabled only in the DAT view.
             s.setMissingGamesOnly(!s.missingGamesOnly());
             // The game whose files were shown may have left the list.
             s.scan().clearFileList();
             s.fillGameList();
         }},
        {Id::RefreshZipList, QStringLiteral("Refresh"), QStringLiteral("F5"), Scope::ZipList, true, always,
         [](C &c) { c.session.refreshZipList(); }},
        // Offered without a catalogue too: it then says what is missing rather than being greyed without a word.
        {Id::ScanSelected, QStringLiteral("Scan"), QStringLiteral("S"), Scope::ZipList, true,
         [](const S &s) { return !s.datView() && s.zipList().rowCount() > 0; }, [](C &c) { c.session.scanZips(); }},
        {Id::ShowZipFiles, QStringLiteral("Show Files"), QStringLiteral("\\"), Scope::ZipList, false,
         [](const S &s) { return !s.datView() && hasSelection(s.zipList()); },
         [](C &c) {
             // The view is checked again here because runCommand skips the enabling rule.
             if (!c.session.datView())
                 c.session.scan().showZipFiles();
         }},
        {Id::ShowGameFiles,
         QStringLiteral("Show Files"),
         {},
         Scope::GameList,
         false,
         [](const S &s) { return hasSelection(s.gameList()); },
         [](C &c) { showGameFiles(c.session); }},
        {Id::AddToDatabase,
         QStringLiteral("Add to database"),
         {},
         Scope::FileList,
         true,
         always,
         [](C &c) {
             // Marking the game list unfilled makes the next updateGameList() rebuild it rather
             // than only recolour it, so the added game gets a row.
             c.session.scan().appendGameFromListing();
             c.session.setGameListFilled(false);
         }},
        {Id::AddToDat,
         QStringLiteral("Add to .dat file"),
         {},
         Scope::FileList,
         true,
         datLoaded,
         [](C &c) {
             // The game goes into the catalogue first, and into the DAT file only when that
             // succeeded.
             S &s = c.session;
             // A game already in the catalogue is not written to the DAT twice.
             if (!s.scan().appendGameFromListing())
                 return;
             s.setGameListFilled(false);
             appendGameToDat(s.catalogue(), s.scan().shownZipPath(), s.zipListing(), c.prompter);
         }},
        {Id::ViewFile,
         QStringLiteral("View File"),
         {},
         Scope::FileList,
         true,
         [](const S &s) { return s.fileList().selectedRows().size() == 1; },
         [](C &c) {
             // Enabled only when exactly one file row is selected.
             const S &s = c.session;
             // The ZIP the list shows: a scan since may have refilled the listing.
             ViewZipFile(s.datView(), s.scan(), s.fileList(), s.workingFolder(), c.prompter, c.dialogs);
         }},
        {Id::AddToIgnoreList,
         QStringLiteral("Add to Ignore List"),
         {},
         Scope::FileList,
         true,
         always,
         [](C &c) { addSelectionToIgnoreList(c.session.ignoreList(), c.session.fileList(), c.prompter); }},
        {Id::FileInfo,
         QStringLiteral("File Info"),
         {},
         Scope::FileList,
         true,
         always,
         [](C &c) { c.session.scan().showFileVerdict(); }},
        {Id::LoadDat, QStringLiteral("Load .DAT"), {}, Scope::SettingsAndTools, true, always, loadDatFromChooser},
        {Id::ShowDatInfo,
         QStringLiteral(".DAT info"),
         {},
         Scope::SettingsAndTools,
         true,
         datLoaded,
         [](C &c) { c.dialogs.showDatInfo(c.session.catalogue()); }},
        {Id::MakeDat, QStringLiteral("Make a .dat file"), {}, Scope::SettingsAndTools, true, always, makeDat},
        {Id::VerifySelected,
         QStringLiteral("Verify Contents"),
         {},
         Scope::ZipList,
         true,
         [](const S &s) { return hasSelection(s.zipList()); },
         [](C &c) { verifySelectedZips(c.session, c.prompter); }},
        {Id::EditIgnoreList,
         QStringLiteral("Ignore files configuration"),
         {},
         Scope::SettingsAndTools,
         true,
         always,
         [](C &c) { c.dialogs.editIgnoreList(c.session.ignoreList()); }},
        {Id::OpenAdvertDetector,
         QStringLiteral("Ad Quellion"),
         {},
         Scope::SettingsAndTools,
         true,
         [](const S &s) { return s.flags().commitMode; },
         [](C &c) { c.dialogs.openAdvertDetector(); }},
    };
}

} // namespace

// Built on the first call only (a function-local static) and returned by reference from then on.
// The subsystems' lists are moved in after the general commands.
const std::vector<Command> &allCommands()
{
    static const std::vector<Command> commands = [] {
        std::vector<Command> all = buildCommands();
        std::ranges::move(repairCommands(), std::back_inserter(all));
        std::ranges::move(zipListCommands(), std::back_inserter(all));
        std::ranges::move(databaseCommands(), std::back_inserter(all));
        std::ranges::move(reportCommands(), std::back_inserter(all));
        // Menus list their items in this order, whichever subsystem adds them.
        using Id = CommandId;
        // Ids not listed here rank after every listed one (their rank is the list's size). The
        // stable sort keeps those unlisted ids in the order they were built.
        static const std::vector<CommandId> menuOrder = {
            Id::Undo,
            Id::AutoRenameSelected,
            Id::RenameManually,
            Id::RenameFromClipboard,
            Id::ForgetMatch,
            Id::DeleteZips,
            Id::RefreshZipList,
            Id::ScanSelected,
            Id::MergeSelected,
            Id::MoveToFolder,
            Id::MoveHome,
            Id::UnzipToDosBox,
            Id::CommitSelected,
            Id::FixZipfile,
            Id::VerifySelected,
            Id::ExportSelection,
            Id::RemoveFromList,
            Id::ExportListingToClipboard,
            Id::ExportColourListingToClipboard,
            Id::ExportListingToFile,
            Id::ExportColourListingToFile,
            Id::AddToDatabase,
            Id::AddToDat,
            Id::ViewFile,
            Id::AddToIgnoreList,
            Id::DeleteFromZip,
            Id::RenameZipFile,
            Id::ExtractToZip,
            Id::ExtractHere,
            Id::TouchFiles,
            Id::MoveFilesUp,
            Id::FileInfo,
            Id::AddToJunkArchive,
        };
        // Linear search through menuOrder for each comparison.
        const auto rank = [](CommandId id) {
            const auto at = std::find(menuOrder.begin(), menuOrder.end(), id);
            return at == menuOrder.end() ? menuOrder.size() : std::size_t(at - menuOrder.begin());
        };
        std::stable_sort(all.begin(), all.end(),
                         [&rank](const Command &x, const Command &y) { return rank(x.id) < rank(y.id); });
        return all;
    }();
    return commands;
}

// Linear search by id. The assertion expects every id used here to have an entry; Count has none.
const Command &command(CommandId id)
{
    const auto &commands = allCommands();
    const auto it = std::find_if(commands.begin(), commands.end(), [id](const Command &c) { return c.id == id; });
    Q_ASSERT(it != commands.end());
    return *it;
}

// The holds are made before the try block, so their destructors release them, and the listeners
// hear once, both on return and after a caught error. The game list is released first, then the
// file list, then the ZIP list.
bool runCommand(CommandId id, CommandContext &context)
{
    CurationSession &s = context.session;
    // Listeners hear once, after the command, whatever it changed; the views
    // take batches meanwhile, so a long scan shows its rows as they come.
    ListTable::Hold zipHold(s.zipList());
    ListTable::Hold fileHold(s.fileList());
    ListTable::Hold gameHold(s.gameList());
    try {
        command(id).run(context);
        return true;
    } catch (const OperationError &error) {
        context.prompter.warning(error.message());
    } catch (const std::exception &error) {
        context.prompter.warning(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

bool triggerCommand(CommandId id, CommandContext &context)
{
    // A command whose enabling rule says no does nothing and reports false, the same result as a
    // failed run.
    if (!command(id).enabled(context.session))
        return false;
    return runCommand(id, context);
}
