#pragma once

#include "naming/EntryRecord.h"

#include <QDateTime>
#include <QString>

#include <deque>
#include <functional>
#include <map>

class DbConnection;
class Prompter;

// Work that must succeed together with a row write: apply runs inside the
// row's transaction once the rows are written, and false from it undoes
// them; revert undoes what apply did when the transaction then fails to commit.
struct RowWriteStep
{
    std::function<bool()> apply;
    std::function<void()> revert;
};

// The collection database: the table of curated titles, read whole once per
// run and afterwards kept in step by the commits, which write single rows.
class CollectionDb
{
public:
    CollectionDb();

    // A database file (SQLite by default; an Access file on Windows) or a
    // whole ODBC connection string. Empty: the first command asks for a file.
    QString dbPath;
    // The one database file that is made when it is missing: the built-in
    // one. A missing file at any other path is an error, so a mistyped
    // setting never starts an empty collection.
    QString builtInPath;
    bool dbLoaded = false;
    quint32 rowCount = 0;
    // Dense from 0; an index is never reused. A deque: loading 100,000 rows
    // never moves the records already read.
    std::deque<EntryRecord> entries;
    std::map<QString, quint32> nameIndex; // fileName -> index, case-sensitive
    std::map<qint32, qint32> majorIndex;  // majorID -> highest minorID, in-collection entries only
    quint32 idSearchStart = kFirstFreeMajorID;
    EntryRecord currentEntry; // shared by parsing, the entry editor and the commit

    // Where the commits log what they did ("dailyUpdates.log").
    QString updateLogPath;
    // A load reads blocks of rows straight from the ODBC driver where it can;
    // false reads row by row through QSqlQuery, as a driver without row
    // arrays is read. loadedInBlocks tells which way the last load went.
    bool readInBlocks = true;
    bool loadedInBlocks = false;
    // "Now" for the commits and the log; tests pin it.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    static constexpr quint32 kFirstFreeMajorID = 32;

    // With an empty dbPath, asks for a database file, remembers it (and stores
    // it as "MDBFolders") and loads nothing; otherwise LoadDatabase(dbPath).
    // Callers test dbLoaded afterwards.
    void EnsureDatabase(Prompter &prompter, bool quiet);
    // Reads the whole table once per run (a second call returns at once), in
    // file-name order without regard to case; creates the table in a
    // database that has none. Raises OperationError, also for a database file
    // that does not exist (unless path is builtInPath, which is then made).
    void LoadDatabase(const QString &path, Prompter &prompter, bool quiet);
    // Adds record under index rowCount.
    void RegisterEntry(const EntryRecord &record);
    void RegisterEntry(EntryRecord &&record);
    // A title number for a new entry: the first free one from idSearchStart,
    // never above the entry count.
    quint32 NextFreeMajorID();

    // The entry named fileName, or null.
    const EntryRecord *find(const QString &fileName) const;

    // Writes record as a new row and, when oldName is not empty, deletes the
    // first row named oldName by the engine's own row identity (other rows of
    // that name, and columns this program does not know, stay as they are).
    // step, when given, runs inside the transaction. All or nothing: false
    // when step.apply refused, OperationError on a database error (the table
    // is then as it was). The loaded entries are not touched.
    bool writeEntry(const EntryRecord &record, const QString &oldName, const RowWriteStep &step = {}) const;

private:
    // Puts the entries from index from on in file-name order, case folded,
    // and files their names again.
    void sortLoaded(quint32 from);
    // Loads the table a block of rows at a time; false when the driver
    // cannot (the entries may then be half loaded).
    bool loadBlocks(DbConnection &connection);
};
