#pragma once

#include "archive/ZipListing.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "audit/IgnoreList.h"
#include "base/ListTable.h"
#include "base/RunFlags.h"
#include "base/Settings.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"
#include "database/CollectionDb.h"
#include "repair/RepairJournal.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class Prompter;

// How much of a catalogue game the scanned ZIPs hold, as the DAT view colours it.
enum class GameHolding : quint8 {
    Missing, // no scanned ZIP matches it
    Partly,  // a scanned ZIP matches it but lacks some of its files
    Whole,   // a scanned ZIP holds all its files (perhaps under another name, or with more)
};

// Everything one run of the program works on: the settings, the catalogue,
// the one ZIP listing, the ignore list, the three lists and the scan over
// them. The window and every batch mode drive the same object through the
// commands; the window itself holds only views and actions.
class CurationSession
{
public:
    // programFolder holds TLignore.ini; prompter is where the scan and the
    // loads talk to the user for the whole run.
    CurationSession(const QString &programFolder, Prompter &prompter);
    CurationSession(const CurationSession &) = delete;
    CurationSession &operator=(const CurationSession &) = delete;

    // Reads the settings and empties the workspace: every mode at start-up,
    // and the window once more as it opens.
    void prepare();
    // The window's opening steps beyond the widgets: the stored folder listed,
    // the ignore list loaded and on, the DAT loaded when the settings ask.
    void openDesktop();
    // Loads catalogue.datPath; the game list is rebuilt the next time it is shown.
    DatReadResult loadDat(DatSource source = DatSource::Settings);
    // The same, telling prompter (not the session's) what the load has to say.
    DatReadResult loadDat(DatSource source, Prompter &prompter);
    // The exit sequence after the user said Yes: settings saved, catalogue emptied.
    void closeDown();

    // Whether a scan has anything to score ZIPs against: catalogue games, or
    // the auto-add that makes them.
    bool canScoreZips() const;
    // "Scan": the selected ZIP rows, or every row the list shows when none is
    // selected (the selection stays as it was). Without a catalogue it says
    // so, once, and scores nothing: every ZIP would read "no good matches".
    void scanZips();
    // "Browse": the folder chosen, listed and stored, and the folder label set;
    // "Refresh": the folder listed again. With auto-scan on, either scans
    // every row the list shows and selects the first.
    void browseZipFolder();
    void refreshZipList();

    // The DAT view's game list: one row per named game (tagged with its id),
    // by name, coloured by what the scanned rows hold of it; only the missing
    // games when missingGamesOnly. Kept until the next load.
    void fillGameList();
    // Brings the game list up to the ZIP list's scans: filled when it is not,
    // recoloured otherwise (refilled when it lists only the missing games).
    void updateGameList();
    // By game id, as the game list was last filled or coloured.
    const std::vector<GameHolding> &gameHoldings() const { return m_gameHoldings; }

    Prompter &prompter() const { return m_prompter; }
    const QString &workingFolder() const { return m_settings.workingFolder; }

    const QString &programFolder() const { return m_programFolder; }
    RunFlags &flags() { return m_flags; }
    const RunFlags &flags() const { return m_flags; }
    AppSettings &settings() { return m_settings; }
    const AppSettings &settings() const { return m_settings; }
    Catalogue &catalogue() { return m_catalogue; }
    const Catalogue &catalogue() const { return m_catalogue; }
    ZipListing &zipListing() { return m_zipListing; }
    const ZipListing &zipListing() const { return m_zipListing; }
    IgnoreList &ignoreList() { return m_ignoreList; }
    const IgnoreList &ignoreList() const { return m_ignoreList; }
    ListTable &zipList() { return m_zipList; }
    const ListTable &zipList() const { return m_zipList; }
    ListTable &fileList() { return m_fileList; }
    const ListTable &fileList() const { return m_fileList; }
    ListTable &gameList() { return m_gameList; }
    const ListTable &gameList() const { return m_gameList; }
    CollectionScan &scan() { return m_scan; }
    const CollectionScan &scan() const { return m_scan; }
    CollectionDb &database() { return m_database; }
    const CollectionDb &database() const { return m_database; }
    // Every repair records its changes here, one run per command, so the
    // last one can be taken back. Off until prepare() points it at the
    // user's journal (a test points it at a folder of its own).
    RepairJournal &journal() { return m_journal; }
    const RepairJournal &journal() const { return m_journal; }

    // The lists show the catalogue's games instead of the ZIPs.
    bool datView() const { return m_datView; }
    void setDatView(bool on) { m_datView = on; }
    // The game list was filled from the catalogue now loaded.
    bool gameListFilled() const { return m_gameListFilled; }
    void setGameListFilled(bool filled) { m_gameListFilled = filled; }
    // The DAT view lists only the games no scanned ZIP matches.
    bool missingGamesOnly() const { return m_missingGamesOnly; }
    void setMissingGamesOnly(bool only) { m_missingGamesOnly = only; }
    // "Add to spam" collects files here (a ZIP whatever its extension); set
    // when the window opens, empty (the command does nothing) in batch modes.
    const QString &junkArchivePath() const { return m_junkArchivePath; }
    void setJunkArchivePath(const QString &path) { m_junkArchivePath = path; }
    // Files dropped on the window, for the command that adds them.
    const QStringList &droppedFiles() const { return m_droppedFiles; }
    void setDroppedFiles(const QStringList &paths) { m_droppedFiles = paths; }
    // The dropped files, handed over once.
    QStringList takeDroppedFiles() { return std::exchange(m_droppedFiles, {}); }

private:
    // Lists the folder again; with auto-scan every row shown is scanned and the first selected.
    void listAndAutoScan();
    // Scans the rows the list shows; false (after saying why) when there is nothing to score against.
    bool scanShownZipRows();
    // What the scanned rows hold of each catalogue game.
    std::vector<GameHolding> holdingsOfScannedRows() const;
    void colourGameList();

    const QString m_programFolder;
    RunFlags m_flags;
    AppSettings m_settings;
    Catalogue m_catalogue;
    ZipListing m_zipListing;
    IgnoreList m_ignoreList;
    ListTable m_zipList{zipListHeading()};
    ListTable m_fileList{fileListHeading()};
    ListTable m_gameList{gameListHeading()};
    CollectionScan m_scan;
    CollectionDb m_database;
    RepairJournal m_journal{QString(), RepairJournal::kDefaultStoreLimit};
    bool m_datView = false;
    bool m_gameListFilled = false;
    bool m_missingGamesOnly = false;
    QString m_junkArchivePath;
    QStringList m_droppedFiles;

    Prompter &m_prompter;
    std::vector<GameHolding> m_gameHoldings;
};
