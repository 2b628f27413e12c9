#pragma once

#include "archive/ZipReader.h"
#include "audit/EntryMatcher.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

class Catalogue;
class IgnoreList;
class ListTable;
class Progress;
struct AppSettings;
struct RunFlags;
class Prompter;
struct ZipListing;

// The audit of one ZIP folder: lists its ZIPs into the ZIP list, scores the
// selected rows against the catalogue, and shows one ZIP's files with their
// verdicts in the file list. The window owns one and binds its commands to it;
// the batch audit drives the same object headless.
class CollectionScan
{
public:
    // The file list's hide boxes.
    struct HideBoxes
    {
        bool matchingCrcs = false;
        bool unknown = false;
        bool folders = false;
        bool missing = false;
    };

    // The rename threshold and quiet mode are read from settings and flags as they are used.
    CollectionScan(Catalogue &catalogue, ZipListing &listing, IgnoreList &ignore, const AppSettings &settings,
                   const RunFlags &flags, Prompter &prompter, ListTable &zipList, ListTable &fileList);

    // "Browse": asks for the folder, lists it (and scans it all with autoScan),
    // stores it as "zipFolders" and sets the folder label.
    void chooseZipFolder();
    // Refills the ZIP list from zipFolder.
    void listZips();
    // Scans every selected row, top to bottom, under one progress window
    // that counts them and can cancel between ZIPs (rows scanned so far keep
    // their cells). Directories are read ahead on worker threads; each row's
    // cells are written as it is scored.
    void scanSelectedZips();
    // Scores one row's ZIP and writes its cells.
    void scanZipRow(int row, Progress &progress);
    // Adds the listing to the catalogue as one more game named currentZipName.
    // false (after a warning) when a game of that name exists.
    bool appendGameFromListing();

    // Scores one ZIP (full path): the matcher's scoreZip, plus currentZipName.
    qint32 scoreZip(const QString &path, ScoreCounts &counts);

    // Fills the file list for the first selected ZIP row, or for one row.
    // Each entry's row carries the entry's place in the ZIP's directory as
    // its tag (ListTable::rowTag); warning rows and missing files carry -1.
    void showZipFiles();
    void showZipFiles(int row);
    // Empties the file list: no ZIP is shown any more.
    void clearFileList();
    // Shows the shown ZIP's files again (after a command changed it), with
    // the verdicts of its ZIP-list row, wherever the selection is now.
    void showShownZipAgain();

    // One entry of the shown ZIP, as it was read for the file list.
    struct ShownEntry
    {
        QString name;            // as stored, common folder included, backslashes between folders
        quint32 size = 0;        // as listed
        quint32 crc = 0;         // as listed (the name's hash for an empty entry)
        quint32 dosDateTime = 0; // as stored
    };
    // The ZIP whose files the file list shows, relative to zipFolder; empty
    // when it shows none. Set by showZipFiles, not by selecting a row: entry
    // commands act on what the user looked at, whatever is selected now.
    const QString &shownZip() const { return m_shown.zip; }
    // Its full path (the folder it was shown from); empty when none is shown.
    QString shownZipPath() const;
    // Its single top folder ("GAME\"), which the rows leave out; empty when none.
    const QString &shownCommonFolder() const { return m_shown.commonFolder; }
    // The entry at this place in the shown ZIP's directory; null when a row
    // with that tag stands for no entry.
    const ShownEntry *shownEntry(qint32 directoryIndex) const;
    // "File Info" on the one selected file-list row.
    void showFileVerdict();

    // The folder label as start-up shows it (without a count).
    static QString startupFolderLabel(const QString &folder);

    EntryMatcher &matcher() { return m_matcher; }
    const EntryMatcher &matcher() const { return m_matcher; }

    // Options the window's boxes set.
    bool recursive = false;      // "Recursive"
    bool autoScan = false;       // "Auto scan zips against .dat file"
    bool autoAddUnknown = false; // "Auto-add unknown files to database"
    HideBoxes hide;

    // Hooks of a scan. beforeMatching runs once the first directories are
    // being read and before anything is matched (a catalogue still loading
    // elsewhere is waited for there); false ends the scan there. rowScanned
    // runs after each row's cells are written, while the listing still
    // holds that ZIP.
    std::function<bool()> beforeMatching;
    std::function<void(int row)> rowScanned;
    // Batch runs say why a ZIP is "-- bad zip file --" (a warning per ZIP).
    bool reportUnreadable = false;
    // false: nobody shows a row's files while the scan runs, so a ZIP's
    // directory is dropped once matching has what it needs of it.
    bool keepDirectories = true;

    // Scan state.
    QString zipFolder; // ends in a separator
    QString currentZipName;
    qint32 zipCount = 0;
    QString zipFolderLabel;     // "Zip folder:<folder>,<n> files"
    QString fileCountLabel;     // "%d files"
    bool folderWarning = false; // the shown ZIP keeps everything in one folder

private:
    // Refills the file list from relative's directory, compared with gameId (-1: none).
    void fillFileList(const QString &relative, qint32 gameId);
    // match: the directory matched already (elsewhere); empty: matched here.
    void scanZipRow(int row, ZipDirectory directory, const std::optional<ListingMatch> &match, Progress &progress);

    Catalogue &m_catalogue;
    ZipListing &m_listing;
    IgnoreList &m_ignore;
    const AppSettings &m_settings;
    const RunFlags &m_flags;
    Prompter &m_prompter;
    ListTable &m_zipList;
    ListTable &m_fileList;
    EntryMatcher m_matcher;
    // The directory of the row scanned last, for its file list while the scan
    // still runs; empty path when none is held.
    QString m_heldPath;
    ZipDirectory m_held;
    // What the file list shows; the listing is refilled by every scan, so
    // the commands' view of the shown ZIP is kept here.
    struct Shown
    {
        QString folder; // zipFolder when it was shown
        QString zip;
        QString commonFolder;
        std::vector<ShownEntry> entries; // by place in the directory; no name: no row
    };
    Shown m_shown;
};
