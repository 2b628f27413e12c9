/*
 * Extracts the entry behind the first selected file-list row from the ZIP the scan shows into one
 * scratch file in the workspace, then hands that file to the dialog host's viewer under the
 * entry's name.
 */
#include "core/FileViewing.h"

#include "archive/EntryExtraction.h"
#include "archive/ZipReader.h"
#include "audit/CollectionScan.h"
#include "base/ListTable.h"
#include "base/Prompter.h"
#include "core/DialogHost.h"

#include <QDir>

// Every view extracts to this same name, so each extraction replaces the previous one.
QString viewerScratchPath(const QString &workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral("tmpfile.xyz"));
}

bool ViewZipFile(bool datView, const CollectionScan &scan, const ListTable &fileList, const QString &workingFolder,
                 Prompter &prompter, DialogHost &dialogs)
{
    if (datView)
        return false;
    const int row = fileList.firstSelectedRow();
    if (row < 0)
        return false;
    const FileRow *file = scan.fileRow(row);
    // A row for a file the ZIP lacks has nothing to show.
    if (file && file->missingEverywhere())
        return false;

    // The entry as the archive holds it, common folder included.
    const CollectionScan::ShownEntry *entry = file ? scan.shownEntry(file->entryIndex) : nullptr;
    const QString entryName = entry ? entry->name : QString();
    // The workspace folder is created first, in case it does not exist yet.
    QDir().mkpath(workingFolder);
    const QString scratch = viewerScratchPath(workingFolder);
    // A row with no file record or no shown entry leaves the name empty, and gets the same warning
    // as a failed extraction.
    if (entryName.isEmpty() || !extractZipEntryToFile(scan.shownZipPath(), entryName, scratch)) {
        prompter.warning(
            QStringLiteral("Failed to open/extract file.  zip might be using a very old compression method."));
        return false;
    }
    // The result is the viewer's own answer: false when it cannot read the scratch file.
    return dialogs.showFileContent(scratch, entryName);
}
