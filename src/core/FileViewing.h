#pragma once

#include <QString>

class CollectionScan;
class DialogHost;
class ListTable;
class Prompter;

// "View File": extracts the entry of the first selected file-list row from
// the ZIP the scan shows into the workspace and shows it through dialogs.
// Nothing happens in the DAT view, with no row selected, or for a row of a
// file the ZIP lacks. Returns whether a file was shown.
bool ViewZipFile(bool datView, const CollectionScan &scan, const ListTable &fileList, const QString &workingFolder,
                 Prompter &prompter, DialogHost &dialogs);

// The workspace scratch file the viewer extracts to.
QString viewerScratchPath(const QString &workingFolder);
