/*
 * Gives the command table its rows for editing ZIPs. Each row carries an id, a caption, a
 * shortcut, a scope, a flag, an enabling predicate and an action, and some also carry a menu path.
 * Every action that changes files is wrapped in journaled, so one use becomes one undoable run.
 * Fix Zipfile is marked KeptByCommand and rescans its own rows, while the entry commands leave
 * rescanning to the wrapper. entryCommands builds a fresh EntryCommands for each call from the
 * session's scan, file list, catalogue, quiet flag and working folder, together with the run it
 * records into.
 */
#include "core/RepairCommands.h"

#include "core/CurationSession.h"
#include "core/DialogHost.h"
#include "core/UndoCommand.h"
#include "repair/EntryCommands.h"
#include "repair/FixZip.h"
#include "reports/FileListingExport.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

using C = CommandContext;
using S = CurationSession;

// A negative first selected row means the table has no selection.
bool hasSelection(const ListTable &table) { return table.firstSelectedRow() >= 0; }

// Entry commands work on the entries of the ZIP the file list shows: not on
// the catalogue files of the DAT view, and not on a ZIP merely selected.
bool entriesSelected(const S &s)
{
    // All three conditions must hold: a DAT view, an empty shown ZIP or an empty file-list
    // selection each disables the entry commands.
    return !s.datView() && !s.scan().shownZip().isEmpty() && hasSelection(s.fileList());
}

// Called without a run, the changes go to unjournaled(); here only Unzip to DOSBox is called that
// way.
EntryCommands entryCommands(C &c, JournalRun &run = unjournaled())
{
    S &s = c.session;
    return EntryCommands(s.scan(), s.fileList(), s.catalogue(), c.prompter, s.flags().quietMode, s.workingFolder(),
                         run);
}

// The folder that holds the collection folder: where an exported listing is offered to go.
QString collectionParent(const QString &zipFolder)
{
    // Trailing "/" characters are chopped, but never below one character, so a root "/" stays.
    // Example: "C:\roms\zips\" becomes "C:/roms/zips/", then "C:/roms/zips", and its parent path
    // "C:/roms" is returned as "C:\roms".
    QString folder = QDir::fromNativeSeparators(zipFolder);
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return QDir::toNativeSeparators(QFileInfo(folder).path());
}

std::function<void(C &)> exportListing(ListingColours colours, ListingTarget target)
{
    // Only the options are captured; the session is read when the command runs, so the listing is
    // of the ZIP shown at that moment.
    return [colours, target](C &c) {
        const S &s = c.session;
        exportFileListing(s.fileList(), s.scan().shownZip(), colours, target, collectionParent(s.scan().zipFolder),
                          c.prompter);
    };
}

AskName askName(C &c)
{
    // The callback captures c by reference, so it must not outlive the command call it was made
    // for.
    return [&c](QString &name) { return c.dialogs.askNewFilename(name); };
}

} // namespace

