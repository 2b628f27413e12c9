#pragma once

#include <QString>

#include <optional>

class Prompter;
class ZipEditor;

// The edits several repairs share, each opening, changing and closing one
// archive. Archive errors other than the ones named raise OperationError.

enum class ZipEditResult { Done = 0, CannotOpen = 1, NameNotFound = 2 };

// Renames the entry oldName (found ignoring case) to newName.
ZipEditResult RenameZipEntry(const QString &zipPath, const QString &oldName, const QString &newName, Prompter &prompter,
                             bool quiet);
// Gives the entry name exactly this DOS date << 16 | time; its data is not touched.
ZipEditResult SetZipEntryTime(const QString &zipPath, const QString &name, quint32 dosDateTime, Prompter &prompter,
                              bool quiet);

// Opens zipPath for several edits in one rewrite; false after the "can't
// open it" message (not in quiet mode) when it cannot be opened.
bool OpenZipForEdit(ZipEditor &editor, const QString &zipPath, Prompter &prompter, bool quiet);
// The entry of that name ignoring case; nullopt after the "Unable to locate" message.
std::optional<int> FindZipEntryOrWarn(const ZipEditor &editor, const QString &name, Prompter &prompter);

// Unpacks every entry below destFolder with its folders and gives each file
// and folder the entry's DOS time; false when some entry could not be unpacked.
bool UnzipAll(const QString &zipPath, const QString &destFolder);
// A new ZIP of every file below folder, named by its path inside folder.
bool ZipFolder(const QString &zipPath, const QString &folder);
// Stores the file at the ZIP's root under its own name, creating the ZIP
// when there is none; false after a message when an entry of that name
// (ignoring case) is there already.
bool AddFileToZip(const QString &zipPath, const QString &filePath, Prompter &prompter);
