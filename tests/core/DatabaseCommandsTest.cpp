/*
 * Tests the commit, missing-list import and database audit commands against each database backend,
 * skipping a backend that cannot be opened. ScriptedDialogs replays queued pick-list answers and
 * entry-editor steps, records the titles shown, and fails the test when a window comes up with
 * nothing queued. The fixture gives the session a fresh database, an incoming folder to scan, a
 * collection folder, commit mode, a fixed clock and a log path. Committed rows, the log's text and
 * file moves can then be compared exactly. Helpers place a waiting ZIP, store an earlier entry
 * directly, and read the stored names back.
 */
#include "core/DatabaseCommands.h"
#include "common/TestUtil.h"
#include "core/DialogHost.h"
#include "database/CQZRSet.h"
#include "database/DbConnection.h"
#include "database/QzrSchema.h"
#include "database/TestDatabases.h"

#include "CommandFixture.h"

#include <QDir>
#include <QFile>

#include <deque>
#include <functional>

using testdb::Backend;

namespace {

// The database's windows answered from a script: pick-list answers, and
// editor steps that may change the entry and then press OK or Cancel.
class ScriptedDialogs : public HeadlessDialogs
{
public:
    using EditorStep = std::function<bool(CollectionDb &)>;

    // Records the title, then takes the next queued answer. An answer queued as not OK comes back
    // as a cancel carrying the list's title. An empty queue fails the test and also cancels.
    PickAnswer showPickList(const QString &title, const std::vector<MatchSlot> &) override
    {
        pickTitles << title;
        if (picks.empty()) {
            ADD_FAILURE() << "unexpected pick list " << title.toStdString();
            return {false, title};
        }
        const PickAnswer answer = picks.front();
        picks.pop_front();
        return answer.ok ? answer : PickAnswer{false, title};
    }
    bool editDatabaseEntry(CollectionDb &db) override
    {
        // The title recorded is the current entry's file name. Each step may change
        // db.currentEntry, and its bool stands for OK (true) or Cancel.
        editorTitles << db.currentEntry.fileName;
        if (editor.empty()) {
            ADD_FAILURE() << "unexpected entry editor " << db.currentEntry.fileName.toStdString();
            return false;
        }
        const EditorStep step = editor.front();
        editor.pop_front();
        return step(db);
    }
    void showText(const QString &text, const QString &title) override
    {
        shownText = text;
        shownTitle = title;
    }

    // pick queues an OK answer naming the entry to replace. addAsNew picks the "Add as new"
    // choice. cancelPick queues a not-OK answer.
    void pick(const QString &name) { picks.push_back({true, name}); }
    void addAsNew() { pick(QStringLiteral("Add as new")); }
    void cancelPick() { picks.push_back({false, QString()}); }
    void editorOk()
    {
        editor.push_back([](CollectionDb &) { return true; });
    }
    void editorCancel()
    {
        editor.push_back([](CollectionDb &) { return false; });
    }

