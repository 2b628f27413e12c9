#pragma once

#include "archive/ZipReader.h"
#include "audit/EntryMatcher.h"
#include "audit/FileRow.h"
#include "audit/ScanPipeline.h"
#include "audit/ZipRows.h"

#include <QString>
#include <QStringList>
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

// What one scan is asked for beyond the rows: set by its caller for that
// scan alone.
struct ScanOptions
{
    // Runs once the first directories are being read and before anything is
    // matched (a catalogue still loading elsewhere is waited for there);
    // false ends the scan there.
    std::function<bool()> beforeMatching{};
    // Runs after each row is scored, while the listing still holds that ZIP.
    std::function<void(int row)> rowScanned{};
    // Batch runs say why a ZIP is "-- bad zip file --" (a warning per ZIP).
    bool reportUnreadable = false;
    // false: nobody shows a row's files while the scan runs, so a ZIP's
    // directory is dropped once matching has what it needs of it.
    bool keepDirectories = true;
    // Sequential: every ZIP read in the scanning thread, for a fixed order of events.
    ScanPipeline::Kind pipeline = ScanPipeline::Kind::Threaded;
};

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
    // Browse's two ends, for a caller that lists the folder its own way:
    // asks for the folder and takes it as zipFolder (false when cancelled);
    // then, once it is listed, stores it as "zipFolders" and sets the label.
    bool askForZipFolder();
    void noteZipFolderChosen();
    // Refills the ZIP list from zipFolder.
    void listZips();
    // Scans every selected row, top to bottom, under one progress window
    // that counts them and can cancel between ZIPs (rows scanned so far keep
    // their verdicts). Directories are read ahead on worker threads; each
    // row's verdict is stored as it is scored.
    void scanSelectedZips(const ScanOptions &options = {});
    // Scores one row's ZIP and stores its verdict.
    void scanZipRow(int row, Progress &progress);
    // The row scanSelectedZips scores now (or scored last, until it returns);
    // -1 when no scan runs. A view follows it.
    int rowUnderScan() const { return m_rowUnderScan; }
    // The directory the scan read for row, while it is the row under scan
    // (so in rowScanned): who plans from it need not read the ZIP again.
    // Null otherwise, and for a ZIP that could not be read.
    const ZipDirectory *heldDirectory(int row) const
    {
        return row == m_rowUnderScan && !m_heldPath.isEmpty() && m_held.readable() ? &m_held : nullptr;
    }
    // Adds the shown ZIP to the catalogue as one more game named by its
    // relative path, with the files the file list was filled from. false
    // (after a warning) when a game of that name exists, or none is shown.
    bool appendGameFromListing();

    // Scores one ZIP (full path): the matcher's scoreZip.
    qint32 scoreZip(const QString &path, ScoreCounts &counts);

    // The ZIP list's rows.
    ZipRows &zipRows() { return m_rows; }
    const ZipRows &zipRows() const { return m_rows; }

    // Fills the file list for the first selected ZIP row, or for one row.
    // Each file row stands for a FileRow (fileRow); warning rows for none.
    // The user's "Show Files" (the first form) is told why a ZIP that cannot
    // be read shows no files.
    void showZipFiles();
    void showZipFiles(int row);
    // As showZipFiles(row) for a reader of the records alone: row's ZIP is
    // the shown one (shown(), fileListRows()) and the file list stays empty.
    // false when there is no such row or its ZIP cannot be read.
    bool readZipFiles(int row);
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
    // The ZIP whose files the file list shows: set by showZipFiles, not by
    // selecting a row, so entry commands act on what the user looked at,
    // whatever is selected now.
    struct ShownZip
    {
        QString folder;                  // zipFolder when it was shown
        QString relativePath;            // empty when none is shown
        QString commonFolder;            // its single top folder ("GAME\"), which the rows leave out
        std::vector<ShownEntry> entries; // by place in the directory; no name: no row
        std::vector<FileRow> files;      // in listing order, missing files included
        QStringList repeatedNames;       // names the directory holds more than once
        qint32 namelessCount = 0;        // entries stored without a name
    };
    // The shown ZIP's file-list rows in the order the list shows them: the
    // warning rows' cells, then the files the hide boxes leave in view, as
    // indices into shown().files.
    struct FileListRows
    {
        std::vector<QStringList> warnings;
        std::vector<qint32> files;
    };
    FileListRows fileListRows() const;
    const ShownZip &shown() const { return m_shown; }
    // Its path relative to zipFolder; empty when none is shown.
    const QString &shownZip() const { return m_shown.relativePath; }
    // Its full path (the folder it was shown from); empty when none is shown.
    QString shownZipPath() const;
    // Its single top folder ("GAME\"), which the rows leave out; empty when none.
    const QString &shownCommonFolder() const { return m_shown.commonFolder; }
    // The entry at this place in the shown ZIP's directory; null for none.
    const ShownEntry *shownEntry(qint32 directoryIndex) const;
    // The file a file-list row stands for; null for a warning row.
    const FileRow *fileRow(int row) const;
    // The directory place of a file-list row's entry; -1 for none.
    qint32 entryIndexOfRow(int row) const;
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

    // Scan state.
    QString zipFolder; // ends in a separator
    qint32 zipCount = 0;
    QString zipFolderLabel;     // "Zip folder:<folder>,<n> files"
    QString fileCountLabel;     // "%d files"
    bool folderWarning = false; // the shown ZIP keeps everything in one folder

private:
    // Whether a ZIP could be read, and if not the reader's words for why.
    struct ReadOutcome
    {
        bool readable = true;
        QString reason;
    };
    // Makes row's ZIP the shown one and fills the file list from it.
    ReadOutcome showRowFiles(int row);
    // Makes relative's ZIP the shown one, its files compared with gameId
    // (-1: none), and empties the file list; nothing is shown when the ZIP
    // cannot be read.
    ReadOutcome readShownZip(const QString &relative, qint32 gameId);
    // Fills the emptied file list from the shown ZIP's records.
    void fillFileList();
    // The game whose verdicts the row's files get; -1 for none.
    qint32 shownGame(const ZipRow &row) const;
    // match: the directory matched already (elsewhere); empty: matched here.
    void scanZipRow(int row, ZipDirectory directory, const std::optional<ListingMatch> &match, Progress &progress,
                    const ScanOptions &options);

    Catalogue &m_catalogue;
    ZipListing &m_listing;
    IgnoreList &m_ignore;
    const AppSettings &m_settings;
    const RunFlags &m_flags;
    Prompter &m_prompter;
    ZipRows m_rows;
    ListTable &m_fileList;
    EntryMatcher m_matcher;
    // The directory of the row scanned last, for its file list while the scan
    // still runs; empty path when none is held.
    QString m_heldPath;
    ZipDirectory m_held;
    int m_rowUnderScan = -1;
    // What the file list shows; the listing is refilled by every scan, so
    // the commands' view of the shown ZIP is kept here.
    ShownZip m_shown;
};
