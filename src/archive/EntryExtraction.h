#pragma once

#include <QString>

struct ZipEditEntry;

// How far an extracted file is made to survive a crash.
enum class ExtractDurability {
    // Synced to disk before it replaces anything: files the user asked for.
    Synced,
    // Written and renamed into place without a sync: the program's own
    // scratch copies in its workspace, where a sync per file made an
    // archive of many small files take a minute to unpack.
    Scratch,
};

struct EntryExtractOptions
{
    QString newName; // else the entry's own name with its folders
    QString *writtenPath = nullptr;
    ExtractDurability durability = ExtractDurability::Synced;
};

// Writes one entry of an open editor archive below destFolder (see
// ZipEditor::extractEntry, which this serves): the target made safe, the
// content decoded through an EntryStream and committed only when whole and
// checked. Raises OperationError where the editor does (a folder that cannot
// be made, a read-only file in the way, a failed write).
bool extractEditorEntry(const ZipEditEntry &entry, const QString &destFolder, const EntryExtractOptions &options);

// Writes the content of entryName (backslashes or slashes; of a repeated
// name the first entry) of the ZIP at zipPath to outputPath, which is
// replaced only when the whole entry was decoded and matched its CRC-32 and
// size. False for a missing entry, a folder, an archive we refuse, data we
// cannot decode or that do not match, and a failed write. Never raises.
bool extractZipEntryToFile(const QString &zipPath, const QString &entryName, const QString &outputPath);
