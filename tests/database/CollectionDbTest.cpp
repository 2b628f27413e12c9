/*
 * Tests of loading, writing and creating the collection table, run against SQLite and PostgreSQL
 * through a parameterized fixture that skips when a backend cannot be opened. Rows are written
 * with CQZRSet through a DbConnection and read back either by CollectionDb's load or by readRows,
 * which selects every column ordered by file name. Each test works on a fresh database from
 * testdb::FreshDatabase, with settings kept in TempSettings and prompts answered by
 * ScriptedPrompter. The tests after the instantiation need no backend: they check the built-in
 * database file, title-number allocation and connection strings.
 */
#include "database/CollectionDb.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "database/CQZRSet.h"
#include "database/DbConnection.h"
#include "database/QzrSchema.h"
#include "database/TestDatabases.h"

#include <QSqlDriver>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <functional>

using testdb::Backend;

namespace {

// Index of a column by its schema name, as taken by CQZRSet::setValue and CQZRSet::value.
int column(const char *name) { return QzrSchema::indexOf(QLatin1String(name)); }

// The rows of the table, every column in binding order, in file-name order.
std::vector<CQZRSet> readRows(const QString &dbPath)
{
    DbConnection db(dbPath);
    // selectAll lists every column in binding order; ordering by file name gives each test a fixed
    // row order, so a name that sorts first is always rows[0].
    QSqlQuery query =
        db.run(CQZRSet::selectAll(db) + QStringLiteral(" ORDER BY ") + db.quoted(QStringLiteral("filename")));
    std::vector<CQZRSet> rows;
    while (query.next())
        rows.push_back(CQZRSet::fromRow(query));
    return rows;
}

// Each test gets a fresh database of the parameter's backend; the settings, the prompter and the
// CollectionDb under test live for that test only.
class CollectionDbTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        // An empty path means this backend is not available here, and the test is skipped with the
        // reason instead of failing.
        dbPath = fresh.open(GetParam());
        if (dbPath.isEmpty())
            GTEST_SKIP() << fresh.skipReason.toStdString();
    }

    // Adds one row: the record's columns and languages, then the changes.
    void addRow(const EntryRecord &record, const std::function<void(CQZRSet &)> &change = {})
    {
        // Each row opens its own connection and makes the table if it is missing, so a test can
        // add rows before anything else exists.
        DbConnection db(dbPath);
        db.ensureTable();
        CQZRSet row;
        row.FillRow(record);
        // Only the record's own language bits are set; the change function then runs last and may
        // overwrite any column, including setting one to an empty value.
        row.SetLanguageColumns(record.languages);
        if (change)
            change(row);
        row.addNew(db);
    }

    void load()
    {
        collection.dbPath = dbPath;
        // Loads from dbPath through the prompter; the assertion stops the test if the load did not
        // happen.
        collection.EnsureDatabase(prompter, false);
        ASSERT_TRUE(collection.dbLoaded);
    }

    // A record in the collection unless inCollection is false, with ftp set, and only the file
    // name and the two title numbers given.
    static EntryRecord entry(const QString &fileName, qint32 major, qint32 minor, bool inCollection = true)
    {
        EntryRecord e;
        e.fileName = fileName;
        e.majorID = major;
        e.minorID = minor;
        e.inQZR = inCollection;
        e.ftp = true;
        return e;
    }

    TempSettings settings;
    testdb::FreshDatabase fresh;
    QString dbPath;
    ScriptedPrompter prompter;
    CollectionDb collection;
};

