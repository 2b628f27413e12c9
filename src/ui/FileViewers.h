#pragma once

#include <QString>

class ListTable;
class Prompter;
class QWidget;

// Shows a file as text when it holds no byte below 9, otherwise as a hex
// dump from which its printable strings can be listed. Returns false (and
// shows nothing) when the file cannot be read. Files above 1 MiB get the
// "Creating display..." progress window unless quiet.
bool ShowFileContent(const QString &path, const QString &title, Prompter &prompter, bool quiet,
                     QWidget *parent = nullptr);

// "View File": extracts the first selected file-list row's entry from zipPath
// into the workspace and shows it. Nothing happens in the DAT view, with no
// row selected, or for a row of a file the ZIP lacks. Returns whether a file
// was shown.
bool ViewZipFile(bool datView, const ListTable &fileList, const QString &commonFolder, const QString &zipPath,
                 const QString &workingFolder, Prompter &prompter, bool quiet, QWidget *parent = nullptr);

// The workspace scratch file the viewer extracts to.
QString viewerScratchPath(const QString &workingFolder);
