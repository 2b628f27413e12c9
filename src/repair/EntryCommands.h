#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "audit/CollectionScan.h"
#include "repair/RepairJournal.h"

class Catalogue;
class ListTable;
class Prompter;

// The "New Filename" window: prefilled with name, which receives the entry; false on Cancel.
using AskName = std::function<bool(QString &name)>;
// The timestamp window under caption: shows dosDateTime, which receives the entry; false on Cancel.
using AskTimestamp = std::function<bool(quint32 &dosDateTime, const QString &caption)>;

// The commands that change or copy single files of the ZIP whose files the
// file list shows (CollectionScan::shownZip, whatever the ZIP list's
// selection has become since), for the selected file rows. Each row stands
// for the entry at its place in the directory (its tag), never for a name
// found ignoring case; when the ZIP no longer holds that entry there, the
// row is not found. The rows show names without the ZIP's common top
// folder; the entries keep it, so a renamed entry stays inside the folder
// and an extracted file lands below it. Each ZIP rewritten or made is
// recorded in the journal before it is written.
class EntryCommands
{
public:
    // workingFolder: the session's workspace, where files are unpacked that
    // cannot be copied from one ZIP into another as they are.
    EntryCommands(CollectionScan &scan, ListTable &fileList, const Catalogue &catalogue, Prompter &prompter, bool quiet,
                  const QString &workingFolder, JournalRun &journal = unjournaled());
    // As above, with the system's temporary folder as the workspace.
    EntryCommands(CollectionScan &scan, ListTable &fileList, const Catalogue &catalogue, Prompter &prompter,
                  bool quiet);

    // "Delete from zip": asks once, then deletes each row's entry; stops at
    // the first name the ZIP does not hold, keeping what was deleted.
    void deleteFromZip();
    // "Rename File" for the first selected row.
    void renameZipFile(const AskName &askName);
    // "Extract here": the rows' entries into the ZIP folder with their
    // folders. Only new files are made, each recorded in the journal first
    // so undo removes it; a file already there is never written over (one
    // box names those left out). Returns, per row extracted, the row and
    // the file written.
    std::vector<std::pair<int, QString>> extractHere();
    // "Extract to zip": the rows' files into another ZIP, named by the user,
    // at its root, with their data and dates as they are; the ZIP joins the
    // ZIP list. Nothing is unpacked beside the collection.
    void extractToZip(const AskName &askName);
    // "Touch File": asks for each row's new time.
    void touchFiles(const AskTimestamp &askTimestamp);
    // "Add to spam": the rows' files into the junk archive (made on first
    // use), as "Extract to zip" copies them.
    void addToJunkArchive(const QString &junkArchive);
    // Files dropped on the window go into the ZIP when exactly one ZIP row is selected.
    void addDroppedFiles(const QStringList &paths);
    // "Unzip to DOSBox": every entry of the first selected ZIP into the
    // DOSBox folder (made when missing), asking before a file there is replaced.
    void unzipToDosBox(const QString &dosBoxFolder);

    // The entry name a file-list row shows: name, and "." and type when there is a type.
    static QString entryNameOfRow(const ListTable &fileList, int row);
    // The question before an extraction replaces the file at path.
    static QString replaceQuestion(const QString &path);
    // The question before "Delete from zip" deletes count entries of the ZIP at relativeZip.
    static QString deleteQuestion(int count, const QString &relativeZip);
    // The warning naming the files "Extract here" left alone, as something was already there.
    static QString alreadyThereRefusal(const QStringList &paths);

private:
    // The shown ZIP's entry a file row stands for; null for a warning row or a missing file.
    const CollectionScan::ShownEntry *entryOfRow(int row) const;
    // The entry's name as the list shows it (without the common folder).
    QString listedName(const CollectionScan::ShownEntry &entry) const;
    // The rows' entries stored at the root of targetPath (made when missing)
    // under their bare names, data and dates as they are.
    void copyRowsToRoot(const std::vector<int> &rows, const QString &targetPath);
    // Records that the ZIP at path is about to be rewritten, or made when there is none yet.
    int recordZipChange(const QString &path);

    CollectionScan &m_scan;
    ZipRows &m_rows;
    ListTable &m_fileList;
    const Catalogue &m_catalogue;
    Prompter &m_prompter;
    bool m_quiet;
    QString m_workingFolder;
    JournalRun &m_journal;
};