TEST_P(CollectionDbTest, MissingTableIsCreatedWithEveryColumnInOrder)
{
    DbConnection db(dbPath);
    db.ensureTable();
    // The second call must find the table without failing, and the column count below is taken
    // after both calls.
    db.ensureTable(); // a second call finds it
    const QSqlRecord record =
        db.database().record(db.database().driver()->escapeIdentifier(QzrSchema::tableName(), QSqlDriver::TableName));
    // 96 columns: the named checks pin the first one, two in the middle, and the language run from
    // English at 59 to Afrikaans at 95.
    ASSERT_EQ(record.count(), 96);
    EXPECT_EQ(record.fieldName(0), QStringLiteral("83name"));
    EXPECT_EQ(record.fieldName(34), QStringLiteral("tags and flags"));
    EXPECT_EQ(record.fieldName(54), QStringLiteral("Date Added"));
    EXPECT_EQ(record.fieldName(59), QStringLiteral("English"));
    EXPECT_EQ(record.fieldName(95), QStringLiteral("Afrikaans"));
}

TEST_P(CollectionDbTest, LoadTakesTheNameFromTheFileAndTheRestFromTheRow)
{
    EntryRecord game = entry(QStringLiteral("Zörk (1983)(Infocom) [Adventure].zip"), 40, 2);
    game.name83 = QStringLiteral("ZORK.ZIP");
    game.play = QStringLiteral("ZORK.EXE");
    game.setup = QStringLiteral("SETUP.EXE");
    game.notes = QStringLiteral("needs ö; \"quotes\" and 'apostrophes'");
    game.mobyURL = QStringLiteral("https://example.org/zork");
    game.DOSID = QStringLiteral("d-1");
    game.eXoName = QStringLiteral("Zork");
    game.titleBox = QStringLiteral("Box Title");
    game.mediaCD = true;
    game.cpu386 = true;
    game.groupID = 7;
    game.dfMajorID = 12;
    game.dfMinorID = 3;
    game.dateAdded = QDateTime(QDate(2020, 2, 29), QTime(23, 59, 58));
    game.lastModified = QDateTime(QDate(2024, 7, 1), QTime(8, 0, 0, 500));
    // A publisher is stored in the column, but the load is expected to take it from the name's
    // parentheses instead.
    game.publisher = QStringLiteral("stored publisher, not loaded");
    addRow(game);
    load();

    ASSERT_EQ(collection.rowCount, 1u);
    const EntryRecord &e = collection.entries[0];
    EXPECT_EQ(e.fileName, game.fileName);
    EXPECT_EQ(e.publisher, QStringLiteral("Infocom")); // from the name, not the column
    EXPECT_EQ(e.year, QStringLiteral("1983"));
    EXPECT_EQ(e.name83, game.name83);
    EXPECT_EQ(e.play, game.play);
    EXPECT_EQ(e.setup, game.setup);
    EXPECT_EQ(e.notes, game.notes);
    EXPECT_EQ(e.mobyURL, game.mobyURL);
    EXPECT_EQ(e.DOSID, game.DOSID);
    EXPECT_EQ(e.eXoName, game.eXoName);
    EXPECT_EQ(e.titleBox, game.titleBox);
    EXPECT_TRUE(e.mediaCD);
    EXPECT_TRUE(e.cpu386);
    EXPECT_FALSE(e.media360k);
    EXPECT_EQ(e.majorID, 40);
    EXPECT_EQ(e.minorID, 2);
    EXPECT_EQ(e.dfMajorID, 12);
    EXPECT_EQ(e.dfMinorID, 3);
    EXPECT_EQ(e.groupID, 7);
    EXPECT_TRUE(e.ftp);
    EXPECT_TRUE(e.inQZR);
    EXPECT_EQ(e.dateAdded, game.dateAdded);
    // The fraction is never stored.
    EXPECT_EQ(e.lastModified, QDateTime(QDate(2024, 7, 1), QTime(8, 0, 0)));
    EXPECT_EQ(collection.nameIndex.at(game.fileName), 0u);
    // majorIndex maps the title number 40 to this row's minor number, 2.
    EXPECT_EQ(collection.majorIndex.at(40), 2);
    // With one entry numbered 40, the search for free numbers is expected to start at 32.
    EXPECT_EQ(collection.idSearchStart, 32u);
    // Only the first progress step is checked: the open, with its text.
    EXPECT_EQ(prompter.progressLog.value(0), QStringLiteral("open|Loading .mdb file...|"));
}