    std::deque<PickAnswer> picks;
    std::deque<EditorStep> editor;
    QStringList pickTitles;
    QStringList editorTitles;
    QString shownText;
    QString shownTitle;
};

const QString kGame = QStringLiteral("Game (1992)(Pub) [Action].zip");
const QString kOld = QStringLiteral("Game (1991)(Pub) [Action].zip");

class DatabaseCommandsTest : public CommandFixture<ScriptedDialogs>, public ::testing::WithParamInterface<Backend>
{
protected:
    void SetUp() override
    {
        // open returns an empty path when the backend is unavailable, and the test is then skipped
        // with the reason.
        dbPath = fresh.open(GetParam());
        if (dbPath.isEmpty())
            GTEST_SKIP() << fresh.skipReason.toStdString();
        session.settings().dbPath = dbPath;
        session.settings().collectionPath = collection();
        // The three curation commands are commit-mode only (see CurationCommandsNeedCommitMode),
        // so they run only with this flag on.
        session.flags().commitMode = true;
        session.database().updateLogPath = QDir(m_dir.path()).filePath(QStringLiteral("data/dailyUpdates.log"));
        // The clock carries 250 ms, yet tests expect lastModified at 14:07:09 without the
        // milliseconds and a log stamp to the minute.
        session.database().clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)); };
        session.scan().zipFolder = incoming() + u'/';
        QDir().mkpath(incoming());
        QDir().mkpath(collection());
    }

    QString incoming() const { return QDir(m_dir.path()).filePath(QStringLiteral("incoming")); }
    QString collection() const { return QDir(m_dir.path()).filePath(QStringLiteral("collection")); }

    // A ZIP waiting in the scanned folder, listed and selected.
    void waiting(const QString &name)
    {
        // The content is a marker built from the name; reading it at the target proves the same
        // file was moved there.
        testutil::writeFile(QDir(incoming()).filePath(name), "PK zip bytes of " + name.toUtf8());
        // The appended row is selected, so each call adds one ZIP to the commit's selection.
        const int row = session.scan().zipRows().append(name);
        session.zipList().select(row);
    }

    // An entry already in the table, as an earlier commit left it.
    void stored(const QString &name, qint32 major, qint32 minor)
    {
        // Written straight through a connection rather than the session. Notes, play and dateAdded
        // are filled so a commit over this entry shows what it keeps.
        DbConnection db(dbPath);
        db.ensureTable();
        EntryRecord e;
        e.fileName = name;
        e.majorID = major;
        e.minorID = minor;
        e.inQZR = true;
        e.ftp = true;
        e.notes = QStringLiteral("old notes");
        e.play = QStringLiteral("GAME.EXE");
        e.dateAdded = QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5));
        CQZRSet row;
        row.FillRow(e);
        row.addNew(db);
    }

    QStringList storedNames()
    {
        DbConnection db(dbPath);
        db.ensureTable();
        // Sorted by file name, so comparisons do not depend on the backend's row order.
        QSqlQuery q = db.run(QStringLiteral("SELECT ") + db.quoted(QStringLiteral("filename"))
                             + QStringLiteral(" FROM ") + db.table() + QStringLiteral(" ORDER BY ")
                             + db.quoted(QStringLiteral("filename")));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    QByteArray log() const { return testutil::readFile(session.database().updateLogPath); }
    QStringList warnings() const { return prompter.texts(ScriptedPrompter::Kind::Warning); }

    testdb::FreshDatabase fresh;
    QString dbPath;
};

TEST_P(DatabaseCommandsTest, CommitOfANewZipWritesTheRowLogsAndMovesIt)
{
    // The pick list is answered "Add as new"; the editor then changes the notes and presses OK.
    waiting(kGame);
    dialogs.addAsNew();
    dialogs.editor.push_back([](CollectionDb &db) {
        db.currentEntry.notes = QStringLiteral("typed in the editor");
        return true;
    });
    ASSERT_TRUE(run(CommandId::CommitSelected));

    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'|').toStdString();
    EXPECT_EQ(dialogs.pickTitles, QStringList{kGame});
    EXPECT_EQ(dialogs.editorTitles, QStringList{kGame});
    EXPECT_EQ(storedNames(), QStringList{kGame});
    // The log holds a fixed prefix, the fixed clock's date and minute, then an Added line with the
    // name.
    EXPECT_EQ(log(), QByteArray("\xEF\xBB\xBFTuesday, March 05, 2024@14:07\nAdded:") + kGame.toUtf8() + "\n");
    // The target is Files/1992 under the collection, the year in the ZIP's name.
    const QString placed = collection() + QStringLiteral("/Files/1992/") + kGame;
    EXPECT_EQ(testutil::readFile(placed), "PK zip bytes of " + kGame.toUtf8());
    EXPECT_FALSE(QFile::exists(QDir(incoming()).filePath(kGame)));
    // A committed ZIP leaves the list.
    EXPECT_EQ(session.zipList().rowCount(), 0);

    const CollectionDb &db = session.database();
    const EntryRecord *e = db.find(kGame);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->inQZR && e->ftp);
    EXPECT_EQ(e->majorID, 0); // the first free number of an empty table is its size
    EXPECT_EQ(e->notes, QStringLiteral("typed in the editor"));
    EXPECT_EQ(e->lastModified, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(e->dateAdded, e->lastModified);

    // A second run of the program reads back what the commit wrote.
    CollectionDb again;
    again.dbPath = dbPath;
    again.EnsureDatabase(prompter, true);
    ASSERT_EQ(again.rowCount, 1u);
    EXPECT_EQ(again.entries[0].notes, QStringLiteral("typed in the editor"));
    EXPECT_EQ(again.entries[0].lastModified, e->lastModified);
}

