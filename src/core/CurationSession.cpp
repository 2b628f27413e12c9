/*
 * Holds the state of one run (catalogue, settings, ignore list, scan, the ZIP, file and game
 * lists, database, undo journal) and the steps that the window and the batch modes take on it. The
 * scan is constructed over references to the session's own members, so it sees every later load.
 * prepare() reads the settings and the paths derived from them; openDesktop() adds the ZIP
 * listing, the ignore list and an optional DAT load. Loading a DAT empties the game list. The DAT
 * view's list is then rebuilt or recoloured from what the scanned ZIP rows hold of each game.
 */
#include "core/CurationSession.h"

#include "base/ColourCell.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/Workspace.h"

#include <QStandardPaths>

namespace {

// The DAT view's colours: green for a game held whole, red for one nobody
// holds, tinted as the ZIP list tints them when the game carries the marker
// date; a game held in part keeps the plain colours of the list.
ColourCell gameColour(const GameRecord &game, GameHolding holding)
{
    // A game held in part is never tinted; only Whole and Missing colours take the marker tint.
    const bool marked = game.statusBits & kMarkerStatusBit;
    if (holding == GameHolding::Partly)
        return ColourCell(marked ? CellColours::markedGame : CellColours::plain);
    const ColourCell colour(holding == GameHolding::Whole ? CellColours::perfect : CellColours::missingFiles);
    return marked ? colour.tinted(CellColours::markerTint) : colour;
}

} // namespace

// The ignore list is read from TLignore.ini in the program folder.
CurationSession::CurationSession(const QString &programFolder, Prompter &prompter)
    : m_programFolder(programFolder), m_ignoreList(programFolder + QStringLiteral("/TLignore.ini")),
      m_scan(m_catalogue, m_zipListing, m_ignoreList, m_settings, m_flags, prompter, m_zipList, m_fileList),
      m_prompter(prompter)
{
}

void CurationSession::prepare()
{
    // Settings are loaded first because every following line reads them.
    m_settings = loadSettings();
    m_settings.workingFolder = prepareWorkspace(m_settings.workingFolder, m_prompter);
    m_catalogue.datPath = m_settings.datFolders;
    m_database.dbPath = m_settings.dbPath;
    m_journal.setFolder(RepairJournal::defaultFolder());
    // Converted from MiB to bytes in 64 bits: 4096 MiB gives 4294967296, which does not fit in a
    // 32-bit int.
    m_journal.setStoreLimit(qint64(m_settings.undoStoreLimitMiB) * 1024 * 1024);
}

void CurationSession::openDesktop()
{
    prepare();
    // The desktop starts non-recursive with folders hidden. An empty saved folder is not listed.
    m_scan.zipFolder = m_settings.zipFolders;
    m_scan.recursive = false;
    m_scan.hide.folders = true;
    if (!m_scan.zipFolder.isEmpty())
        m_scan.listZips();
    m_ignoreList.loadIgnoreList(m_prompter);
    m_ignoreList.ignoreEnabled = true;
    if (m_settings.autoLoadDAT)
        loadDat();
    m_junkArchivePath =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Tarvolend/Junk Files (xxxx)(Intros and loaders and junk) [DELETE DELETE].rar");
}

DatReadResult CurationSession::loadDat(DatSource source) { return loadDat(source, m_prompter); }

// Messages go to the given prompter. The audit uses this to collect them from another thread.
// Every load, whatever its result, clears the game list and marks it unfilled.
DatReadResult CurationSession::loadDat(DatSource source, Prompter &prompter)
{
    const DatReadResult result = readDat(m_catalogue, prompter, m_flags.quietMode, source);
    m_gameList.clear();
    m_gameListFilled = false;
    return result;
}

void CurationSession::closeDown()
{
    // The scan's recursive choice is written back to the settings before they are saved.
    m_settings.recursiveZipScan = m_scan.recursive;
    saveSettings(m_settings);
    Progress progress(m_prompter, m_flags.quietMode, QStringLiteral("Cleaning up..."),
                      QStringLiteral("Flushing .dat entries out of memory"));
    m_catalogue.purgeCatalogue();
}

// ZIPs can be scored only when the catalogue has games or unknown ZIPs are added automatically.
bool CurationSession::canScoreZips() const { return m_catalogue.gameCount != 0 || m_scan.autoAddUnknown; }

// With a selection and something to score against, only the selected rows are scanned. Otherwise
// scanShownZipRows() either tells the user that no DAT is loaded or scans every shown row.
void CurationSession::scanZips()
{
    if (m_zipList.firstSelectedRow() >= 0 && canScoreZips()) {
        // Nobody shows a row's files while the progress window keeps the lists from input.
        m_scan.scanSelectedZips(ScanOptions{.keepDirectories = false});
        return;
    }
    scanShownZipRows();
}