TEST_P(CollectionDbTest, LoadAppliesTheRulesForNumbers)
{
    // Outside the collection: no numbers, no title index.
    addRow(entry(QStringLiteral("A (1990)(P) [Action].zip"), 50, 1, false));
    // An empty df_majorID means derived from nothing; an empty groupID reads as the null marker.
    addRow(entry(QStringLiteral("B (1990)(P) [Action].zip"), 51, 0), [](CQZRSet &row) {
        // A QVariant of int type holding no value writes an empty number.
        row.setValue(column("df_majorID"), QVariant(QMetaType::fromType<int>()));
        // df_minorID is given 9 but is expected back as 0, because df_majorID is empty.
        row.setValue(column("df_minorID"), 9);
        row.setValue(column("groupID"), QVariant(QMetaType::fromType<int>()));
    });
    // The same name twice: the later row wins the name index, both stay.
    addRow(entry(QStringLiteral("C (1990)(P) [Action].zip"), 60, 0),
           [](CQZRSet &row) { row.setValue(column("notes"), QStringLiteral("first")); });
    // Same file name as the row before, with minor 4 and different notes.
    addRow(entry(QStringLiteral("C (1990)(P) [Action].zip"), 60, 4),
           [](CQZRSet &row) { row.setValue(column("notes"), QStringLiteral("second")); });
    load();

    ASSERT_EQ(collection.rowCount, 4u);
    const EntryRecord &outside = collection.entries[0];
    EXPECT_EQ(outside.majorID, -1);
    EXPECT_EQ(outside.minorID, -1);
    // The outside entry's number 50 never enters majorIndex.
    EXPECT_EQ(collection.majorIndex.count(50), 0u);
    const EntryRecord &underived = collection.entries[1];
    EXPECT_EQ(underived.dfMajorID, 0);
    EXPECT_EQ(underived.dfMinorID, 0);
    EXPECT_EQ(underived.groupID, QzrSchema::kNullInteger);
    EXPECT_EQ(collection.entries.size(), 4u);
    const quint32 winner = collection.nameIndex.at(QStringLiteral("C (1990)(P) [Action].zip"));
    // Both C rows sort after A and B; the name index points at position 3, the later of the two.
    EXPECT_EQ(winner, 3u);
    // 60 maps to 4, which is both the later row's minor and the larger one, so this check does not
    // tell those two rules apart.
    EXPECT_EQ(collection.majorIndex.at(60), 4);
}

TEST_P(CollectionDbTest, LoadOrdersFileNamesWithoutRegardToCaseOnEveryEngine)
{
    const QStringList stored{QStringLiteral("Zork (1983)(Infocom) [Adventure].zip"),
                             QStringLiteral("de Blob (1990)(P) [Action].zip"),
                             QStringLiteral("alpha (1990)(P) [Action].zip"),
                             QStringLiteral("Alpha (1990)(P) [Action].zip"),
                             QStringLiteral("Beta (1990)(P) [Action].zip")};
    for (const QString &name : stored)
        addRow(entry(name, 40, 0));
    // Names equal but for case go by code units: capitals first.
    const QStringList expected{QStringLiteral("Alpha (1990)(P) [Action].zip"),
                               QStringLiteral("alpha (1990)(P) [Action].zip"),
                               QStringLiteral("Beta (1990)(P) [Action].zip"),
                               QStringLiteral("de Blob (1990)(P) [Action].zip"),
                               QStringLiteral("Zork (1983)(Infocom) [Adventure].zip")};
    // Both read paths are checked against the same expected order and the same name index.
    for (const bool inBlocks : {true, false}) {
        SCOPED_TRACE(inBlocks ? "read in blocks" : "read row by row");
        CollectionDb db;
        db.readInBlocks = inBlocks;
        db.dbPath = dbPath;
        db.EnsureDatabase(prompter, true);
        QStringList loaded;
        for (const EntryRecord &e : db.entries)
            loaded << e.fileName;
        EXPECT_EQ(loaded, expected);
        // Every loaded position must be what the name index gives for that entry's name.
        for (quint32 i = 0; i < db.rowCount; ++i)
            EXPECT_EQ(db.nameIndex.at(db.entries[i].fileName), i);
        // After the load, currentEntry holds the last entry in that order.
        EXPECT_EQ(db.currentEntry.fileName, expected.last());
    }
}

