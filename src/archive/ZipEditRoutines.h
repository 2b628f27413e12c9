#pragma once

#include <QString>

#include <functional>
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

// As the two above, for the entry at index (its place in the directory),
// which must still carry exactly name: two names may differ only in case,
// and the ZIP may have changed since its directory was read. An index that
// holds another name counts as not found.
ZipEditResult RenameZipEntryAt(const QString &zipPath, int index, const QString &name, const QString &newName,
                               Prompter &prompter, bool quiet);
ZipEditResult SetZipEntryTimeAt(const QString &zipPath, int index, const QString &name, quint32 dosDateTime,
                                Prompter &prompter, bool quiet);
// Whether the open archive's entry at index carries exactly name.
bool EntryStillNamed(const ZipEditor &editor, int index, const QString &name);

// Opens zipPath for several edits in one rewrite; false after the "can't
// open it" message (not in quiet mode) when it cannot be opened.
bool OpenZipForEdit(ZipEditor &editor, const QString &zipPath, Prompter &prompter, bool quiet);
// The entry of that name ignoring case; nullopt after the "Unable to locate" message.
std::optional<int> FindZipEntryOrWarn(const ZipEditor &editor, const QString &name, Prompter &prompter);

// Unpacks every entry below destFolder with its folders and gives each file
// and folder the entry's DOS time; false when some entry could not be unpacked.
bool UnzipAll(const QString &zipPath, const QString &destFolder);
// Asked before an extraction replaces the file at path; true lets it.
using MayReplace = std::function<bool(const QString &path)>;
// As above, asking before any file already there is replaced (a No leaves
// it and skips the entry); the ZIP itself is never replaced.
bool UnzipAll(const QString &zipPath, const QString &destFolder, const MayReplace &mayReplace);
// The path extracting entryName (backslashes or slashes) below destFolder
// writes, '/' between folders; empty when the name would land outside it
// (absolute, drive letter, "..").
QString ExtractionTarget(const QString &destFolder, const QString &entryName);
// Whether something (a file, folder or link, even a dangling one) is at path.
bool PathTaken(const QString &path);
// Whether both paths name one existing file (links resolved, letter case as the file system decides).
bool SameExistingFile(const QString &a, const QString &b);
// A new ZIP of every file below folder, named by its path inside folder.
bool ZipFolder(const QString &zipPath, const QString &folder);
// Stores the file at the ZIP's root under its own name, creating the ZIP
// when there is none; false after a message when an entry of that name
// (ignoring case) is there already.
bool AddFileToZip(const QString &zipPath, const QString &filePath, Prompter &prompter);
