#include "core/CurationSession.h"

#include "base/ColourCell.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/Workspace.h"

#include <QStandardPaths>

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

void CurationSession::fillGameList()
{
    ListTable::Hold hold(gameList);
    gameList.clear();
    for (quint32 id = 0; id < catalogue.gameCount; ++id) {
        const GameRecord *game = catalogue.findGame(qint32(id));
        if (!game || game->name.isEmpty())
            continue;
        const CellColour colour = (game->statusBits & kMarkerStatusBit) ? CellColours::markedGame : CellColours::plain;
        gameList.appendRow({colour.toString(), game->name, QString::number(game->fileCount)});
    }
    gameList.sortByColumn(GameColumn::name, true);
    gameListFilled = true;
}
