#pragma once

#include "repair/RepairJournal.h"

#include <QDateTime>
#include <QString>

class CollectionScan;
class ListTable;
class Prompter;

// What one zip-up came to.
enum class ZipUpResult {
    NotBuried = 0,    // (or not readable): left alone
    Done = 1,         // the ZIP now holds its files without the top folder
    UnpackFailed = 2, // some entry's data cannot be read back (a method other than stored or deflate): left alone
    NotEqual = 3,     // the rebuilt ZIP did not agree with the old one: left alone
    Refused = 4,      // the ZIP cannot be rebuilt safely (read-only, a link, names that collapse): left alone
};

// A result and, unless done or not buried, why.
struct ZipUpOutcome
{
    ZipUpResult result = ZipUpResult::NotBuried;
    QString reason;
};

// Moves the files of a "buried" ZIP (every entry inside one top folder) up to
// the ZIP's root. Every entry's data is first read once and checked against
// its CRC-32. The ZIP is then copied to a work file beside it (a dot name not
// ending in .zip, so walks pass it by), and the copy is edited: each file
// entry loses the top folder from its stored name bytes and keeps everything
// else (encoding, flags, comment, method, CRC-32, sizes, DOS time, data),
// folder entries go, and the archive comment and any stub stay. The result is
// read back and compared with the old ZIP entry by entry, by directory
// position, and takes the old one's place in one rename, with its
// permissions, only when the old file is still the one that was read.
// Entries whose names would collapse into one file (equal once folded, as a
// DOS file system sees them) refuse the whole ZIP, as do a read-only ZIP and a
// link. Archive errors raise OperationError with the old ZIP untouched.
class ZipUp
{
public:
    // journal records each ZIP's old bytes before the new ZIP takes its place.
    ZipUp(const QString &zipFolder, Prompter &prompter, bool quiet, JournalRun &journal = unjournaled());

    // The ZIP zipFolder + relative.
    ZipUpOutcome zipUpZip(const QString &relative);

    // The work file a zip-up of zipPath builds the new ZIP in.
    static QString workPath(const QString &zipPath);

private:
    QString m_zipFolder;
    Prompter &m_prompter;
    bool m_quiet;
    JournalRun &m_journal;
};

// "Move Files Up": zips up the ZIP the file list shows (not the selected
// row, which may have moved since), says what went wrong, and shows its
// files again. Nothing when no ZIP is shown.
void MoveFilesUp(CollectionScan &scan, Prompter &prompter, bool quiet, JournalRun &journal = unjournaled());

// What a batch run did.
struct ZipUpBatchOutcome
{
    int zips = 0;
    int errors = 0; // ZIPs logged " - error with zipfile."
    bool logWritten = false;
    QString logPath;
    QString logFailure; // the system's reason when the log could not be written
};

// "-zipup": every file of folder (and with recurse of every folder below it,
// links not followed) matching fileSpec, zipped up quietly in the walker's
// order; a ZIP the editor cannot handle is logged as an error, left as it
// was, and the run goes on. One line per file is appended to folder/log.txt
// (UTF-8 with a byte-order mark when new, CR LF), after a stamp of now, with
// control characters in names escaped so each ZIP stays one line; a log.txt
// that is a symbolic link is never written through. Why a ZIP failed goes to
// the prompter. Every ZIP rebuilt is recorded in journal (one run for the batch).
ZipUpBatchOutcome ZipUpBatch(const QString &fileSpec, bool recurse, const QString &folder, const QString &workingFolder,
                             Prompter &prompter, const QDateTime &now, JournalRun &journal = unjournaled());
