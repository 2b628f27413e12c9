/*
 * Carries out the shared archive edits, each pairing a ZipEditor with a Prompter for warnings: a
 * routine opens one archive, reads or changes it, then calls close after a change or discard when
 * it leaves the archive as it was. Both single-entry edits go through editEntry, which finds the
 * entry by name, or editEntryAt, which takes an index and checks that it still carries the name,
 * so opening, lookup and warnings are written once. Extraction computes each entry's target path,
 * refuses names that would land outside the destination, and can ask before replacing a file
 * already there. ZipFolder stores paths relative to the folder with backslash separators;
 * AddFileToZip stores a bare file name.
 */
#include "archive/ZipEditRoutines.h"

#include "archive/CSADirRead.h"
#include "archive/FileDosTime.h"
#include "archive/ZipEditor.h"
#include "base/OperationError.h"
#include "base/Prompter.h"

#include <QDir>
#include <QFileInfo>

bool OpenZipForEdit(ZipEditor &editor, const QString &zipPath, Prompter &prompter, bool quiet)
{
    // Only OperationError becomes a false result; any other exception thrown while opening still
    // reaches the caller.
    try {
        editor.openForUpdate(zipPath);
        return true;
    } catch (const OperationError &) {
        // quiet silences only the message; the result is false either way.
        if (!quiet)
            prompter.warning(QStringLiteral("There's something goofy with this file. - can't open it!\r\n") + zipPath);
        return false;
    }
}

std::optional<int> FindZipEntryOrWarn(const ZipEditor &editor, const QString &name, Prompter &prompter)
{
    const std::optional<int> index = editor.findEntry(name);
    if (!index)
        prompter.warning(QStringLiteral("Unable to locate target filename\r\n") + name);
    return index;
}

namespace {

// Open, find, change, close: the one shape of both single-entry edits.
template <class Change>
ZipEditResult editEntry(const QString &zipPath, const QString &name, Prompter &prompter, bool quiet, Change change)
{
    ZipEditor editor;
    if (!OpenZipForEdit(editor, zipPath, prompter, quiet))
        return ZipEditResult::CannotOpen;
    const std::optional<int> index = FindZipEntryOrWarn(editor, name, prompter);
    if (!index)
        return ZipEditResult::NameNotFound;
    // close is reached only when change returns; if change throws, close is skipped.
    change(editor, *index);
    editor.close();
    return ZipEditResult::Done;
}

} // namespace

ZipEditResult RenameZipEntry(const QString &zipPath, const QString &oldName, const QString &newName, Prompter &prompter,
                             bool quiet)
{
    return editEntry(zipPath, oldName, prompter, quiet,
                     [&](ZipEditor &editor, int index) { editor.renameEntry(index, newName); });
}

ZipEditResult SetZipEntryTime(const QString &zipPath, const QString &name, quint32 dosDateTime, Prompter &prompter,
                              bool quiet)
{
    // The value itself, not a round trip through local time: a stored time
    // inside a daylight-saving gap, or one DOS never wrote, stays exact.
    return editEntry(zipPath, name, prompter, quiet,
                     [&](ZipEditor &editor, int index) { editor.setEntryDosTime(index, dosDateTime); });
}

bool EntryStillNamed(const ZipEditor &editor, int index, const QString &name)
{
    // The range test comes first, so entryInfo is never asked for -1 or an index past a directory
    // that has since shrunk; the name compare is exact, so an index now holding "a.txt" does not
    // match "A.TXT".
    return index >= 0 && index < editor.entryCount() && editor.entryInfo(index).name == name;
}

namespace {

// editEntry for an entry addressed by its place in the directory.
template <class Change>
ZipEditResult editEntryAt(const QString &zipPath, int index, const QString &name, Prompter &prompter, bool quiet,
                          Change change)
{
    ZipEditor editor;
    if (!OpenZipForEdit(editor, zipPath, prompter, quiet))
        return ZipEditResult::CannotOpen;
    if (!EntryStillNamed(editor, index, name)) {
        prompter.warning(QStringLiteral("Unable to locate target filename\r\n") + name);
        return ZipEditResult::NameNotFound;
    }
    change(editor, index);
    editor.close();
    return ZipEditResult::Done;
}

} // namespace

ZipEditResult RenameZipEntryAt(const QString &zipPath, int index, const QString &name, const QString &newName,
                               Prompter &prompter, bool quiet)
{
    return editEntryAt(zipPath, index, name, prompter, quiet,
                       [&](ZipEditor &editor, int at) { editor.renameEntry(at, newName); });
}

ZipEditResult SetZipEntryTimeAt(const QString &zipPath, int index, const QString &name, quint32 dosDateTime,
                                Prompter &prompter, bool quiet)
{
    return editEntryAt(zipPath, index, name, prompter, quiet,
                       [&](ZipEditor &editor, int at) { editor.setEntryDosTime(at, dosDateTime); });
}