TEST_P(CollectionDbTest, EmptyPathOnlyAsksForTheFileAndTheNextCallLoads)
{
    addRow(entry(QStringLiteral("A (1990)(P) [Action].zip"), 40, 0));
    // The scripted chooser will answer with the test database's path.
    prompter.answerChooser(dbPath);
    // dbPath is still empty here, so this call only asks for the file and loads nothing.
    collection.EnsureDatabase(prompter, false);
    EXPECT_FALSE(collection.dbLoaded);
    EXPECT_EQ(collection.dbPath, dbPath);
    EXPECT_EQ(prompter.chooserTitles, QStringList{QStringLiteral("Gimme a accdb file please...")});
    // The chosen path is also kept in the MDBFolders setting.
    EXPECT_EQ(TempSettings::raw()->value(QStringLiteral("MDBFolders")).toString(), dbPath);

    collection.EnsureDatabase(prompter, false);
    EXPECT_TRUE(collection.dbLoaded);
    EXPECT_EQ(collection.rowCount, 1u);
    collection.EnsureDatabase(prompter, false); // once per run
    EXPECT_EQ(collection.rowCount, 1u);
}

TEST_P(CollectionDbTest, NewRowHoldsTheRecordAndOnlyItsLanguages)
{
    EntryRecord e = entry(QStringLiteral("N (1991)(P)(En,De) [Action].zip"), 33, 1);
    e.tagAlt = 2;
    // Bits 0, 6 and 36 are checked below as the English, German and Afrikaans columns.
    e.languages = (1u << 0) | (1u << 6) | (quint64(1) << 36);
    e.dateAdded = QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5));
    collection.dbPath = dbPath;
    // An empty second argument names no row to replace, so exactly one row is added.
    collection.writeEntry(e, QString());

    const std::vector<CQZRSet> rows = readRows(dbPath);
    ASSERT_EQ(rows.size(), 1u);
    const CQZRSet &row = rows[0];
    EXPECT_EQ(row.value(column("filename")).toString(), e.fileName);
    EXPECT_EQ(row.value(column("majorID")).toInt(), 33);
    EXPECT_EQ(row.value(column("tag_alt")).toInt(), 2);
    EXPECT_TRUE(row.value(column("in_QZR")).toBool());
    EXPECT_FALSE(row.value(column("demo")).toBool());
    // A flag the record leaves false is written as false, not left empty.
    EXPECT_FALSE(row.value(column("demo")).isNull());
    EXPECT_EQ(row.value(column("Date Added")).toDateTime(), e.dateAdded);
    // The record's lastModified was never set, and the column reads back empty.
    EXPECT_TRUE(row.value(column("Last Modified")).isNull());
    EXPECT_TRUE(row.value(column("English")).toBool());
    EXPECT_TRUE(row.value(column("German")).toBool());
    EXPECT_TRUE(row.value(column("Afrikaans")).toBool());
    // Languages the record lacks are left untouched: empty in a new row.
    EXPECT_TRUE(row.value(column("Spanish")).isNull());
}

