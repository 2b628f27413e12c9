#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class Catalogue;
class CollectionScan;
class ListTable;
class Prompter;

// The "New Filename" window: prefilled with name, which receives the entry; false on Cancel.
using AskName = std::function<bool(QString &name)>;
// The timestamp window under caption: shows dosDateTime, which receives the entry; false on Cancel.
using AskTimestamp = std::function<bool(quint32 &dosDateTime, const QString &caption)>;

// The commands that change or copy single files of the ZIP shown in the file
// list (the first selected ZIP row) for the selected file rows. The rows
// show names without the ZIP's common top folder; the commands put it back
// in front, as "View File" does, so a renamed entry stays inside the folder
// and an extracted file lands below it.
class EntryCommands
{
public:
    EntryCommands(CollectionScan &scan, ListTable &zipList, ListTable &fileList, const Catalogue &catalogue,
                  Prompter &prompter, bool quiet);

    // "Delete from zip": asks once, then deletes each row's entry; stops at
    // the first name the ZIP does not hold, keeping what was deleted.
    void deleteFromZip();
    // "Rename File" for the first selected row.
    void renameZipFile(const AskName &askName);
    // "Extract here": the rows' entries into the ZIP folder with their
    // folders. Returns, per row extracted, the row and the file written.
    std::vector<std::pair<int, QString>> extractHere();
    // "Extract to zip": the rows' files into another ZIP, named by the user,
    // at its root; the ZIP joins the ZIP list.
    void extractToZip(const AskName &askName);
    // "Touch File": asks for each row's new time.
    void touchFiles(const AskTimestamp &askTimestamp);
    // "Add to spam": the rows' files into the junk archive (made on first use).
    void addToJunkArchive(const QString &junkArchive);
    // Files dropped on the window go into the ZIP when exactly one ZIP row is selected.
    void addDroppedFiles(const QStringList &paths);
    // "Unzip to DOSBox": every entry of the first selected ZIP into the DOSBox folder.
    void unzipToDosBox(const QString &dosBoxFolder);

    // The entry name a file-list row stands for: name, and "." and type when there is a type.
    static QString entryNameOfRow(const ListTable &fileList, int row);

private:
    // The first selected ZIP row's path; empty when no ZIP row is selected.
    QString shownZipPath() const;

    CollectionScan &m_scan;
    ListTable &m_zipList;
    ListTable &m_fileList;
    const Catalogue &m_catalogue;
    Prompter &m_prompter;
    bool m_quiet;
};