TEST_P(DatabaseCommandsTest, CommitOverAPickedEntryKeepsItsNumbersAndDeletesItsRow)
{
    // An earlier entry numbered 40/2. Picking it for the waiting ZIP turns the commit into a
    // rename.
    stored(kOld, 40, 2);
    waiting(kGame);
    dialogs.pick(kOld);
    dialogs.editorOk();
    ASSERT_TRUE(run(CommandId::CommitSelected));

    EXPECT_EQ(storedNames(), QStringList{kGame});
    EXPECT_TRUE(log().endsWith((QStringLiteral("Renamed:") + kOld + QStringLiteral("-->") + kGame + u'\n').toUtf8()));
    const CollectionDb &db = session.database();
    const EntryRecord *e = db.find(kGame);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->majorID, 40);
    EXPECT_EQ(e->minorID, 2);
    EXPECT_EQ(e->notes, QStringLiteral("old notes"));
    EXPECT_EQ(e->play, QStringLiteral("GAME.EXE"));
    EXPECT_EQ(e->dateAdded, QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));
    // majorID, minorID, notes, play and dateAdded come from the old entry; only lastModified comes
    // from the clock.
    EXPECT_EQ(e->lastModified, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // The replaced entry's index now holds the new entry too.
    EXPECT_EQ(db.entries[db.nameIndex.at(kOld)].fileName, kGame);
    // rowCount is 2 while the table holds one name.
    EXPECT_EQ(db.rowCount, 2u);
}

TEST_P(DatabaseCommandsTest, CancelledPickListOrEditorWritesNothing)
{
    waiting(kGame);
    // The first run cancels the pick list. The second adds as new but cancels the editor. Both
    // runs still return true.
    dialogs.cancelPick();
    ASSERT_TRUE(run(CommandId::CommitSelected));
    dialogs.addAsNew();
    dialogs.editorCancel();
    ASSERT_TRUE(run(CommandId::CommitSelected));

    // Neither run wrote a row or a log or moved the ZIP, and its row stays listed.
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_FALSE(QFile::exists(session.database().updateLogPath));
    EXPECT_EQ(session.database().rowCount, 0u);
    EXPECT_EQ(session.zipList().rowCount(), 1);
    EXPECT_TRUE(QFile::exists(QDir(incoming()).filePath(kGame)));
}

TEST_P(DatabaseCommandsTest, NameAlreadyInTheDatabaseStopsTheCommand)
{
    // An entry already stored under the same name stops the commit before the pick list. The
    // command still returns true, with one warning.
    stored(kGame, 40, 0);
    waiting(kGame);
    ASSERT_TRUE(run(CommandId::CommitSelected));
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("This entry is already in the database! ")});
    EXPECT_TRUE(dialogs.pickTitles.isEmpty());
    EXPECT_EQ(session.zipList().rowCount(), 1);
}