TEST_P(CollectionDbTest, ReplacementAddsTheNewRowAndDeletesOnlyTheFirstOldOne)
{
    // Two rows share the old name and differ in notes, minor number and a Spanish flag, so the
    // surviving one can be told apart.
    addRow(entry(QStringLiteral("Old (1990)(P) [Action].zip"), 40, 0),
           [](CQZRSet &row) { row.setValue(column("notes"), QStringLiteral("first")); });
    addRow(entry(QStringLiteral("Old (1990)(P) [Action].zip"), 40, 1), [](CQZRSet &row) {
        row.setValue(column("notes"), QStringLiteral("second"));
        row.setValue(column("Spanish"), true);
    });
    // A column this program does not know, as a shared database may have.
    const auto curatorOf = [this](const QString &notes) {
        DbConnection db(dbPath);
        QSqlQuery q =
            db.run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                       .arg(db.quoted(QStringLiteral("curator")), db.table(), db.quoted(QStringLiteral("notes"))),
                   {notes});
        return q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    };
    {
        DbConnection db(dbPath);
        const QString curator = db.quoted(QStringLiteral("curator"));
        // The extra column is added after the rows exist and then filled per row, so the
        // replacement must leave it in place on the row it keeps.
        db.run(QStringLiteral("ALTER TABLE ") + db.table() + QStringLiteral(" ADD COLUMN ") + curator
               + QStringLiteral(" VARCHAR(255)"));
        for (const char *notes : {"first", "second"}) {
            db.run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                       .arg(db.table(), curator, db.quoted(QStringLiteral("notes"))),
                   {QStringLiteral("ann of ") + QLatin1String(notes), QLatin1String(notes)});
        }
    }
    collection.dbPath = dbPath;
    // Writes New and names Old as the entry it replaces.
    collection.writeEntry(entry(QStringLiteral("New (1990)(P) [Action].zip"), 40, 0),
                          QStringLiteral("Old (1990)(P) [Action].zip"));

    const std::vector<CQZRSet> rows = readRows(dbPath);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value(column("filename")).toString(), QStringLiteral("New (1990)(P) [Action].zip"));
    // The surviving Old row is the second one added; the first, with notes "first", is gone.
    EXPECT_EQ(rows[1].value(column("notes")).toString(), QStringLiteral("second"));
    EXPECT_TRUE(rows[1].value(column("Spanish")).toBool());
    // English stays empty on that row, because its record had no language bits and only Spanish
    // was set by hand.
    EXPECT_TRUE(rows[1].value(column("English")).isNull());
    // The unknown column keeps its value on the row that was not deleted.
    EXPECT_EQ(curatorOf(QStringLiteral("second")), QStringLiteral("ann of second"));
    EXPECT_EQ(curatorOf(QStringLiteral("first")), QStringLiteral("(no row)"));

    // No row of that name: nothing is deleted.
    collection.writeEntry(entry(QStringLiteral("Third (1990)(P) [Action].zip"), 41, 0), QStringLiteral("Absent.zip"));
    // The new row is still added when no row of the replaced name exists.
    EXPECT_EQ(readRows(dbPath).size(), 3u);
}

TEST_P(CollectionDbTest, FailedDeleteOfAReplacementLeavesTheTableAsItWas)
{
    addRow(entry(QStringLiteral("Old (1990)(P) [Action].zip"), 40, 0));
    // From here on the engine refuses deletes on this database.
    testdb::refuseDeletes(dbPath, GetParam());
    collection.dbPath = dbPath;
    try {
        collection.writeEntry(entry(QStringLiteral("New (1990)(P) [Action].zip"), 40, 0),
                              QStringLiteral("Old (1990)(P) [Action].zip"));
        // Reached only if writeEntry returned without throwing.
        ADD_FAILURE() << "the refused delete was not reported";
    } catch (const OperationError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("deleting is refused"))) << error.message().toStdString();
    }
    const std::vector<CQZRSet> rows = readRows(dbPath);
    // The new row is not there either: the add fails together with the refused delete.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(column("filename")).toString(), QStringLiteral("Old (1990)(P) [Action].zip"));
}

