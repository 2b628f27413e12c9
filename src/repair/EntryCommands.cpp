/*
 * Carries out the file-list commands on entries of the ZIP being shown: delete, rename, extract
 * beside the ZIP, copy into another or a new ZIP, change dates and add to a junk archive, plus
 * adding dropped files to, and unzipping, the ZIP selected in the ZIP list. Each command maps
 * selected rows to entry indices through the CollectionScan and, before touching an index,
 * confirms that it still holds the expected name. Each write to a ZIP, and each file extracted
 * beside one, is wrapped in a JournaledChange recorded as a create or a rewrite. Commands that
 * change the shown ZIP list it again, since indices and records move.
 */
#include "repair/EntryCommands.h"

#include "archive/ZipEditRoutines.h"
#include "archive/ZipEditor.h"
#include "audit/AuditTypes.h"
#include "audit/FileVerdicts.h"
#include "base/ColourCell.h"
#include "base/ListTable.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "catalogue/Catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

QString withoutLeadingSeparators(const QString &name)
{
    // Counts leading backslashes and slashes, so "\/a\b.txt" keeps "a\b.txt" and a name of
    // separators only becomes empty.
    qsizetype lead = 0;
    while (lead < name.size() && (name[lead] == u'\\' || name[lead] == u'/'))
        ++lead;
    return name.mid(lead);
}

// The last component of an entry name; empty for a folder entry.
QString bareName(const QString &entryName) { return entryName.mid(entryName.lastIndexOf(u'\\') + 1); }

} // namespace

EntryCommands::EntryCommands(CollectionScan &scan, ListTable &fileList, const Catalogue &catalogue, Prompter &prompter,
                             bool quiet, const QString &workingFolder, JournalRun &journal)
    : m_scan(scan), m_rows(scan.zipRows()), m_fileList(fileList), m_catalogue(catalogue), m_prompter(prompter),
      m_quiet(quiet), m_workingFolder(workingFolder), m_journal(journal)
{
}

int EntryCommands::recordZipChange(const QString &path)
{
    // Whether the file exists decides the journal kind: an existing ZIP is a rewrite, a missing
    // one a create.
    return PathTaken(path) ? m_journal.recordRewrite(path) : m_journal.recordCreate(path);
}

EntryCommands::EntryCommands(CollectionScan &scan, ListTable &fileList, const Catalogue &catalogue, Prompter &prompter,
                             bool quiet)
    : EntryCommands(scan, fileList, catalogue, prompter, quiet, QDir::tempPath())
{
}