QString ExtractionTarget(const QString &destFolder, const QString &entryName)
{
    QString name = entryName;
    // Backslashes become slashes before splitting: "sub\..\x" turns into "sub/../x", and the ".."
    // part then yields an empty result.
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/'))
        return {};
    QStringList kept;
    for (const QString &part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".."))
            return {};
        if (part.contains(u':')) // a drive letter, or a stream name on some systems
            return {};
        if (part != QStringLiteral("."))
            kept << part;
    }
    // A name made only of "." parts and separators, such as "./", has nothing left to write and
    // counts as outside.
    if (kept.isEmpty())
        return {};
    QString folder = destFolder;
    // Trailing separators are trimmed so the join adds exactly one '/': "/out//" with "a/./b"
    // gives "/out/a/b"; a one-character folder is kept whole.
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(QDir::separator())))
        folder.chop(1);
    return folder + u'/' + kept.join(u'/');
}

bool PathTaken(const QString &path)
{
    const QFileInfo info(path);
    // isSymLink covers a dangling link, for which exists() follows the link and reports false.
    return info.exists() || info.isSymLink();
}

bool SameExistingFile(const QString &a, const QString &b)
{
    // By device and inode: another spelling of the path, a link or a second
    // hard link to the file is still the file.
    const std::optional<FileIdentity> first = FileIdentity::ofPath(a, FileIdentity::Links::Followed);
    // When a has no identity the answer is false without looking at b; a b without identity
    // compares unequal to a held value.
    return first && first == FileIdentity::ofPath(b, FileIdentity::Links::Followed);
}

// An empty MayReplace skips the whole pre-check, leaving existing files to extractEntry.
bool UnzipAll(const QString &zipPath, const QString &destFolder) { return UnzipAll(zipPath, destFolder, {}); }

bool UnzipAll(const QString &zipPath, const QString &destFolder, const MayReplace &mayReplace)
{
    ZipEditor editor;
    editor.openForUpdate(zipPath);
    bool allDone = true;
    for (int i = 0; i < editor.entryCount(); ++i) {
        const quint32 when = editor.entryInfo(i).dosDateTime();
        if (mayReplace) {
            const QString target = ExtractionTarget(destFolder, editor.entryInfo(i).name);
            // Folder entries end in a backslash and are never asked about; an empty target skips
            // the check and the entry still goes to extractEntry.
            const bool folder = editor.entryInfo(i).name.endsWith(u'\\');
            // SameExistingFile is tested before mayReplace, so the ZIP itself is skipped without
            // asking; mayReplace is called only for other taken paths.
            if (!target.isEmpty() && !folder && PathTaken(target)
                && (SameExistingFile(target, zipPath) || !mayReplace(target))) {
                allDone = false;
                continue;
            }
        }
        QString written;
        if (!editor.extractEntry(i, destFolder, QString(), &written)) {
            allDone = false;
            continue;
        }
        const bool folder = editor.entryInfo(i).name.endsWith(u'\\');
        SetFileDosTime(folder ? written + u'/' : written, when);
    }
    // Discarded rather than closed: close is how these routines finish a change, and nothing here
    // changed the archive.
    editor.discard();
    return allDone;
}

bool ZipFolder(const QString &zipPath, const QString &folder)
{
    ZipEditor editor;
    editor.createNew(zipPath);
    CSADirRead walker;
    walker.CollectFolders(folder, true);
    walker.CollectEntries(QStringLiteral("*.*"), true, false);
    // The walker's order stands: files below a folder come before its own.
    const qsizetype cut = walker.root().size() + 1;
    for (const CSADirRead::FileEntry &file : walker.files()) {
        QString name = file.path.mid(cut);
        name.replace(u'/', u'\\');
        editor.addFile(file.path, name);
    }
    editor.close();
    return true;
}

bool AddFileToZip(const QString &zipPath, const QString &filePath, Prompter &prompter)
{
    // Without either separator lastIndexOf gives -1, so the name starts at 0 and is the whole
    // path; "C:\in\a.txt" gives "a.txt".
    qsizetype cut = std::max(filePath.lastIndexOf(u'/'), filePath.lastIndexOf(u'\\'));
    const QString name = filePath.mid(cut + 1);
    ZipEditor editor;
    if (QFileInfo::exists(zipPath))
        editor.openForUpdate(zipPath);
    else
        editor.createNew(zipPath);
    // The test is whether the optional holds a value, so a match at index 0 still counts as
    // present.
    if (editor.findEntry(name)) {
        prompter.warning(QStringLiteral("This file already exists in the zip!\r\n") + filePath);
        // Discarding writes nothing, whether the archive was opened or only just created.
        editor.discard();
        return false;
    }
    editor.addFile(filePath, name);
    editor.close();
    return true;
}
