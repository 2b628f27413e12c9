#include "audit/CollectionScan.h"

#include "archive/CSADirRead.h"
#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/DirectoryPrefetch.h"
#include "audit/FileVerdicts.h"
#include "audit/IgnoreList.h"
#include "base/ColourCell.h"
#include "base/ListTable.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/RunFlags.h"
#include "base/Settings.h"
#include "catalogue/Catalogue.h"

#include <QDir>

#include <algorithm>
#include <array>

using namespace FileVerdict;

namespace {

bool endsWithSeparator(const QString &path) { return path.endsWith(u'/') || path.endsWith(QDir::separator()); }

// The count cells of a scanned row are small numbers: rows share one text
// for each, where a text per cell cost a large collection megabytes.
QString countText(qint32 value)
{
    static const std::array<QString, 256> shared = [] {
        std::array<QString, 256> texts;
        for (int i = 0; i < 256; ++i)
            texts[size_t(i)] = QString::number(i);
        return texts;
    }();
    return value >= 0 && value < 256 ? shared[size_t(value)] : QString::number(value);
}

} // namespace

CollectionScan::CollectionScan(Catalogue &catalogue, ZipListing &listing, IgnoreList &ignore,
                               const AppSettings &settings, const RunFlags &flags, Prompter &prompter,
                               ListTable &zipList, ListTable &fileList)
    : m_catalogue(catalogue), m_listing(listing), m_ignore(ignore), m_settings(settings), m_flags(flags),
      m_prompter(prompter), m_zipList(zipList), m_fileList(fileList), m_matcher(catalogue, listing, &ignore)
{
}

void CollectionScan::chooseZipFolder()
{
    const QString chosen = m_prompter.chooseFolder(QStringLiteral("Where's your ZIP collection?"), zipFolder);
    if (chosen.isEmpty())
        return;
    zipFolder = chosen;
    if (!endsWithSeparator(zipFolder))
        zipFolder += u'/';
    listZips();
    if (autoScan) {
        m_zipList.selectAll();
        scanSelectedZips();
        m_zipList.deselectAll();
        m_zipList.select(0);
    }
    storeSetting(QStringLiteral("zipFolders"), zipFolder);
    zipFolderLabel = QStringLiteral("Zip folder:") + zipFolder + u',' + QString::number(zipCount)
                     + QStringLiteral(" files");
}

QString CollectionScan::startupFolderLabel(const QString &folder) { return QStringLiteral("Zip folder: ") + folder; }

void CollectionScan::listZips()
{
    // Another folder's ZIP is no longer one of the list's.
    if (!m_shown.zip.isEmpty() && m_shown.folder != zipFolder)
        clearFileList();
    m_zipList.clear();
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
    for (const auto &entry : walker.files()) {
        m_zipList.appendRow({CellColours::plain.toString(), entry.path.mid(cut), QString(), QString(), QString(),
                             QString(), QString()});
        ++zipCount;
    }
}

void CollectionScan::scanSelectedZips()
{
    const std::vector<int> rows = m_zipList.selectedRows();
    std::vector<QString> paths;
    paths.reserve(rows.size());
    for (int row : rows)
        paths.push_back(m_zipList.cell(row, ZipColumn::filename));
    // A ZIP added to the catalogue changes what the next one matches: then
    // every row is matched here, in order. Otherwise the workers make each
    // ZIP's keys as they read it and match them once the catalogue is there;
    // without directories to keep, many more ZIPs can wait for it.
    std::optional<DirectoryPrefetch::Listing> listing;
    qsizetype startLookahead = 4096;
    if (!autoAddUnknown) {
        listing = DirectoryPrefetch::Listing{&m_catalogue, &m_ignore, zipFolder, keepDirectories};
        if (!keepDirectories)
            startLookahead = 16384;
    }
    DirectoryPrefetch prefetch(zipFolder, std::move(paths), DirectoryPrefetch::defaultWorkers(), 256, startLookahead,
                               listing);
    if (beforeMatching && !beforeMatching())
        return;
    prefetch.startMatching();

    Progress progress(m_prompter, m_flags.quietMode, QStringLiteral("Scanning files, hang on..."));
    const qint64 total = qint64(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (m_prompter.progressCancelled())
            break;
        progress.count(qint64(i), total);
        DirectoryPrefetch::Item item = prefetch.take(qsizetype(i));
        if (!item.match && item.keys)
            item.match = m_matcher.matchKeys(*item.keys);
        scanZipRow(rows[i], std::move(item.directory), item.match, progress);
        if (rowScanned)
            rowScanned(rows[i]);
    }
    m_heldPath.clear();
    m_held = ZipDirectory();
}

qint32 CollectionScan::scoreZip(const QString &path, ScoreCounts &counts)
{
    const qint32 score = m_matcher.scoreZip(path, counts);
    if (!counts.unreadable)
        currentZipName = path;
    return score;
}

void CollectionScan::scanZipRow(int row, Progress &progress)
{
    ZipDirectoryReader reader(zipFolder);
    scanZipRow(row, reader.read(m_zipList.cell(row, ZipColumn::filename)), std::nullopt, progress);
    m_heldPath.clear();
    m_held = ZipDirectory();
}

