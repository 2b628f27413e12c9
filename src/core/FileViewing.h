#pragma once

#include <QString>

class DialogHost;
class ListTable;
class Prompter;

// "View File": extracts the first selected file-list row's entry from zipPath
// into the workspace and shows it through dialogs. Nothing happens in the DAT
// view, with no row selected, or for a row of a file the ZIP lacks. Returns
// whether a file was shown.
bool ViewZipFile(bool datView, const ListTable &fileList, const QString &commonFolder, const QString &zipPath,
                 const QString &workingFolder, Prompter &prompter, DialogHost &dialogs);

// The workspace scratch file the viewer extracts to.
QString viewerScratchPath(const QString &workingFolder);
