#pragma once

#include <QString>

class CollectionDb;
class DatabaseDialogs;
struct RowWriteStep;
class ZipRows;
class Prompter;
struct EntryRecord;

// How an entry is committed: whether the pick list is shown, the log
// written, and what the entry's collection and availability flags become.
enum class CommitMode : quint32 {
    Manual = 0xADD1,        // pick list, log, in the collection and available
    AutoAdd = 0xEADD1,      // no pick list, log, in the collection and available
    ListImport = 0xADD0000, // pick list, no log, neither
};

// What the database work talks to.
struct DatabaseWork
{
    CollectionDb &db;
    Prompter &prompter;
    DatabaseDialogs &dialogs;
    bool quiet = false;
};

// The folder an entry lives in under the collection root, from its media
// kind and year ("<root>/Files/1992/"); "Invalid!" for an unknown kind.
QString EntryFolder(const EntryRecord &entry, const QString &collectionRoot);
// The hash fold over a path's UTF-8 bytes, no case folding.
quint32 PathHash(const QString &path);

// Appends line + "\n" to the daily updates log, creating it with a
// byte-order mark and a date line first. False when it cannot be written.
bool AppendUpdateLog(const CollectionDb &db, const QString &line);

// Commits the ZIP at path (its name after the last separator) as a new entry
// or as the replacement of a picked one. db.currentEntry holds its parsed name.
// step, when given, runs in the row's transaction (see CollectionDb::writeEntry).
bool AddEntry(DatabaseWork &work, const QString &path, CommitMode mode, const RowWriteStep *step = nullptr);
// Completes db.currentEntry (from the entry oldName when not empty), shows
// the editor and writes the row; false on Cancel or when step refused
// (nothing written).
bool CommitEntry(DatabaseWork &work, CommitMode mode, const QString &oldName, const RowWriteStep *step = nullptr);

// "Commit": every selected ZIP of the list in turn is committed and moved
// from zipFolder into its place under collectionRoot; its row then leaves
// the list. A move never replaces a file, and a ZIP that cannot be moved
// leaves no row behind: the command stops with a message.
void CommitSelected(DatabaseWork &work, ZipRows &zipRows, const QString &zipFolder, const QString &collectionRoot,
                    bool autoAdd);

// "mdb check": the report of files under the collection folder that the
// database lacks, and in-collection entries whose file is absent.
QString AuditDatabase(DatabaseWork &work, const QString &collectionRoot);