void CollectionScan::scanZipRow(int row, ZipDirectory directory, const std::optional<ListingMatch> &match,
                                Progress &progress)
{
    const QString relative = m_zipList.cell(row, ZipColumn::filename);
    progress.show(QStringLiteral("Scanning files..."), relative);

    const QString path = zipFolder + relative;
    m_heldPath = path;
    m_held = std::move(directory);
    ScoreCounts counts;
    const qint32 score = match ? m_matcher.scoreMatch(path, *match, counts)
                               : m_matcher.scoreDirectory(path, m_held, counts);
    if (counts.unreadable) {
        m_zipList.setCell(row, ZipColumn::newFilename, badZipText());
        if (reportUnreadable)
            m_prompter.warning(QStringLiteral("Cannot read ZIP file: ") + path + QStringLiteral(" (")
                               + m_held.errorText() + u')');
        return;
    }
    currentZipName = path;
    m_zipList.setCell(row, ZipColumn::score, countText(score));
    m_zipList.setCell(row, ZipColumn::matchCount, countText(counts.matchCount));
    m_zipList.setCell(row, ZipColumn::missing, countText(counts.missingCount));
    m_zipList.setCell(row, ZipColumn::extra, countText(counts.extraCount));

    // Low scorers join the catalogue before the row is classified: always the
    // row being scanned, whichever command started the scan.
    if (autoAddUnknown && score < m_settings.autoRenameMinScore) {
        showZipFiles(row);
        appendGameFromListing();
    }

    const EntryMatcher &m = m_matcher;
    const GameRecord *game = m_catalogue.findGame(m.bestGameId);
    const RowClass rowClass =
        classifyRow(relative, m.rowScore, counts, m.bestGameId, m.bestGameName, game ? game->statusBits : 0);
    m_zipList.setCell(row, ZipColumn::newFilename, rowClass.newFilename);
    m_zipList.setCell(row, ZipColumn::colourCell, rowClass.colourCell.format());
}

bool CollectionScan::appendGameFromListing()
{
    for (quint32 id = 0; id < m_catalogue.gameCount; ++id) {
        const GameRecord *game = m_catalogue.findGame(qint32(id));
        if (game && game->name == currentZipName) {
            m_prompter.warning(QStringLiteral("This entry is already in the database! "));
            return false;
        }
    }
    std::vector<FileRecord> files;
    files.reserve(m_listing.entries.size());
    for (const auto &[name, entry] : m_listing.entries)
        files.push_back(entry);
    m_catalogue.addGame(currentZipName, files, 0);
    return true;
}

void CollectionScan::showZipFiles() { showZipFiles(m_zipList.firstSelectedRow()); }

void CollectionScan::showZipFiles(int row)
{
    folderWarning = false;
    if (row < 0 || row >= m_zipList.rowCount())
        return;

    const QString filename = m_zipList.cell(row, ZipColumn::filename);
    const QString newFilename = m_zipList.cell(row, ZipColumn::newFilename);
    QString gameName = newFilename == perfectText()         ? filename
                       : newFilename == noGoodMatchesText() ? QString()
                                                            : newFilename;
    gameName = lastPathComponent(gameName);

    qint32 gameId = -1;
    const std::optional<quint32> id = ColourCell::parse(m_zipList.cell(row, ZipColumn::colourCell)).gameId();
    // An id outside the catalogue (a DAT reloaded since the scan) shows no verdicts.
    if (!gameName.isEmpty() && id && *id < m_catalogue.gameCount)
        gameId = qint32(*id);
    fillFileList(filename, gameId);
}

void CollectionScan::showShownZipAgain()
{
    if (m_shown.zip.isEmpty())
        return;
    if (m_shown.folder != zipFolder) {
        clearFileList();
        return;
    }
    for (int row = 0; row < m_zipList.rowCount(); ++row) {
        if (m_zipList.cell(row, ZipColumn::filename) == m_shown.zip) {
            showZipFiles(row);
            return;
        }
    }
    // No longer listed: its files without verdicts.
    folderWarning = false;
    const QString relative = m_shown.zip;
    fillFileList(relative, -1);
}

void CollectionScan::clearFileList()
{
    m_fileList.clear();
    // Emptied, not freed: "-audit -files" shows every ZIP in turn.
    m_shown.folder.clear();
    m_shown.zip.clear();
    m_shown.commonFolder.clear();
    m_shown.entries.clear();
}

QString CollectionScan::shownZipPath() const
{
    return m_shown.zip.isEmpty() ? QString() : m_shown.folder + m_shown.zip;
}

const CollectionScan::ShownEntry *CollectionScan::shownEntry(qint32 directoryIndex) const
{
    if (directoryIndex < 0 || size_t(directoryIndex) >= m_shown.entries.size())
        return nullptr;
    const ShownEntry &entry = m_shown.entries[size_t(directoryIndex)];
    return entry.name.isEmpty() ? nullptr : &entry;
}