INSTANTIATE_TEST_SUITE_P(Databases, CollectionDbTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         testdb::backendName);

// A database file that is not there is made only where the program keeps its own.
TEST(DatabaseFile, OnlyTheBuiltInDatabaseIsMadeWhenMissing)
{
    testdb::ensureCoreApplication();
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    CollectionDb db;
    // builtInPath and dbPath point at different folders of one temporary directory, and neither
    // folder exists yet.
    db.builtInPath = dir.filePath(QStringLiteral("data/collection.sqlite"));
    const QString configured = dir.filePath(QStringLiteral("shared/collection.sqlite"));
    db.dbPath = configured;
    try {
        db.EnsureDatabase(prompter, true);
        ADD_FAILURE() << "a missing database file was opened";
    } catch (const OperationError &error) {
        // The message names the configured path and says the file is missing.
        EXPECT_EQ(error.message(), QStringLiteral("Cannot open the database ") + configured
                                       + QStringLiteral(": the file does not exist"));
    }
    EXPECT_FALSE(db.dbLoaded);
    // A commit does not make it either.
    EntryRecord e;
    e.fileName = QStringLiteral("Game (1992)(Pub) [Action].zip");
    // Writing to the missing configured file throws too, and the next check shows its folder was
    // not made.
    EXPECT_THROW(db.writeEntry(e, QString()), OperationError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("shared"))));

    db.dbPath = db.builtInPath;
    // With dbPath set to builtInPath, the file and its data folder are made and load as an empty
    // collection.
    db.EnsureDatabase(prompter, true);
    EXPECT_TRUE(db.dbLoaded);
    EXPECT_EQ(db.rowCount, 0u);
    EXPECT_TRUE(QFileInfo(db.builtInPath).isFile());
}

// Title numbers: no database needed.
TEST(NextFreeMajorID, SkipsNumbersInUseAndNeverPassesTheEntryCount)
{
    CollectionDb db;
    // Registers an entry in memory only; a negative number puts it outside the collection, and the
    // name is unique because it carries the running row count.
    const auto add = [&db](qint32 major) {
        EntryRecord e;
        e.fileName = QStringLiteral("e%1").arg(db.rowCount);
        e.inQZR = major >= 0;
        e.majorID = major;
        db.RegisterEntry(e);
    };
    for (qint32 major : {32, 33, 35})
        add(major);
    // Filler entries outside the collection bring the count to 100, so the entry-count limit is
    // not what ends the search below.
    while (db.rowCount < 100)
        add(-1);
    EXPECT_EQ(db.NextFreeMajorID(), 34u);
    // Asking again gives the same number: NextFreeMajorID does not reserve what it returns.
    EXPECT_EQ(db.NextFreeMajorID(), 34u);
    add(34);
    // With 32 to 35 all taken, the next free number is 36.
    EXPECT_EQ(db.NextFreeMajorID(), 36u);

    CollectionDb small;
    // With no entries at all, the answer is 0.
    EXPECT_EQ(small.NextFreeMajorID(), 0u); // never above the entry count
}

TEST(ConnectionString, FilesGoThroughTheirDriverAndConnectionStringsAsGiven)
{
    // A .sqlite path gets the SQLite3 ODBC driver with StepAPI on.
    EXPECT_EQ(DbConnection::connectionString(QStringLiteral("/data/c.sqlite")),
              QStringLiteral("DRIVER={SQLite3};StepAPI=1;Database=/data/c.sqlite"));
    // A .accdb path gets the Access driver, with the path as DBQ.
    EXPECT_EQ(DbConnection::connectionString(QStringLiteral("/data/QZR.accdb")),
              QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=/data/QZR.accdb"));
    const QString shared = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=db;DATABASE=qzr;UID=curator;");
    // A full connection string comes back unchanged.
    EXPECT_EQ(DbConnection::connectionString(shared), shared);
}

} // namespace
