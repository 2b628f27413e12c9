/*
 * Runs the program's database modes as child processes against a SQLite file named in a per-test
 * settings store, filling rows beforehand through DbConnection and CQZRSet. -makelists must write
 * the year lists and the master list from those rows. When the database is missing, empty or
 * unreachable, it must exit with 1 and leave the published lists untouched. -mdbupdates with
 * -commitMode must refuse a configured file that is absent, but create the built-in database under
 * XDG_DATA_HOME when none is configured.
 */
#include "common/CliRunner.h"
#include "common/TestUtil.h"
#include "database/CQZRSet.h"
#include "database/DbConnection.h"
#include "database/TestDatabases.h"

#include <QDate>
#include <QDir>
#include <QSettings>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

// The built executable is run where it was built, not copied.
const QString exe = QStringLiteral(TARVOLEND_EXE);

// A settings store naming the database and the lists' folder, as a curator's would.
class DatabaseCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testdb::ensureCoreApplication();
        dbPath = data.filePath(QStringLiteral("collection.sqlite"));
        QDir().mkpath(lists());
        // The store is a local, so its destructor writes both keys to Tarvolend.conf before any
        // test starts the program. The DOSBoxPath key names the folder the lists are written into.
        QSettings store(config.path() + QStringLiteral("/Tarvolend.conf"), QSettings::IniFormat);
        store.setValue(QStringLiteral("dbConnection"), dbPath);
        store.setValue(QStringLiteral("DOSBoxPath"), lists());
    }
    QString lists() const { return data.filePath(QStringLiteral("lists")); }

    // Each call opens its own connection, creating the file and table if needed, and adds one row
    // from an EntryRecord built from the given name, ftp flag, collection flag and notes.
    void stored(const QString &name, bool ftp, bool inCollection, const QString &notes = QString())
    {
        DbConnection db(dbPath, DbConnection::MissingFile::Create);
        db.ensureTable();
        EntryRecord e;
        e.fileName = name;
        e.ftp = ftp;
        e.inQZR = inCollection;
        e.notes = notes;
        CQZRSet row;
        row.FillRow(e);
        row.addNew(db);
    }

    QTemporaryDir config;
    QTemporaryDir data;
    QString dbPath;
};

TEST_F(DatabaseCliTest, MakeListsWritesTheYearListsFromTheDatabase)
{
    stored(QStringLiteral("Beta (1991)(Pub) [Action].zip"), true, true);
    stored(QStringLiteral("Alpha (1991)(Pub) [Action].zip"), false, false, QStringLiteral("wanted"));
    const CliResult r = runCli(exe, {QStringLiteral("-makelists"), QStringLiteral("-quietmode")}, config.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QDir out(lists());
    // Only Beta is in the collection, so 1991Have.txt holds just Beta. master.txt lists both by
    // name, Alpha first although it was stored second, with Alpha's notes after " |  ". Both files
    // start with a UTF-8 BOM and end lines with CRLF.
    EXPECT_EQ(testutil::readFile(out.filePath(QStringLiteral("1991Have.txt"))),
              QByteArray("\xEF\xBB\xBF"
                         "Beta (1991)(Pub) [Action].zip\r\n"));
    EXPECT_EQ(testutil::readFile(out.filePath(QStringLiteral("master.txt"))),
              QByteArray("\xEF\xBB\xBF"
                         "Alpha (1991)(Pub) [Action].zip |  wanted\r\nBeta (1991)(Pub) [Action].zip\r\n"));
    const QString thisYear = QString::number(QDate::currentDate().year());
    EXPECT_TRUE(QFile::exists(out.filePath(thisYear + QStringLiteral("todo.txt"))));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("19xxTodo.txt"))));
}

TEST_F(DatabaseCliTest, OnlyTheBuiltInDatabaseIsMadeWhenMissing)
{
    // The configured file is not there: an error naming it, and no file made.
    const CliResult refused =
        runCli(exe, {QStringLiteral("-mdbupdates"), QStringLiteral("-commitMode")}, config.path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(dbPath.toUtf8() + ": the file does not exist")) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(dbPath));

    // Without a configured one the built-in database is made on first use.
    QSettings(config.path() + QStringLiteral("/Tarvolend.conf"), QSettings::IniFormat)
        .remove(QStringLiteral("dbConnection"));
    const QTemporaryDir dataHome;
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    const CliResult r = runCli(exe, {QStringLiteral("-mdbupdates"), QStringLiteral("-commitMode")}, config.path());
    // The variable is restored before the assertion below, so a failing run cannot leave it
    // pointing at a deleted folder for later tests. An originally unset variable is unset again
    // rather than set to empty.
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    DbConnection db(dataHome.filePath(QStringLiteral("Tarvolend/collection.sqlite")));
    // The created table is checked by its field count, which must be 96.
    EXPECT_EQ(db.database().record(db.table()).count(), 96);
}

// Published lists are never replaced from a database with nothing in it.
TEST_F(DatabaseCliTest, MakeListsNeverBlanksTheListsFromAnEmptyOrMissingDatabase)
{
    struct Case
    {
        const char *name;
        bool makeEmptyTable;
        QByteArray message;
    };
    const QString master = QDir(lists()).filePath(QStringLiteral("master.txt"));
    // The missing-file case must come first, because the second case creates the database and the
    // file stays for the rest of the test.
    for (const Case &c : {Case{"configured file missing", false, dbPath.toUtf8() + ": the file does not exist"},
                          Case{"table without rows", true,
                               "The collection database has no entries; no list was written: " + dbPath.toUtf8()}}) {
        SCOPED_TRACE(c.name);
        if (c.makeEmptyTable) {
            DbConnection db(dbPath, DbConnection::MissingFile::Create);
            db.ensureTable();
        }
        testutil::writeFile(master, "\xEF\xBB\xBFPublished (1991)(Pub) [Action].zip\r\n");
        const CliResult r = runCli(exe, {QStringLiteral("-makelists"), QStringLiteral("-quietmode")}, config.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(QDir(lists()).entryList(QDir::Files), QStringList{QStringLiteral("master.txt")});
        EXPECT_EQ(testutil::readFile(master), "\xEF\xBB\xBFPublished (1991)(Pub) [Action].zip\r\n");
        EXPECT_EQ(QFile::exists(dbPath), c.makeEmptyTable);
    }
}

TEST_F(DatabaseCliTest, UnreachableDatabaseFailsTheRunWithTheReasonAndWritesNoList)
{
    QSettings(config.path() + QStringLiteral("/Tarvolend.conf"), QSettings::IniFormat)
        .setValue(QStringLiteral("dbConnection"), QStringLiteral("DRIVER={No Such Driver};DATABASE=x;"));
    const CliResult r = runCli(exe, {QStringLiteral("-makelists")}, config.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Cannot open the database (ODBC connection)")) << r.err.toStdString();
    EXPECT_TRUE(QDir(lists()).isEmpty());
}

} // namespace