void CollectionScan::fillFileList(const QString &filename, qint32 gameId)
{
    clearFileList();
    // A scan hands over the directory it has just read; anything else is read now.
    const QString path = zipFolder + filename;
    ZipDirectory fresh;
    if (m_heldPath != path) {
        ZipDirectoryReader reader;
        reader.read(path, fresh);
        if (!fresh.readable())
            return;
    }
    const ZipDirectory &directory = m_heldPath == path ? m_held : fresh;
    ListingOptions options;
    options.stripCommonFolder = true;
    options.hashZeroCrc = true;
    options.recordDirectoryIndex = true;
    FillZipListing(m_listing, path, directory, options, m_ignore.predicate());
    fileCountLabel = QString::asprintf("%d files", m_listing.entryCount);

    m_shown.folder = zipFolder;
    m_shown.zip = filename;
    m_shown.commonFolder = m_listing.commonFolder;
    m_shown.entries.resize(directory.entries.size());
    for (const auto &[name, entry] : m_listing.entries) {
        const qint32 index = m_listing.directoryIndex.value(name, -1);
        if (index >= 0)
            m_shown.entries[size_t(index)] = {m_listing.commonFolder + name, entry.size, entry.crc, entry.dosDateTime};
    }

    const QString warningColour = CellColours::folderWarning.toString();
    if (!m_listing.commonFolder.isEmpty()) {
        m_fileList.appendRow({warningColour, QStringLiteral("Warning, all files inside folder"), m_listing.commonFolder,
                              QString(), QString(), QString()});
        folderWarning = true;
    }
    // The list has one row per name: entries it cannot show are said here.
    for (const QString &name : m_listing.repeatedNames)
        m_fileList.appendRow({warningColour, QStringLiteral("Warning, name stored twice"), name, QString(), QString(),
                              QString()});
    if (m_listing.namelessCount > 0)
        m_fileList.appendRow({warningColour, QStringLiteral("Warning, entries without a name"),
                              QString::number(m_listing.namelessCount), QString(), QString(), QString()});
    if (gameId >= 0)
        compareZipWithGame(m_catalogue, m_listing, gameId);

    for (const auto &[name, entry] : m_listing.entries) {
        if (entry.flags & missingFile)
            continue;
        const bool hidden = ((entry.flags & crcMatch) && hide.matchingCrcs) || (entry.flags == 0 && hide.unknown)
                            || (entry.flags != 0 && (entry.flags & kFolderFlag) && hide.folders);
        if (!hidden)
            m_fileList.appendRow(fileRowCells(entry), m_listing.directoryIndex.value(name, -1));
    }
    if (gameId >= 0 && !hide.missing) {
        for (const auto &[name, entry] : m_listing.entries) {
            if ((entry.flags & missingFile) && !SplitNameExt(entry.name).base.isEmpty())
                m_fileList.appendRow(fileRowCells(entry));
        }
    }
    currentZipName = filename;
}

void CollectionScan::showFileVerdict()
{
    const std::vector<int> selected = m_fileList.selectedRows();
    if (selected.size() != 1)
        return;
    const int row = selected.front();
    // Read before a switch refills the list.
    const ColourCell rowColour = ColourCell::parse(m_fileList.cell(row, FileColumn::colour));

    QString entryName = m_fileList.cell(row, FileColumn::name);
    const QString type = m_fileList.cell(row, FileColumn::type).trimmed();
    if (!type.isEmpty())
        entryName += u'.' + type;
    FileRecord entry;
    if (auto it = m_listing.entries.find(entryName); it != m_listing.entries.end())
        entry = it->second;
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

    if ((g & inOtherGame) && !(g & missingFile)) {
        const qint32 other = entry.otherEntryId;
        const GameRecord *otherGame = m_catalogue.findGame(other);
        const QString otherName = otherGame ? otherGame->name : QString();
        t += QStringLiteral("This file is found in a different entry in the DAT:\r\n") + otherName;
        t += QStringLiteral("\r\nSwitch to this zip?");
        if (m_prompter.question(t)) {
            const int zipRow = m_zipList.firstSelectedRow();
            if (zipRow >= 0) {
                const ColourCell cell = ColourCell::parse(m_zipList.cell(zipRow, ZipColumn::colourCell));
                m_zipList.setCell(zipRow, ZipColumn::colourCell, cell.withGame(quint32(other)).format());
                m_zipList.setCell(zipRow, ZipColumn::newFilename, otherName);
                showZipFiles();
            }
        }
        t.clear();
    }

    if ((g & missingFile) && (g & inOtherGame)) {
        t += QStringLiteral("This file is missing from this zip.\r");
        const ContentIndexEntry *found = m_catalogue.findContent(makeContentKey(entry.size, entry.crc));
        if (found && !found->gameIds.isEmpty() && found->gameIds.front() != -1) {
            const GameRecord *first = m_catalogue.findGame(found->gameIds.front());
            t += QStringLiteral("This file exists in at least ") + QString::number(found->otherGameCount)
                 + QStringLiteral(" other zips, such as\r") + (first ? first->name : QString());
        }
    }
    if (rowColour.is(CellColours::missingFile))
        t = QStringLiteral("This file is missing from the zip file.\rNo other dat entries for that file found.");
    if (!t.isEmpty())
        m_prompter.information(t);
}