std::vector<Command> repairCommands()
{
    using Id = CommandId;
    using Scope = CommandScope;
    // Export rows are always enabled; an empty file list is left to exportFileListing.
    const auto always = [](const S &) { return true; };
    const QString exportToClipboard = QStringLiteral("Export File Listing/To Clipboard");
    const QString exportToFile = QStringLiteral("Export File Listing/To File");
    // This caption is the menu path shared by the four "Zip commands" rows.
    const QString zipCommands = QStringLiteral("Zip commands");
    return {
        {Id::UnzipToDosBox,
         QStringLiteral("Unzip to DOSBox"),
         {},
         Scope::ZipList,
         true,
         [](const S &s) { return hasSelection(s.zipList()); },
         [](C &c) { entryCommands(c).unzipToDosBox(c.session.settings().DOSBoxPath); }},
        {Id::FixZipfile,
         QStringLiteral("Fix Zipfile"),
         {},
         Scope::ZipList,
         true,
         [](const S &s) {
             // Fix Zipfile needs a selected ZIP and either a catalogue with games or auto-adding
             // of unknown ZIPs.
             return hasSelection(s.zipList()) && (s.catalogue().gameCount != 0 || s.scan().autoAddUnknown);
         },
         journaled(
             QStringLiteral("Fix Zipfile"),
             [](C &c, JournalRun &run) {
                 S &s = c.session;
                 // FixSelectedZips scans its own rows again, which is why this row passes
                 // KeptByCommand and the wrapper skips its rescan.
                 FixSelectedZips(s.scan(), s.catalogue(), c.prompter, s.flags().quietMode, run);
             },
             ChangedRows::KeptByCommand)},
        {Id::ExportListingToClipboard,
         QStringLiteral("No color"),
         {},
         Scope::FileList,
         true,
         always,
         exportListing(ListingColours::None, ListingTarget::Clipboard),
         exportToClipboard},
        {Id::ExportColourListingToClipboard,
         QStringLiteral("Color"),
         {},
         Scope::FileList,
         true,
         always,
         exportListing(ListingColours::ForumTags, ListingTarget::Clipboard),
         exportToClipboard},
        {Id::ExportListingToFile,
         QStringLiteral("No Color"),
         {},
         Scope::FileList,
         true,
         always,
         exportListing(ListingColours::None, ListingTarget::File),
         exportToFile},
        {Id::ExportColourListingToFile,
         QStringLiteral("Color"),
         {},
         Scope::FileList,
         true,
         always,
         exportListing(ListingColours::ForumTags, ListingTarget::File),
         exportToFile},
        {Id::DeleteFromZip, QStringLiteral("Delete from zip"), QStringLiteral("Del"), Scope::FileList, true,
         entriesSelected,
         journaled(QStringLiteral("Delete from zip"),
                   [](C &c, JournalRun &run) { entryCommands(c, run).deleteFromZip(); }),
         zipCommands},
        {Id::RenameZipFile, QStringLiteral("Rename File"), QStringLiteral("F2"), Scope::FileList, true, entriesSelected,
         journaled(QStringLiteral("Rename File"),
                   [](C &c, JournalRun &run) { entryCommands(c, run).renameZipFile(askName(c)); }),
         zipCommands},
        {Id::ExtractToZip,
         QStringLiteral("Extract to zip"),
         {},
         Scope::FileList,
         true,
         entriesSelected,
         journaled(QStringLiteral("Extract to zip"),
                   [](C &c, JournalRun &run) { entryCommands(c, run).extractToZip(askName(c)); }),
         zipCommands},
        {Id::ExtractHere,
         QStringLiteral("Extract here"),
         {},
         Scope::FileList,
         true,
         entriesSelected,
         journaled(QStringLiteral("Extract here"), [](C &c, JournalRun &run) { entryCommands(c, run).extractHere(); }),
         zipCommands},
        {Id::TouchFiles,
         QStringLiteral("Touch File"),
         {},
         Scope::FileList,
         true,
         entriesSelected,
         journaled(QStringLiteral("Touch File"),
                   [](C &c, JournalRun &run) {
                       // The dialog edits dosDateTime in place, and its return value tells
                       // touchFiles whether to go on.
                       entryCommands(c, run).touchFiles([&c](quint32 &dosDateTime, const QString &caption) {
                           return c.dialogs.askTimestamp(dosDateTime, caption);
                       });
                   }),
         zipCommands},
        {Id::AddToJunkArchive,
         QStringLiteral("Add to spam"),
         {},
         Scope::FileList,
         true,
         entriesSelected,
         journaled(QStringLiteral("Add to spam"),
                   [](C &c, JournalRun &run) { entryCommands(c, run).addToJunkArchive(c.session.junkArchivePath()); }),
         {},
         true},
        {Id::AddDroppedFiles,
         QStringLiteral("Add dropped files"),
         {},
         Scope::Window,
         false,
         [](const S &s) { return !s.datView() && s.zipList().selectedRows().size() == 1; },
         journaled(QStringLiteral("Add dropped files"),
                   [](C &c, JournalRun &run) {
                       // The dropped paths are taken from the session before the entry commands
                       // are built; the predicate allowed this only outside the DAT view with
                       // exactly one ZIP selected.
                       const QStringList paths = c.session.takeDroppedFiles();
                       entryCommands(c, run).addDroppedFiles(paths);
                   })},
    };
}
