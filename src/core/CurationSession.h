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
    const QString &workingFolder() const { return settings.workingFolder; }

    const QString programFolder;
    RunFlags flags;
    AppSettings settings;
    Catalogue catalogue;
    ZipListing zipListing;
    IgnoreList ignoreList;
    ListTable zipList{zipListHeading()};
    ListTable fileList{fileListHeading()};
    ListTable gameList{gameListHeading()};
    CollectionScan scan;
    CollectionDb database;
    // Every repair records its changes here, one run per command, so the
    // last one can be taken back. Off until prepare() points it at the
    // user's journal (a test points it at a folder of its own).
    RepairJournal journal{QString(), RepairJournal::kDefaultStoreLimit};

    bool datView = false;
    bool gameListFilled = false;
    // The DAT view lists only the games no scanned ZIP matches.
    bool missingGamesOnly = false;
    // "Add to spam" collects files here (a ZIP whatever its extension); set
    // when the window opens, empty (the command does nothing) in batch modes.
    QString junkArchivePath;
    // Files dropped on the window, for the command that adds them.
    QStringList droppedFiles;

private:
    // Lists the folder again; with auto-scan every row shown is scanned and the first selected.
    void listAndAutoScan();
    // Scans the rows the list shows; false (after saying why) when there is nothing to score against.
    bool scanShownZipRows();
    // What the scanned rows hold of each catalogue game.
    std::vector<GameHolding> holdingsOfScannedRows() const;
    void colourGameList();

    Prompter &m_prompter;
    std::vector<GameHolding> m_gameHoldings;
};
