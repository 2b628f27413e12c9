#pragma once

#include <QDateTime>
#include <QString>

class CollectionScan;
class ListTable;
class Prompter;

// What one zip-up came to.
enum class ZipUpResult {
    NotBuried = 0,    // (or not readable): left alone
    Done = 1,         // the ZIP now holds its files without the top folder
    UnpackFailed = 2, // some entry cannot be unpacked (a method other than stored or deflate): left alone
    NotEqual = 3,     // the rebuilt ZIP did not agree with the old one: left alone
};

// Moves the files of a "buried" ZIP (every entry inside one top folder) up to
// the ZIP's root. Every entry is first unpacked into the workspace as a check
// that it can be; the new ZIP then takes each file's compressed bytes under
// its name without the top folder, so CRC-32s, sizes and DOS times survive
// exactly, and folder entries are left behind. The new ZIP is written beside
// the old one ("WIP" + its name, in zipFolder), read back and compared with
// the old entry by entry (names, CRC-32s and sizes) before it takes the old
// one's place in one rename. Archive errors raise OperationError with the old
// ZIP untouched.
class ZipUp
{
public:
    ZipUp(const QString &zipFolder, const QString &workingFolder, Prompter &prompter, bool quiet);

    // The ZIP zipFolder + relative.
    ZipUpResult zipUpZip(const QString &relative);

    // workingFolder + "/TarvolendUz", where entries are unpacked.
    QString unpackFolder() const;
    // Removes the unpack folder with everything in it, never following a link.
    bool removeUnpackFolder() const;

private:
    QString m_zipFolder;
    QString m_workingFolder;
    Prompter &m_prompter;
    bool m_quiet;
};

// "Move Files Up": zips up the first selected ZIP row, says what went wrong,
// and shows the row's files again.
void MoveFilesUp(CollectionScan &scan, ListTable &zipList, const QString &workingFolder, Prompter &prompter,
                 bool quiet);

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
// (UTF-8 with a byte-order mark when new, CR LF), after a stamp of now.
ZipUpBatchOutcome ZipUpBatch(const QString &fileSpec, bool recurse, const QString &folder, const QString &workingFolder,
                             Prompter &prompter, const QDateTime &now);