// Returns false, having told the user why, only when nothing can be scored. Otherwise it saves the
// selection, selects every shown row for the scan, then restores the old selection, all inside one
// hold of the list.
bool CurationSession::scanShownZipRows()
{
    if (!canScoreZips()) {
        m_prompter.information(
            QStringLiteral("No DAT file is loaded, so there is nothing to check the ZIPs against: they are listed "
                           "but not scanned.\n\nLoad the collection's DAT with \"Load .DAT\" in Settings and Tools, "
                           "then press Scan."));
        return false;
    }
    ListTable::Hold hold(m_zipList);
    const std::vector<int> selected = m_zipList.selectedRows();
    m_zipList.deselectAll();
    m_zipList.selectAll(); // the rows the list shows: a filter's hidden rows stay as they are
    m_scan.scanSelectedZips(ScanOptions{.keepDirectories = false});
    m_zipList.deselectAll();
    for (int row : selected)
        m_zipList.select(row);
    return true;
}

void CurationSession::browseZipFolder()
{
    // A cancelled choice changes nothing, not even the saved folder.
    if (!m_scan.askForZipFolder())
        return;
    listAndAutoScan();
    m_settings.zipFolders = m_scan.zipFolder;
    m_scan.noteZipFolderChosen();
}

void CurationSession::refreshZipList() { listAndAutoScan(); }

void CurationSession::listAndAutoScan()
{
    m_scan.listZips();
    // After an automatic scan that ran, the first row is left as the only selection.
    if (m_scan.autoScan && m_zipList.rowCount() > 0 && scanShownZipRows()) {
        m_zipList.deselectAll();
        m_zipList.select(0);
    }
    // The DAT view behind a Browse follows what the new m_scan holds.
    if (m_datView)
        updateGameList();
}

// One holding per catalogue game, each starting as Missing. A matched row that holds the whole
// game sets Whole; any other match raises Missing to Partly but never lowers Whole. For example, a
// partial ZIP then a whole ZIP of game 3 gives Partly, then Whole; in the reverse order it stays
// Whole. Ids outside the catalogue are skipped.
std::vector<GameHolding> CurationSession::holdingsOfScannedRows() const
{
    std::vector<GameHolding> holdings(m_catalogue.gameCount, GameHolding::Missing);
    const ZipRows &rows = m_scan.zipRows();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const ZipRow *record = rows.at(row);
        const std::optional<qint32> game = record ? record->matchedGame() : std::nullopt;
        if (!game || *game < 0 || size_t(*game) >= holdings.size())
            continue;
        GameHolding &holding = holdings[size_t(*game)];
        if (holdsWholeGame(record->verdict->match))
            holding = GameHolding::Whole;
        else if (holding == GameHolding::Missing)
            holding = GameHolding::Partly;
    }
    return holdings;
}

void CurationSession::fillGameList()
{
    m_gameHoldings = holdingsOfScannedRows();
    ListTable::Hold hold(m_gameList);
    m_gameList.clear();
    for (quint32 id = 0; id < m_catalogue.gameCount; ++id) {
        const GameRecord *game = m_catalogue.findGame(qint32(id));
        const GameHolding holding = m_gameHoldings[id];
        // Games without a record or a name get no row; in missing-only mode, neither does any game
        // that a scanned row holds.
        if (!game || game->name.isEmpty() || (m_missingGamesOnly && holding != GameHolding::Missing))
            continue;
        // Each row is tagged with its game id, which colourGameList() uses to find the game again
        // after sorting.
        m_gameList.appendRow({gameColour(*game, holding).format(), game->name, QString::number(game->fileCount)},
                             qint32(id));
    }
    m_gameList.sortByColumn(GameColumn::name, true);
    m_gameListFilled = true;
}

// A full rebuild happens when the list was never filled or only missing games are shown; otherwise
// only the colours change.
void CurationSession::updateGameList()
{
    // Only the missing games: a game scanned since leaves the list.
    if (!m_gameListFilled || m_missingGamesOnly) {
        fillGameList();
        return;
    }
    colourGameList();
}

// Recolours rows in place through their tags, adding and removing none. A tag outside the holdings
// is left with its old colour.
void CurationSession::colourGameList()
{
    m_gameHoldings = holdingsOfScannedRows();
    ListTable::Hold hold(m_gameList);
    for (int row = 0; row < m_gameList.rowCount(); ++row) {
        const qint32 id = m_gameList.rowTag(row);
        const GameRecord *game = m_catalogue.findGame(id);
        if (game && size_t(id) < m_gameHoldings.size())
            m_gameList.setCell(row, GameColumn::colour, gameColour(*game, m_gameHoldings[size_t(id)]).format());
    }
}
