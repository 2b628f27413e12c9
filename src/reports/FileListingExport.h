#pragma once

#include <QString>

class ListTable;
class Prompter;

// "Export File Listing": the file list as shown, one line per row, for
// posting a ZIP's contents to a forum.
enum class ListingColours { None, ForumTags };
enum class ListingTarget { Clipboard, File };

// The ZIP's name, then each row from the first until a row without a name:
// name, ".", type, size, date and crc, each followed by a blank. With forum
// tags, each line opens with its colour's tag (when it has one) and ends with
// "[/color]". Lines end in CR LF.
QString fileListingText(const ListTable &fileList, const QString &zipName, ListingColours colours);

// To the clipboard in the 8-bit code page, or to a file (UTF-8) the user
// names in a save dialog that offers ziplist.txt in saveDialogFolder, with a
// message saying where it went. Cancel writes nothing. Never the workspace:
// the next start empties it.
void exportFileListing(const ListTable &fileList, const QString &zipName, ListingColours colours, ListingTarget target,
                       const QString &saveDialogFolder, Prompter &prompter);