// A ZIP that cannot go into its place leaves no row: refused before the pick
// list when that is known at once, else undone with the row's transaction.
TEST_P(DatabaseCommandsTest, ZipThatCannotBeMovedLeavesNoRowAndCanBeCommittedLater)
{
    const QString source = QDir(incoming()).filePath(kGame);
    const QString placed = collection() + QStringLiteral("/Files/1992/") + kGame;
    // Each case sets its scene and returns the warning expected. askedFirst tells whether the
    // failure comes only after the pick list and the editor.
    struct Case
    {
        const char *name;
        std::function<QString()> before; // sets the scene, gives the expected message
        bool askedFirst;                 // the pick list and the editor came up
    };
    const std::vector<Case> cases = {
        {"a file already at the target",
         [&] {
             testutil::writeFile(placed, "already there");
             return QStringLiteral("A file is already at ") + QDir::toNativeSeparators(placed);
         },
         false},
        {"no collection folder",
         [&] {
             session.settings().collectionPath = collection() + QStringLiteral("-missing");
             return QStringLiteral("The collection folder does not exist: ")
                    + QDir::toNativeSeparators(session.settings().collectionPath);
         },
         false},
        {"a file arrives at the target while the editor is open",
         [&] {
             dialogs.editor.push_back([&](CollectionDb &) {
                 testutil::writeFile(placed, "already there");
                 return true;
             });
             return QStringLiteral("Error moving file! ") + source;
         },
         true},
        {"the ZIP goes away while the editor is open",
         [&] {
             dialogs.editor.push_back([&](CollectionDb &) { return QFile::remove(source); });
             return QStringLiteral("Error moving file! ") + source;
         },
         true},
    };
    // Each pass starts clean: folders, collection path, list, messages and titles are reset, then
    // the ZIP and an "Add as new" answer are queued again.
    const auto clearScene = [&] {
        QDir(collection()).removeRecursively();
        QDir().mkpath(collection());
        session.settings().collectionPath = collection();
        session.zipList().clear();
        prompter.messages.clear();
        dialogs.pickTitles.clear();
        waiting(kGame);
        dialogs.addAsNew();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearScene();
        const QString expected = c.before();
        ASSERT_TRUE(run(CommandId::CommitSelected));

        EXPECT_EQ(warnings(), QStringList{expected});
        EXPECT_EQ(dialogs.pickTitles.size(), c.askedFirst ? 1 : 0);
        // Cases refused before asking leave the queued answer unused, so it is dropped here.
        dialogs.picks.clear();
        EXPECT_TRUE(storedNames().isEmpty());
        EXPECT_EQ(session.database().find(kGame), nullptr);
        EXPECT_EQ(session.database().rowCount, 0u);
        EXPECT_FALSE(QFile::exists(session.database().updateLogPath));
        EXPECT_EQ(session.zipList().rowCount(), 1);
        // Where a file stood at the target, its contents are unchanged.
        if (QFile::exists(placed)) {
            EXPECT_EQ(testutil::readFile(placed), "already there"); // never replaced
        }
    }

    // Once the way is clear the same ZIP commits: nothing was left to refuse it.
    clearScene();
    dialogs.editorOk();
    ASSERT_TRUE(run(CommandId::CommitSelected));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'|').toStdString();
    EXPECT_EQ(storedNames(), QStringList{kGame});
    EXPECT_EQ(testutil::readFile(placed), "PK zip bytes of " + kGame.toUtf8());
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(session.zipList().rowCount(), 0);
}

TEST_P(DatabaseCommandsTest, FailureBetweenAddAndDeleteLeavesTableAndEntriesAsTheyWere)
{
    stored(kOld, 40, 2);
    // The backend refuses deletes. A rename adds the new row and then deletes the old one, so the
    // failure falls between the two.
    testdb::refuseDeletes(dbPath, GetParam());
    waiting(kGame);
    dialogs.pick(kOld);
    dialogs.editorOk();
    // The database error ends the command with false. Everything is rolled back: the table keeps
    // the old name, the in-memory count stays 1, and there is no new entry, no log, and the ZIP
    // stays in incoming.
    EXPECT_FALSE(run(CommandId::CommitSelected)); // ended by the database's error

    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("deleting is refused"))) << warnings()[0].toStdString();
    EXPECT_EQ(storedNames(), QStringList{kOld});
    EXPECT_EQ(session.database().rowCount, 1u);
    EXPECT_EQ(session.database().find(kGame), nullptr);
    EXPECT_FALSE(QFile::exists(session.database().updateLogPath));
    EXPECT_TRUE(QFile::exists(QDir(incoming()).filePath(kGame)));
}

TEST_P(DatabaseCommandsTest, AutoAddShowsNoPickListAndBadNamesStopTheCommand)
{
    // Auto-add skips the pick list. kGame is selected first and commits. "Bad(1992).zip" then
    // fails the name check, which stops the command and leaves its row listed.
    session.flags().autoAdd = true;
    waiting(kGame);
    waiting(QStringLiteral("Bad(1992).zip"));
    dialogs.editorOk();
    ASSERT_TRUE(run(CommandId::CommitSelected));
    EXPECT_TRUE(dialogs.pickTitles.isEmpty());
    EXPECT_EQ(storedNames(), QStringList{kGame});
    ASSERT_FALSE(warnings().isEmpty());
    EXPECT_EQ(warnings().last(), QStringLiteral("Fix filename and try again."));
    EXPECT_EQ(session.zipList().rowCount(), 1);
}

