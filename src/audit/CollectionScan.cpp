/*
 * Audits a folder of ZIPs against the catalogue. listZips fills the ZIP list with the paths of
 * *.zip files relative to zipFolder. scanSelectedZips feeds the selected rows through a
 * prefetching pipeline and the entry matcher, then scores and classifies each row. Showing a row
 * reads its directory into the listing, compares it with the row's game, and fills the file list,
 * whose row tags index m_shown.files. During a scan, m_held and m_heldPath keep the directory just
 * read, so showing that same ZIP reuses it instead of reading it again. showFileVerdict and the
 * row lookups depend on m_shown and the file list having been filled together.
 */
#include "audit/CollectionScan.h"

#include "archive/CSADirRead.h"
#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/FileVerdicts.h"
#include "audit/IgnoreList.h"
#include "audit/ScanPipelineFactory.h"
#include "base/ColourCell.h"
#include "base/ListTable.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/RunFlags.h"
#include "base/Settings.h"
#include "catalogue/Catalogue.h"

#include <QDir>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

using namespace FileVerdict;

namespace {

// Accepts either '/' or the platform's own separator as a folder ending.
bool endsWithSeparator(const QString &path) { return path.endsWith(u'/') || path.endsWith(QDir::separator()); }

QString cannotReadZip(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot read ZIP file: ") + path + QStringLiteral(" (") + reason + u')';
}

} // namespace

// The matcher is built over the same catalogue, listing and ignore list. Every reference is kept,
// so all of them must outlive the scan.
CollectionScan::CollectionScan(Catalogue &catalogue, ZipListing &listing, IgnoreList &ignore,
                               const AppSettings &settings, const RunFlags &flags, Prompter &prompter,
                               ListTable &zipList, ListTable &fileList)
    : m_catalogue(catalogue), m_listing(listing), m_ignore(ignore), m_settings(settings), m_flags(flags),
      m_prompter(prompter), m_rows(zipList), m_fileList(fileList), m_matcher(catalogue, listing, &ignore)
{
}

// On cancel nothing changes. After an automatic scan, only the first row stays selected.
void CollectionScan::chooseZipFolder()
{
    if (!askForZipFolder())
        return;
    listZips();
    if (autoScan) {
        ListTable &zipList = m_rows.table();
        zipList.selectAll();
        // The progress window keeps the lists from input meanwhile: nobody
        // shows a row's files before the scan ends.
        scanSelectedZips(ScanOptions{.keepDirectories = false});
        zipList.deselectAll();
        zipList.select(0);
    }
    noteZipFolderChosen();
}

// An empty answer means the dialog was cancelled; zipFolder is then left as it was.
bool CollectionScan::askForZipFolder()
{
    const QString chosen = m_prompter.chooseFolder(QStringLiteral("Where's your ZIP collection?"), zipFolder);
    if (chosen.isEmpty())
        return false;
    zipFolder = chosen;
    if (!endsWithSeparator(zipFolder))
        zipFolder += u'/';
    return true;
}

// The label uses zipCount from the most recent listZips.
void CollectionScan::noteZipFolderChosen()
{
    storeSetting(QStringLiteral("zipFolders"), zipFolder);
    zipFolderLabel = QStringLiteral("Zip folder:") + zipFolder + u',' + QString::number(zipCount)
                     + QStringLiteral(" files");
}

QString CollectionScan::startupFolderLabel(const QString &folder) { return QStringLiteral("Zip folder: ") + folder; }

// Rows are rebuilt from scratch; rows from any earlier listing, and their verdicts, are dropped.
void CollectionScan::listZips()
{
    // Another folder's ZIP is no longer one of the list's.
    if (!m_shown.relativePath.isEmpty() && m_shown.folder != zipFolder)
        clearFileList();
    m_rows.clear();
    zipCount = 0;

    CSADirRead walker;
    walker.setDetails(false); // the list shows names only
    walker.ClearFolders();
    walker.ClearEntries();
    walker.CollectFolders(zipFolder, recursive);
    walker.CollectEntries(QStringLiteral("*.zip"), true, false);
    walker.SortEntries(CSADirRead::SortOrder::ByPath);

    // Every path is the walker's root, a separator and the rest. Cutting the
    // root off the front (rather than removing the folder text wherever it
    // occurs) keeps a sub-folder that repeats the folder's name intact.
    const qsizetype cut = walker.root().size() + 1;
    m_rows.reserve(int(walker.files().size()));
    for (const auto &entry : walker.files()) {
        m_rows.append(entry.path.mid(cut));
        ++zipCount;
    }
}

// Rows are taken in the order selectedRows returns them, and the pipeline hands back item i for
// the i-th of them. A false beforeMatching stops before matching starts and before any progress
// window opens.
void CollectionScan::scanSelectedZips(const ScanOptions &options)
{
    const std::vector<int> rows = m_rows.table().selectedRows();
    std::vector<QString> paths;
    paths.reserve(rows.size());
    for (int row : rows)
        paths.push_back(m_rows.relativePath(row));
    // A ZIP added to the catalogue changes what the next one matches: then
    // every row is matched here, in order. Otherwise the workers make each
    // ZIP's keys as they read it and match them once the catalogue is there;
    // without directories to keep, many more ZIPs can wait for it.
    std::optional<ScanPipeline::Listing> listing;
    // Sets how many ZIPs the pipeline may read ahead: 4096 by default, 16384 when a listing is
    // given without directories to keep.
    qsizetype startLookahead = 4096;
    if (!autoAddUnknown) {
        listing = ScanPipeline::Listing{&m_catalogue, &m_ignore, zipFolder, options.keepDirectories};
        if (!options.keepDirectories)
            startLookahead = 16384;
    }
    const std::unique_ptr<ScanPipeline> prefetch =
        makeScanPipeline(options.pipeline, zipFolder, std::move(paths), startLookahead, listing);
    if (options.beforeMatching && !options.beforeMatching())
        return;
    prefetch->startMatching();

    Progress progress(m_prompter, m_flags.quietMode, QStringLiteral("Scanning files, hang on..."));
    const qint64 total = qint64(rows.size());
    // However the loop ends, no row is under scan after it.
    const auto noRowUnderScan = qScopeGuard([this] { m_rowUnderScan = -1; });
    for (size_t i = 0; i < rows.size(); ++i) {
        // A cancel leaves the remaining rows exactly as they were before the scan.
        if (m_prompter.progressCancelled())
            break;
        progress.count(qint64(i), total);
        ScanPipeline::Item item = prefetch->take(qsizetype(i));
        // An item read without a match but with keys is matched here, on this thread, against the
        // current catalogue.
        if (!item.match && item.keys)
            item.match = m_matcher.matchKeys(*item.keys);
        m_rowUnderScan = rows[i];
        scanZipRow(rows[i], std::move(item.directory), item.match, progress, options);
        if (options.rowScanned)
            options.rowScanned(rows[i]);
    }
    // The held directory is dropped so that a later show of the same path reads the file afresh.
    m_heldPath.clear();
    m_held = ZipDirectory();
}

qint32 CollectionScan::scoreZip(const QString &path, ScoreCounts &counts) { return m_matcher.scoreZip(path, counts); }

// Scans one row on its own: it reads the directory now, with no precomputed match and default
// options.
void CollectionScan::scanZipRow(int row, Progress &progress)
{
    ZipDirectoryReader reader(zipFolder);
    scanZipRow(row, reader.read(m_rows.relativePath(row)), std::nullopt, progress, ScanOptions{});
    m_heldPath.clear();
    m_held = ZipDirectory();
}

void CollectionScan::scanZipRow(int row, ZipDirectory directory, const std::optional<ListingMatch> &match,
                                Progress &progress, const ScanOptions &options)
{
    const ZipRow *listed = m_rows.at(row);
    if (!listed)
        return;
    ZipRow record = *listed;
    const QString &relative = record.relativePath;
    progress.show(QStringLiteral("Scanning files..."), relative);

    const QString path = zipFolder + relative;
    // Held before scoring, so the auto-add step below can show this ZIP's files without reading it
    // again.
    m_heldPath = path;
    m_held = std::move(directory);
    ScoreCounts counts;
    const qint32 score = match ? m_matcher.scoreMatch(path, *match, counts)
                               : m_matcher.scoreDirectory(path, m_held, counts);
    // An unreadable ZIP only changes the row's state, and warns only when the options ask for it.
    if (counts.unreadable) {
        // The row keeps its colour and numbers.
        record.state = ZipRow::State::Unreadable;
        m_rows.store(row, record);
        if (options.reportUnreadable)
            m_prompter.warning(cannotReadZip(path, m_held.errorText()));
        return;
    }

    // Low scorers join the catalogue before the row is classified: always the
    // row being scanned, whichever command started the scan. Its files are
    // shown with the numbers of this scan and the match it had before.
    const RowScore numbers{score, counts.matchCount, counts.missingCount, counts.extraCount};
    // When a low scorer is added, showZipFiles fills m_shown from the held directory, and
    // appendGameFromListing builds the new game from it.
    if (autoAddUnknown && score < m_settings.autoRenameMinScore) {
        if (!record.verdict)
            record.verdict = RowVerdict{};
        record.verdict->score = numbers;
        m_rows.store(row, record);
        showZipFiles(row);
        appendGameFromListing();
    }

    // The classification reads the best game and row score that the matcher kept from the scoring
    // call above.
    const EntryMatcher &m = m_matcher;
    const GameRecord *game = m_catalogue.findGame(m.bestGameId);
    record.verdict =
        classifyRow(relative, m.rowScore, counts, m.bestGameId, m.bestGameName, game ? game->statusBits : 0);
    record.verdict->score = numbers;
    record.state = ZipRow::State::Judged;
    record.dataBad = false;
    m_rows.store(row, record);
}

// The new game is named after the shown ZIP's relative path. Every catalogue id is checked for an
// exact name match first, and a duplicate warns and adds nothing.
bool CollectionScan::appendGameFromListing()
{
    const QString &name = m_shown.relativePath;
    if (name.isEmpty())
        return false;
    for (quint32 id = 0; id < m_catalogue.gameCount; ++id) {
        const GameRecord *game = m_catalogue.findGame(qint32(id));
        if (game && game->name == name) {
            m_prompter.warning(QStringLiteral("This entry is already in the database! "));
            return false;
        }
    }
    std::vector<FileRecord> files;
    files.reserve(m_shown.files.size());
    // Copies each file record of the shown list as it stands, flags included.
    for (const FileRow &row : m_shown.files)
        files.push_back(row.file);
    m_catalogue.addGame(name, files, 0);
    return true;
}

// If no row is available, the outcome is the default, the same as a successful read, so no warning
// appears.
void CollectionScan::showZipFiles()
{
    const int row = m_rows.table().firstSelectedRow();
    // Asked to see a ZIP's files, the user is told why there are none.
    if (const ReadOutcome shown = showRowFiles(row); !shown.readable)
        m_prompter.warning(cannotReadZip(zipFolder + m_rows.relativePath(row), shown.reason));
}

void CollectionScan::showZipFiles(int row) { showRowFiles(row); }

// Reads the row's ZIP into m_shown and the listing without touching the file list; returns false
// for a missing row or an unreadable ZIP.
bool CollectionScan::readZipFiles(int row)
{
    folderWarning = false;
    const ZipRow *record = m_rows.at(row);
    return record && readShownZip(record->relativePath, shownGame(*record)).readable;
}

CollectionScan::ReadOutcome CollectionScan::showRowFiles(int row)
{
    folderWarning = false;
    const ZipRow *record = m_rows.at(row);
    if (!record)
        return {};
    const ReadOutcome read = readShownZip(record->relativePath, shownGame(*record));
    fillFileList();
    return read;
}

qint32 CollectionScan::shownGame(const ZipRow &row) const
{
    const std::optional<qint32> game = row.matchedGame();
    // An id outside the catalogue (a DAT reloaded since the scan) shows no verdicts.
    return game && *game >= 0 && quint32(*game) < m_catalogue.gameCount ? *game : -1;
}

// Re-shows the ZIP last shown. It clears the list if the folder has changed since, and shows the
// files without verdicts if the ZIP is no longer listed.
void CollectionScan::showShownZipAgain()
{
    if (m_shown.relativePath.isEmpty())
        return;
    if (m_shown.folder != zipFolder) {
        clearFileList();
        return;
    }
    if (const int row = m_rows.find(m_shown.relativePath); row >= 0) {
        showZipFiles(row);
        return;
    }
    // No longer listed: its files without verdicts.
    folderWarning = false;
    const QString relative = m_shown.relativePath;
    readShownZip(relative, -1);
    fillFileList();
}

void CollectionScan::clearFileList()
{
    m_fileList.clear();
    // Emptied, not freed: "-audit -files" shows every ZIP in turn.
    m_shown.folder.clear();
    m_shown.relativePath.clear();
    m_shown.commonFolder.clear();
    m_shown.entries.clear();
    m_shown.files.clear();
    m_shown.repeatedNames.clear();
    m_shown.namelessCount = 0;
}

QString CollectionScan::shownZipPath() const
{
    return m_shown.relativePath.isEmpty() ? QString() : m_shown.folder + m_shown.relativePath;
}

// Row tags are indexes into m_shown.files. A tag that is negative or past the end gives null.
const FileRow *CollectionScan::fileRow(int row) const
{
    const qint32 tag = m_fileList.rowTag(row);
    return tag >= 0 && size_t(tag) < m_shown.files.size() ? &m_shown.files[size_t(tag)] : nullptr;
}

qint32 CollectionScan::entryIndexOfRow(int row) const
{
    const FileRow *file = fileRow(row);
    return file ? file->entryIndex : -1;
}

// Slots of directory entries that the listing left out keep an empty name, so they give null.
const CollectionScan::ShownEntry *CollectionScan::shownEntry(qint32 directoryIndex) const
{
    if (directoryIndex < 0 || size_t(directoryIndex) >= m_shown.entries.size())
        return nullptr;
    const ShownEntry &entry = m_shown.entries[size_t(directoryIndex)];
    return entry.name.isEmpty() ? nullptr : &entry;
}

// Returns the directory's error text when it cannot be read; a successful read returns the default
// outcome.
CollectionScan::ReadOutcome CollectionScan::readShownZip(const QString &filename, qint32 gameId)
{
    clearFileList();
    // A scan hands over the directory it has just read; anything else is read now.
    const QString path = zipFolder + filename;
    ZipDirectory fresh;
    if (m_heldPath != path)
        ZipDirectoryReader().read(path, fresh);
    const ZipDirectory &directory = m_heldPath == path ? m_held : fresh;
    if (!directory.readable())
        return {false, directory.errorText()};
    ListingOptions options;
    options.stripCommonFolder = true;
    options.hashZeroCrc = true;
    options.recordDirectoryIndex = true;
    // The listing strips a folder shared by every entry and keeps each name's directory index,
    // which links names back to entries.
    FillZipListing(m_listing, path, directory, options, m_ignore.predicate());
    fileCountLabel = QString::asprintf("%d files", m_listing.entryCount);

    m_shown.folder = zipFolder;
    m_shown.relativePath = filename;
    m_shown.commonFolder = m_listing.commonFolder;
    m_shown.repeatedNames = m_listing.repeatedNames;
    m_shown.namelessCount = m_listing.namelessCount;
    m_shown.entries.resize(directory.entries.size());
    for (const auto &[name, entry] : m_listing.entries) {
        const qint32 index = m_listing.directoryIndex.value(name, -1);
        if (index >= 0)
            m_shown.entries[size_t(index)] = {m_listing.commonFolder + name, entry.size, entry.crc, entry.dosDateTime};
    }
    folderWarning = !m_listing.commonFolder.isEmpty();
    // Verdict flags are added to the listing only when a game id is given; -1 leaves the files
    // unjudged.
    if (gameId >= 0)
        compareZipWithGame(m_catalogue, m_listing, gameId);

    // One record per file in listing order; the list's rows point at them.
    std::vector<FileRow> &files = m_shown.files;
    files.reserve(m_listing.entries.size());
    for (const auto &[name, entry] : m_listing.entries)
        files.push_back({(entry.flags & missingFile) ? -1 : m_listing.directoryIndex.value(name, -1), entry});
    return {};
}

// Builds the rows in this order: warning rows first, then the ZIP's own files, then the game's
// missing files. Each file appears as an index into m_shown.files.
CollectionScan::FileListRows CollectionScan::fileListRows() const
{
    FileListRows rows;
    const QString warningColour = CellColours::folderWarning.toString();
    auto warn = [&](const QString &what, const QString &detail) {
        rows.warnings.push_back({warningColour, what, detail, QString(), QString(), QString()});
    };
    if (!m_shown.commonFolder.isEmpty())
        warn(QStringLiteral("Warning, all files inside folder"), m_shown.commonFolder);
    // The list has one row per name: entries it cannot show are said here.
    for (const QString &name : m_shown.repeatedNames)
        warn(QStringLiteral("Warning, name stored twice"), name);
    if (m_shown.namelessCount > 0)
        warn(QStringLiteral("Warning, entries without a name"), QString::number(m_shown.namelessCount));

    // The ZIP's files first, then the files its game lacks (only a ZIP
    // compared with a game has those), each kept out by its hide box.
    const std::vector<FileRow> &files = m_shown.files;
    for (size_t i = 0; i < files.size(); ++i) {
        const quint32 flags = files[i].verdict();
        if (flags & missingFile)
            continue;
        // Example: flags crcMatch|sizeMatch are hidden when hide.matchingCrcs is set. Flags of 0
        // mean an unjudged or unknown file and follow hide.unknown.
        const bool hidden = ((flags & crcMatch) && hide.matchingCrcs) || (flags == 0 && hide.unknown)
                            || (flags != 0 && (flags & kFolderFlag) && hide.folders);
        if (!hidden)
            rows.files.push_back(qint32(i));
    }
    if (!hide.missing) {
        for (size_t i = 0; i < files.size(); ++i) {
            const FileRecord &file = files[i].file;
            // A missing file whose base name is empty is never listed.
            if ((file.flags & missingFile) && !SplitNameExt(file.name).base.isEmpty())
                rows.files.push_back(qint32(i));
        }
    }
    return rows;
}

// Appends without clearing; readShownZip has already emptied the list. Each file row is tagged
// with its index, which fileRow uses later.
void CollectionScan::fillFileList()
{
    const FileListRows rows = fileListRows();
    for (const QStringList &warning : rows.warnings)
        m_fileList.appendRow(warning);
    for (const qint32 i : rows.files)
        m_fileList.appendRow(fileRowCells(m_shown.files[size_t(i)].file), i);
}

// Builds the message in steps, and some later steps replace the text gathered before them. Only
// one selected row is explained.
void CollectionScan::showFileVerdict()
{
    const std::vector<int> selected = m_fileList.selectedRows();
    if (selected.size() != 1)
        return;
    // Copied: a switch refills the list. A warning row stands for no file.
    FileRow shownFile;
    if (const FileRow *file = fileRow(selected.front()))
        shownFile = *file;
    const FileRecord &entry = shownFile.file;
    const quint32 g = entry.flags;

    QString t;
    if (!catalogueHasCrc(m_catalogue, entry.crc))
        t = QStringLiteral("Unknown file.\r\nThe CRC32 of this file does not exist in the entire .dat\r");
    const LowBitsVerdict low = lowBitsVerdict(g, entry.expectedName);
    if (low.replace)
        t = low.text;
    else
        t += low.text;
    if (g & extraFile)
        t += QStringLiteral("This file is extra in this zip when compared to the dat.\r\r");
    if (g & kIgnoredFlag)
        t += QStringLiteral("This type of file is in your ignore list.\r\r");

    // Whatever the answer, the text gathered so far is dropped after the question, so only the
    // missing-file parts below can still be shown.
    if ((g & inOtherGame) && !(g & missingFile)) {
        const qint32 other = entry.otherEntryId;
        const GameRecord *otherGame = m_catalogue.findGame(other);
        const QString otherName = otherGame ? otherGame->name : QString();
        t += QStringLiteral("This file is found in a different entry in the DAT:\r\n") + otherName;
        t += QStringLiteral("\r\nSwitch to this zip?");
        if (m_prompter.question(t)) {
            const int zipRow = m_rows.table().firstSelectedRow();
            if (const ZipRow *listed = m_rows.at(zipRow)) {
                // The row keeps its class and colour, and now stands for the other game.
                ZipRow record = *listed;
                if (!record.verdict)
                    record.verdict = RowVerdict{};
                record.verdict->gameId = other;
                record.verdict->gameName = otherName;
                record.verdict->ownName = false;
                record.state = ZipRow::State::Judged;
                m_rows.store(zipRow, record);
                showZipFiles();
            }
        }
        t.clear();
    }

    if ((g & missingFile) && (g & inOtherGame)) {
        t += QStringLiteral("This file is missing from this zip.\r");
        // Looks the file up by size and CRC. A first game id of -1 means no other game was found.
        const ContentIndexEntry *found = m_catalogue.findContent(makeContentKey(entry.size, entry.crc));
        if (found && !found->gameIds.isEmpty() && found->gameIds.front() != -1) {
            const GameRecord *first = m_catalogue.findGame(found->gameIds.front());
            t += QStringLiteral("This file exists in at least ") + QString::number(found->otherGameCount)
                 + QStringLiteral(" other zips, such as\r") + (first ? first->name : QString());
        }
    }
    // Replaces every earlier part of the message.
    if (shownFile.missingEverywhere())
        t = QStringLiteral("This file is missing from the zip file.\rNo other dat entries for that file found.");
    if (!t.isEmpty())
        m_prompter.information(t);
}
