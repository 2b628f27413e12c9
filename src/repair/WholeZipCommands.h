#pragma once

#include "base/FileMove.h"
#include "repair/EntryCommands.h"
#include "repair/RepairJournal.h"

#include <QString>

#include <optional>

class ListTable;
class Prompter;
class ZipRows;

// A ZIP that kept its name, and the system's reason.
struct RenameFailure
{
    QString path; // zipFolder + the row's Filename
    QString reason;
};

// The ZIP list's commands on ZIPs as whole files: renames, forgetting a
// match, deleting or dropping rows, moving, exporting the selection. Rows
// hold paths relative to zipFolder; nothing is scanned here: a renamed row
// says it is not scanned until its command scans it again from what the
// journal recorded (rescanChangedZips). A rename or move never
// replaces a file that is already there: that is a failure. Every rename,
// move and delete is recorded in journal before it is made.
class WholeZipCommands
{
public:
    WholeZipCommands(const QString &zipFolder, ZipRows &rows, Prompter &prompter, JournalRun &journal = unjournaled());

    // Gives every selected row scoring at least minScore the name in New Filename;
    // the rows that keep their names are listed in one message at the end.
    void autoRenameSelected(qint32 minScore);
    // F2: the first selected row, to a name the user enters (trimmed).
    void renameManually(const AskName &askName);
    // The first selected row, to the clipboard's text (".zip" added when missing), untrimmed.
    void renameFromClipboard(const QString &clipboardText, const AskName &askName);
    // The selected rows lose their match: "no good matches", black.
    void forgetMatch();
    // How a whole ZIP leaves the collection.
    struct Disposal
    {
        FileDisposal toTrash = moveToTrash;   // false: the trash did not take it
        FileDisposal forGood = deleteForGood; // only after the user agreed
    };
    // Removes the selected rows; with deleteFiles, after asking, their ZIPs
    // go to the trash too. ZIPs the trash does not take are deleted for good
    // only after a second question; with No they stay, and so do their rows.
    void deleteZipRows(bool deleteFiles);
    void deleteZipRows(bool deleteFiles, const Disposal &dispose);
    // The trash of the system, where it has one for path.
    static bool moveToTrash(const QString &path);
    // Deleted outright (a link itself, never what it points at).
    static bool deleteForGood(const QString &path);
    // Moves the selected ZIPs into destination (which ends in a separator),
    // dropping their folders; stops at the first failure. A ZIP already in
    // destination counts as moved.
    void moveSelectedZips(const QString &destination);
    // Writes dosBoxPath/selection.txt (making the folder when it is missing):
    // one line per selected ZIP, with its New Filename when it names a game.
    void exportSelection(const QString &dosBoxPath);

    // The text of relative up to and including its last separator ('/' or '\'), or empty.
    static QString folderPart(const QString &relative);

private:
    // Moves row's ZIP to zipFolder + newName; the row follows only a move that
    // happened. Its own name, in any case, is no clash.
    std::optional<RenameFailure> renameRow(int row, const QString &newName);
    // renameRow for one row, with its message when it fails.
    void renameRowOrSay(int row, const QString &newName);

    QString m_zipFolder;
    ZipRows &m_rows;
    ListTable &m_zipList; // the rows' table: their order and selection
    Prompter &m_prompter;
    JournalRun &m_journal;
};
