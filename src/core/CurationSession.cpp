#include "core/CurationSession.h"

#include "base/ColourCell.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/Workspace.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The DAT view's colours: green for a game held whole, red for one nobody
// holds, tinted as the ZIP list tints them when the game carries the marker
// date; a game held in part keeps the plain colours of the list.
ColourCell gameColour(const GameRecord &game, GameHolding holding)
{
    const bool marked = game.statusBits & kMarkerStatusBit;
    if (holding == GameHolding::Partly)
        return ColourCell(marked ? CellColours::markedGame : CellColours::plain);
    const ColourCell colour(holding == GameHolding::Whole ? CellColours::perfect : CellColours::missingFiles);
    return marked ? colour.tinted(CellColours::markerTint) : colour;
}

} // namespace

CurationSession::CurationSession(const QString &programFolder, Prompter &prompter)
    : programFolder(programFolder), ignoreList(programFolder + QStringLiteral("/TLignore.ini")),
      scan(catalogue, zipListing, ignoreList, settings, flags, prompter, zipList, fileList), m_prompter(prompter)
{
}

void CurationSession::prepare()
{
    settings = loadSettings();
    settings.workingFolder = prepareWorkspace(settings.workingFolder, m_prompter);
    catalogue.datPath = settings.datFolders;
    database.dbPath = settings.dbPath;
    journal.setFolder(RepairJournal::defaultFolder());
    journal.setStoreLimit(qint64(settings.undoStoreLimitMiB) * 1024 * 1024);
}

void CurationSession::openDesktop()
{
    prepare();
    scan.zipFolder = settings.zipFolders;
    scan.recursive = false;
    scan.hide.folders = true;
    if (!scan.zipFolder.isEmpty())
        scan.listZips();
    ignoreList.loadIgnoreList(m_prompter);
    ignoreList.ignoreEnabled = true;
    if (settings.autoLoadDAT)
        loadDat();
    junkArchivePath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                      + QStringLiteral("/Tarvolend/Junk Files (xxxx)(Intros and loaders and junk) [DELETE DELETE].rar");
}

DatReadResult CurationSession::loadDat(DatSource source) { return loadDat(source, m_prompter); }

DatReadResult CurationSession::loadDat(DatSource source, Prompter &prompter)
{
    const DatReadResult result = readDat(catalogue, prompter, flags.quietMode, source);
    gameList.clear();
    gameListFilled = false;
    return result;
}

void CurationSession::closeDown()
{
    settings.recursiveZipScan = scan.recursive;
    saveSettings(settings);
    Progress progress(m_prompter, flags.quietMode, QStringLiteral("Cleaning up..."),
                      QStringLiteral("Flushing .dat entries out of memory"));
    catalogue.purgeCatalogue();
}

bool CurationSession::canScoreZips() const { return catalogue.gameCount != 0 || scan.autoAddUnknown; }

void CurationSession::scanZips()
{
    if (zipList.firstSelectedRow() >= 0 && canScoreZips()) {
        // Nobody shows a row's files while the progress window keeps the lists from input.
        scan.scanSelectedZips(ScanOptions{.keepDirectories = false});
        return;
    }
    scanShownZipRows();
}

bool CurationSession::scanShownZipRows()
{
    if (!canScoreZips()) {
        m_prompter.information(
            QStringLiteral("No DAT file is loaded, so there is nothing to check the ZIPs against: they are listed "
                           "but not scanned.\n\nLoad the collection's DAT with \"Load .DAT\" in Settings and Tools, "
                           "then press Scan."));
        return false;
    }
    ListTable::Hold hold(zipList);
    const std::vector<int> selected = zipList.selectedRows();
    zipList.deselectAll();
    zipList.selectAll(); // the rows the list shows: a filter's hidden rows stay as they are
    scan.scanSelectedZips(ScanOptions{.keepDirectories = false});
    zipList.deselectAll();
    for (int row : selected)
        zipList.select(row);
    return true;
}

void CurationSession::browseZipFolder()
{
    const QString chosen = m_prompter.chooseFolder(QStringLiteral("Where's your ZIP collection?"), scan.zipFolder);
    if (chosen.isEmpty())
        return;
    scan.zipFolder = chosen;
    if (!scan.zipFolder.endsWith(u'/') && !scan.zipFolder.endsWith(QDir::separator()))
        scan.zipFolder += u'/';
    listAndAutoScan();
    settings.zipFolders = scan.zipFolder;
    storeSetting(QStringLiteral("zipFolders"), scan.zipFolder);
    scan.zipFolderLabel = QStringLiteral("Zip folder:") + scan.zipFolder + u',' + QString::number(scan.zipCount)
                          + QStringLiteral(" files");
}

void CurationSession::refreshZipList() { listAndAutoScan(); }

void CurationSession::listAndAutoScan()
{
    scan.listZips();
    if (scan.autoScan && zipList.rowCount() > 0 && scanShownZipRows()) {
        zipList.deselectAll();
        zipList.select(0);
    }
    // The DAT view behind a Browse follows what the new scan holds.
    if (datView)
        updateGameList();
}

std::vector<GameHolding> CurationSession::holdingsOfScannedRows() const
{
    std::vector<GameHolding> holdings(catalogue.gameCount, GameHolding::Missing);
    const ZipRows &rows = scan.zipRows();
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
    ListTable::Hold hold(gameList);
    gameList.clear();
    for (quint32 id = 0; id < catalogue.gameCount; ++id) {
        const GameRecord *game = catalogue.findGame(qint32(id));
        const GameHolding holding = m_gameHoldings[id];
        if (!game || game->name.isEmpty() || (missingGamesOnly && holding != GameHolding::Missing))
            continue;
        gameList.appendRow({gameColour(*game, holding).format(), game->name, QString::number(game->fileCount)},
                           qint32(id));
    }
    gameList.sortByColumn(GameColumn::name, true);
    gameListFilled = true;
}

void CurationSession::updateGameList()
{
    // Only the missing games: a game scanned since leaves the list.
    if (!gameListFilled || missingGamesOnly) {
        fillGameList();
        return;
    }
    colourGameList();
}

void CurationSession::colourGameList()
{
    m_gameHoldings = holdingsOfScannedRows();
    ListTable::Hold hold(gameList);
    for (int row = 0; row < gameList.rowCount(); ++row) {
        const qint32 id = gameList.rowTag(row);
        const GameRecord *game = catalogue.findGame(id);
        if (game && size_t(id) < m_gameHoldings.size())
            gameList.setCell(row, GameColumn::colour, gameColour(*game, m_gameHoldings[size_t(id)]).format());
    }
}