TEST_P(DatabaseCommandsTest, MissingListImportCommitsEachNameOutsideTheCollection)
{
    const QString list = QDir(m_dir.path()).filePath(QStringLiteral("missing.txt"));
    // The list uses CRLF and contains a blank line. Only the two names before the blank are
    // committed, so the blank line ends the import.
    testutil::writeFile(list, "First (1990)(Pub) [Action].zip\r\nSecond (1991)(Pub) [Action].zip\r\n\r\n"
                              "After the blank (1991)(Pub) [Action].zip\r\n");
    // The file chooser is answered with the list's path.
    prompter.answerChooser(list);
    for (int i = 0; i < 2; ++i) {
        dialogs.addAsNew();
        dialogs.editorOk();
    }
    ASSERT_TRUE(run(CommandId::ImportMissingList));
    EXPECT_EQ(prompter.chooserTitles, QStringList{QStringLiteral("Missing list file...")});
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("First (1990)(Pub) [Action].zip"),
                                          QStringLiteral("Second (1991)(Pub) [Action].zip")}));
    const EntryRecord *first = session.database().find(QStringLiteral("First (1990)(Pub) [Action].zip"));
    ASSERT_NE(first, nullptr);
    // Imported entries are marked neither inQZR nor ftp.
    EXPECT_FALSE(first->inQZR);
    EXPECT_FALSE(first->ftp);
    EXPECT_FALSE(QFile::exists(session.database().updateLogPath)); // imports are not logged

    // Lists saved with line feeds alone, or carriage returns alone, import every name too.
    struct Case
    {
        const char *eol;
        QString one;
        QString two;
    };
    // Lists using LF alone or CR alone each give two pick lists, titled by the names in order.
    for (const Case &c :
         {Case{"\n", QStringLiteral("One (1990)(Pub) [Action].zip"), QStringLiteral("Two (1990)(Pub) [Action].zip")},
          Case{"\r", QStringLiteral("Three (1990)(Pub) [Action].zip"),
               QStringLiteral("Four (1990)(Pub) [Action].zip")}}) {
        SCOPED_TRACE(c.eol[0] == '\n' ? "LF" : "CR");
        testutil::writeFile(list, c.one.toUtf8() + c.eol + c.two.toUtf8() + c.eol);
        prompter.answerChooser(list);
        dialogs.pickTitles.clear();
        for (int i = 0; i < 2; ++i) {
            dialogs.addAsNew();
            dialogs.editorOk();
        }
        ASSERT_TRUE(run(CommandId::ImportMissingList));
        EXPECT_EQ(dialogs.pickTitles, (QStringList{c.one, c.two}));
        EXPECT_NE(session.database().find(c.two), nullptr);
    }
}

TEST_P(DatabaseCommandsTest, MdbCheckShowsTheReportInTheViewer)
{
    // A stored entry has no file in the collection, so the report lists its expected path under
    // the second heading.
    stored(kGame, 40, 0);
    ASSERT_TRUE(run(CommandId::AuditDatabase));
    EXPECT_EQ(dialogs.shownTitle, QStringLiteral("Missing report"));
    EXPECT_EQ(dialogs.shownText, QStringLiteral("--Extra files not in the database--\r\n"
                                                "--Files in database not found in archive--\r\n")
                                     + collection() + QStringLiteral("/Files/1992/") + kGame + QStringLiteral("\r\n"));
}

// Each test runs once per backend, named by backendName.
INSTANTIATE_TEST_SUITE_P(Databases, DatabaseCommandsTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         testdb::backendName);

// Not parameterised: this checks only the table rows for the curation commands.
TEST(DatabaseCommandRules, CurationCommandsNeedCommitMode)
{
    for (CommandId id : {CommandId::CommitSelected, CommandId::AuditDatabase, CommandId::ImportMissingList})
        EXPECT_TRUE(command(id).commitModeOnly);
    EXPECT_EQ(command(CommandId::AuditDatabase).scope, CommandScope::SettingsAndTools);
    EXPECT_EQ(command(CommandId::ImportMissingList).text, QStringLiteral("import\nmissing list"));
    EXPECT_EQ(command(CommandId::CommitSelected).text, QStringLiteral("Commit"));
}

} // namespace