QString EntryCommands::entryNameOfRow(const ListTable &fileList, int row)
{
    // The entry name is rebuilt from the name and type columns: "GAME" and "EXE" give "GAME.EXE",
    // an empty type leaves the name alone, and a trailing dot is dropped.
    QString name = fileList.cell(row, FileColumn::name);
    const QString type = fileList.cell(row, FileColumn::type);
    if (!type.isEmpty())
        name += u'.' + type;
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

QString EntryCommands::replaceQuestion(const QString &path)
{
    return QStringLiteral("This file already exists:\r\n") + path + QStringLiteral("\r\nReplace it?");
}

QString EntryCommands::deleteQuestion(int count, const QString &relativeZip)
{
    return QStringLiteral("Delete %1 file(s) from %2?")
        .arg(QString::number(count), QDir::toNativeSeparators(relativeZip));
}

QString EntryCommands::alreadyThereRefusal(const QStringList &paths)
{
    return QStringLiteral("Not extracted, a file of that name is already there:\r\n")
           + paths.join(QStringLiteral("\r\n"));
}

const CollectionScan::ShownEntry *EntryCommands::entryOfRow(int row) const
{
    // Callers treat a null result as a row with no entry and pass over it or stop.
    return m_scan.shownEntry(m_scan.entryIndexOfRow(row));
}

QString EntryCommands::listedName(const CollectionScan::ShownEntry &entry) const
{
    // Drops as many leading characters as the common folder has, so "GAMES\A.EXE" under common
    // folder "GAMES\" is listed as "A.EXE".
    return entry.name.mid(m_scan.shownCommonFolder().size());
}

void EntryCommands::deleteFromZip()
{
    const QString zip = m_scan.shownZipPath();
    const std::vector<int> rows = m_fileList.selectedRows();
    if (zip.isEmpty() || rows.empty())
        return;
    // Named, so it is never mistaken for the ZIP list's delete of whole ZIPs.
    if (!m_prompter.question(deleteQuestion(int(rows.size()), m_scan.shownZip())))
        return;
    ZipEditor editor;
    editor.openForUpdate(zip);
    std::vector<int> doomed;
    // Every selected row is resolved before anything is deleted; a row whose index no longer holds
    // its name stops the loop with a warning, and the indices gathered up to then are still
    // deleted.
    for (int row : rows) {
        const CollectionScan::ShownEntry *entry = entryOfRow(row);
        const int index = m_scan.entryIndexOfRow(row);
        if (!entry || !EntryStillNamed(editor, index, entry->name)) {
            m_prompter.warning(QStringLiteral("Error modifying zip file"));
            break;
        }
        doomed.push_back(index);
    }
    // One deletion of every index found: indices shift only after it.
    editor.deleteEntries(doomed);
    // The rewrite is recorded before close writes the ZIP, and done marks it complete once close
    // returns.
    JournaledChange change(m_journal, m_journal.recordRewrite(zip));
    editor.close();
    change.done();
    m_scan.showShownZipAgain();
}

void EntryCommands::renameZipFile(const AskName &askName)
{
    const QString zip = m_scan.shownZipPath();
    const int row = m_fileList.firstSelectedRow();
    const CollectionScan::ShownEntry *entry = entryOfRow(row);
    if (zip.isEmpty() || !entry)
        return;
    // oldName lets RenameZipEntryAt confirm that the index still names this entry; the user edits
    // the listed name, and the common folder is put back in front of the trimmed answer.
    const QString oldName = entry->name;
    QString entered = listedName(*entry);
    if (!askName(entered))
        return;
    entered.replace(u'\t', u' ');
    JournaledChange change(m_journal, m_journal.recordRewrite(zip));
    const ZipEditResult result =
        RenameZipEntryAt(zip, m_scan.entryIndexOfRow(row), oldName,
                         m_scan.shownCommonFolder() + withoutLeadingSeparators(entered.trimmed()), m_prompter, m_quiet);
    // finish takes whether the rename was done; a false return is warned about.
    if (!change.finish(result == ZipEditResult::Done))
        m_prompter.warning(QStringLiteral("Something bad happened\r\n"));
    m_scan.showShownZipAgain();
}

std::vector<std::pair<int, QString>> EntryCommands::extractHere()
{
    std::vector<std::pair<int, QString>> extracted;
    const QString zip = m_scan.shownZipPath();
    if (zip.isEmpty())
        return extracted;
    ZipEditor editor;
    editor.openForUpdate(zip);
    QStringList taken;
    for (int row : m_fileList.selectedRows()) {
        const CollectionScan::ShownEntry *entry = entryOfRow(row);
        const int index = m_scan.entryIndexOfRow(row);
        // A row the ZIP no longer holds is passed over, as a name not found is.
        if (!entry || !EntryStillNamed(editor, index, entry->name))
            continue;
        // A name ending in a backslash is a folder entry; it is extracted without the target and
        // existence checks and without a journal record.
        if (entry->name.endsWith(u'\\')) {
            editor.extractEntry(index, m_scan.zipFolder);
            continue;
        }
        const QString target = ExtractionTarget(m_scan.zipFolder, entry->name);
        if (target.isEmpty())
            continue; // a name that would land outside the folder
        // Only new files: undo then takes the extraction back by removing
        // them, and no file of the user's (the ZIPs of the list among them)
        // is ever written over.
        if (PathTaken(target)) {
            taken << QDir::toNativeSeparators(target);
            continue;
        }
        // written receives the path actually written, returned to the caller with its row.
        QString written;
        JournaledChange change(m_journal, m_journal.recordCreate(target));
        if (change.finish(editor.extractEntry(index, m_scan.zipFolder, QString(), &written)))
            extracted.emplace_back(row, written);
    }
    // The editor here only read, so it is discarded.
    editor.discard();
    if (!taken.isEmpty())
        m_prompter.warning(alreadyThereRefusal(taken));
    return extracted;
}

void EntryCommands::copyRowsToRoot(const std::vector<int> &rows, const QString &targetPath)
{
    ZipEditor source;
    source.openForUpdate(m_scan.shownZipPath());
    // Into the shown ZIP itself: one editor reads and writes it.
    const bool intoSource = SameExistingFile(targetPath, source.path());
    ZipEditor other;
    ZipEditor &target = intoSource ? source : other;
    // Any other target is opened for update when it exists and created otherwise.
    if (!intoSource) {
        if (PathTaken(targetPath))
            target.openForUpdate(targetPath);
        else
            target.createNew(targetPath);
    }
    // Files unpacked where a raw copy cannot serve; they must last until the target is written.
    std::unique_ptr<QTemporaryDir> scratch;
    bool added = false;
    for (int row : rows) {
        const CollectionScan::ShownEntry *entry = entryOfRow(row);
        const int index = m_scan.entryIndexOfRow(row);
        if (!entry || !EntryStillNamed(source, index, entry->name))
            continue;
        const QString bare = bareName(entry->name);
        if (bare.isEmpty())
            continue; // a folder has no content to store
        // Entries are stored at the target's root under their bare name, and one whose bare name
        // is already there is warned about and skipped.
        if (target.findEntry(bare)) {
            m_prompter.warning(QStringLiteral("This file already exists in the zip!\r\n") + listedName(*entry));
            continue;
        }
        // A raw copy keeps the data, CRC and date; it is stored under the
        // entry's own name first, so that name must be free in the target.
        if (!intoSource && !target.findEntry(entry->name)) {
            target.copyEntryFrom(source, index);
            // The copied entry is appended last, so entryCount() - 1 is its index for the rename
            // to the bare name.
            target.renameEntry(target.entryCount() - 1, bare);
            added = true;
            continue;
        }
        // The scratch folder is made on first need only, and QTemporaryDir removes it when scratch
        // goes out of scope, after the target has been written.
        if (!scratch) {
            QDir().mkpath(m_workingFolder);
            scratch = std::make_unique<QTemporaryDir>(
                QDir(m_workingFolder).filePath(QStringLiteral("TarvolendEntry-XXXXXX")));
        }
        QString unpacked;
        // An unusable scratch folder stops the whole copy; entries already added are still written
        // below.
        if (!scratch->isValid()) {
            m_prompter.warning(QStringLiteral("Cannot make a folder in the workspace:\r\n") + m_workingFolder);
            break;
        }
        if (!source.extractEntry(index, scratch->path(), bare, &unpacked))
            continue;
        target.addFile(unpacked, bare);
        // The source entry's DOS time is set on the newly added last entry, so the date matches
        // what a raw copy keeps.
        target.setEntryDosTime(target.entryCount() - 1, source.entryInfo(index).dosDateTime());
        added = true;
    }
    // The target is written and journaled only when something was added; otherwise nothing is
    // recorded.
    if (added) {
        JournaledChange change(m_journal, recordZipChange(targetPath));
        target.close();
        change.done();
    }
    target.discard();
    source.discard();
}

void EntryCommands::extractToZip(const AskName &askName)
{
    const QString relative = m_scan.shownZip();
    const std::vector<int> rows = m_fileList.selectedRows();
    if (relative.isEmpty() || rows.empty())
        return;
    // The offered target is the shown ZIP's proposed name in the shown ZIP's folder: "DOS/old.zip"
    // with proposed name "New.zip" offers "DOS/New.zip"; with no proposed name the current name is
    // offered.
    const ZipRow *shownRow = m_rows.at(m_rows.find(relative));
    const QString game = shownRow ? shownRow->proposedName() : QString();
    const qsizetype cut = std::max(relative.lastIndexOf(u'/'), relative.lastIndexOf(u'\\'));
    const QString folderPart = relative.left(cut + 1);
    QString target = game.isEmpty() ? relative : folderPart + game;
    if (!askName(target) || target.isEmpty())
        return;

    Progress progress(m_prompter, m_quiet, QStringLiteral("Unzipping file..."));
    copyRowsToRoot(rows, m_scan.zipFolder + target);
    // A ZIP the copy newly created is appended to the ZIP list; one already listed, or never
    // written, is not.
    if (m_rows.find(target) < 0 && PathTaken(m_scan.zipFolder + target))
        m_rows.append(target);
    m_scan.showShownZipAgain();
}

void EntryCommands::touchFiles(const AskTimestamp &askTimestamp)
{
    const QString zip = m_scan.shownZipPath();
    if (zip.isEmpty())
        return;
    for (int row : m_fileList.selectedRows()) {
        const CollectionScan::ShownEntry *entry = entryOfRow(row);
        if (!entry)
            continue;
        // Copied: showing the ZIP again replaces the record.
        const QString name = entry->name;
        quint32 when = entry->dosDateTime;
        // askTimestamp edits when in place, starting from the entry's current time and shown with
        // its listed name and that time; a refusal skips the entry.
        if (!askTimestamp(when, listedName(*entry) + QStringLiteral("  ") + formatDosDateTime(when)))
            continue;
        // Each accepted time is its own journaled rewrite, with the index and name checked again
        // by SetZipEntryTimeAt.
        JournaledChange change(m_journal, m_journal.recordRewrite(zip));
        change.finish(SetZipEntryTimeAt(zip, m_scan.entryIndexOfRow(row), name, when, m_prompter, m_quiet)
                      == ZipEditResult::Done);
    }
    m_scan.showShownZipAgain();
}

void EntryCommands::addToJunkArchive(const QString &junkArchive)
{
    const std::vector<int> rows = m_fileList.selectedRows();
    if (junkArchive.isEmpty() || m_scan.shownZip().isEmpty() || rows.empty())
        return;
    // The junk archive's folder is made first, so copyRowsToRoot can create the archive inside it.
    QDir().mkpath(QFileInfo(junkArchive).absolutePath());
    copyRowsToRoot(rows, junkArchive);
    for (int row : rows) {
        const CollectionScan::ShownEntry *entry = entryOfRow(row);
        if (!entry)
            continue;
        // Each selected entry is looked up in the catalogue by size and CRC-32; a known content
        // gives one warning per row with its otherGameCount.
        if (const ContentIndexEntry *content = m_catalogue.findContent(makeContentKey(entry->size, entry->crc)))
            m_prompter.warning(QString::asprintf("This spammy file exists in %d zips.  Delete 'em too?",
                                                 content->otherGameCount));
    }
}

void EntryCommands::addDroppedFiles(const QStringList &paths)
{
    // Exactly one ZIP must be selected in the ZIP list; a drop with several or none selected is
    // ignored.
    if (m_rows.table().selectedRows().size() != 1)
        return;
    const QString zip = m_scan.zipFolder + m_rows.relativePath(m_rows.table().firstSelectedRow());
    for (const QString &path : paths) {
        // A folder has no content to store.
        if (QFileInfo(path).isFile()) {
            // Each dropped file is its own journaled change, so when the ZIP did not exist the
            // first file is recorded as a create and later ones as rewrites.
            JournaledChange change(m_journal, recordZipChange(zip));
            change.finish(AddFileToZip(zip, path, m_prompter));
        }
    }
    m_scan.showZipFiles();
}

void EntryCommands::unzipToDosBox(const QString &dosBoxFolder)
{
    // A negative row means no ZIP is selected.
    const int row = m_rows.table().firstSelectedRow();
    // Without a DOSBox folder the names would land below the file-system root.
    if (row < 0 || dosBoxFolder.trimmed().isEmpty())
        return;
    // The folder and its parents are made before unpacking; on failure a warning is shown and
    // nothing is unpacked, and otherwise each existing file is replaced only when the user agrees
    // to replaceQuestion.
    if (!QDir().mkpath(dosBoxFolder)) {
        m_prompter.warning(QStringLiteral("Cannot make the DOSBox folder:\r\n") + dosBoxFolder);
        return;
    }
    // Entries that cannot be unpacked, or whose files were kept, are simply missing from the folder.
    UnzipAll(m_scan.zipFolder + m_rows.relativePath(row), dosBoxFolder,
             [this](const QString &path) { return m_prompter.question(replaceQuestion(path)); });
}
