/*
 * Drives EntryCommands, the commands on the rows of a shown ZIP's file list, against real ZIP
 * files in the fixture's folder. A ScriptedPrompter answers each question and records each
 * warning. Every test selects rows through the same list models a user acts on, then checks
 * entries, dates and bytes on disk, the lists' rows and the prompter's texts. Deleting, renaming
 * and touching rewrite the shown ZIP. Extracting, copying into another ZIP or into the junk
 * archive, and unzipping to DOSBox write elsewhere and must leave the rest of the collection as it
 * was.
 */
#include "repair/EntryCommands.h"
#include "archive/FileDosTime.h"
#include "archive/ZipEditor.h"
#include "audit/AuditFixture.h"
#include "audit/DescribedRow.h"
#include "base/OperationError.h"
#include "common/ZipChecks.h"
#include "repair/EntryRows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using Kind = ScriptedPrompter::Kind;
using testutil::entryRow;
using testutil::entryRows;

constexpr quint32 k1995 = 0x1E6772C5u; // 1995-03-07 14:22:10
// The time writeZip gives an entry that has none of its own; SETUP.EXE still has it after its
// touch is cancelled.
constexpr quint32 kDefaultTime = 0x28216000u;

// Every file below folder, by relative path, with its bytes.
std::map<QString, QByteArray> filesBelow(const QString &folder)
{
    std::map<QString, QByteArray> files;
    // Hidden files are listed too and subfolders are walked, so any stray file a command leaves
    // makes two snapshots differ.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to folder, so "NEW.TXT" or "DOC/B.TXT" name a file the same way in
        // every snapshot.
        files[QDir(folder).relativeFilePath(path)] = testutil::readFile(path);
    }
    return files;
}

// GAME.ZIP (shown in the file list) and OTHER.ZIP, which holds the same
// names with other data, in the ZIP folder.
class EntryCommandsTest : public ::testing::Test, public AuditFixture
{
public:
    void SetUp() override
    {
        // README.TXT alone gets the fixed time k1995.
        writeZip(QStringLiteral("GAME.ZIP"), {{QStringLiteral("README.TXT"), content(1), k1995},
                                              {QStringLiteral("DOC\\B.TXT"), content(2)},
                                              {QStringLiteral("SETUP.EXE"), content(3)}});
        // OTHER.ZIP holds the same three names with different bytes, so a command that acted on it
        // by mistake would change bytes that a test compares.
        writeZip(QStringLiteral("OTHER.ZIP"), {{QStringLiteral("README.TXT"), content(5)},
                                               {QStringLiteral("DOC\\B.TXT"), content(6)},
                                               {QStringLiteral("SETUP.EXE"), content(7)}});
        // Lists the ZIPs and shows row 0, GAME.ZIP, whose file rows the tests then select.
        scan.listZips();
        showRow(0);
    }

    // Path of a file in the collection folder; with no argument, GAME.ZIP.
    QString zip(const QString &name = QStringLiteral("GAME.ZIP")) const { return folder() + u'/' + name; }
    // Selects the file rows of these entries, and only them.
    void selectFiles(const QStringList &names)
    {
        // Matches the names entryNameOfRow gives. They leave out a folder shared by all entries,
        // as BURIED.ZIP's GAME/ shows, but keep other folders, as in DOC\B.TXT.
        fileList.deselectAll();
        for (int r = 0; r < fileList.rowCount(); ++r)
            if (names.contains(EntryCommands::entryNameOfRow(fileList, r)))
                fileList.select(r);
    }
    // Gives -1 when no row has that name; tests use it after a command to see that the file list
    // was shown again.
    int rowOf(const QString &name) const
    {
        for (int r = 0; r < fileList.rowCount(); ++r)
            if (EntryCommands::entryNameOfRow(fileList, r) == name)
                return r;
        return -1;
    }
    // Selects the ZIP row of this name alone and shows its files.
    void showZip(const QString &name)
    {
        selectZipOnly(name);
        scan.showZipFiles();
        // A failed ASSERT here returns only from this helper; the calling test goes on after the
        // failure is recorded.
        ASSERT_EQ(scan.shownZip(), name);
    }
    // Selects one ZIP row without showing its files, as a single click does.
    void selectZipOnly(const QString &name)
    {
        // Leaves the file list showing whatever ZIP it showed before, which ShownZipCommands
        // depends on.
        zipList.deselectAll();
        for (int r = 0; r < zipList.rowCount(); ++r)
            if (zipList.cell(r, ZipColumn::filename) == name)
                zipList.select(r);
    }
    static AskName answer(const QString &name)
    {
        // A name prompt that fills in the given name and confirms, for commands that ask for a new
        // name.
        return [name](QString &asked) {
            asked = name;
            return true;
        };
    }

    // EntryCommands' scratch folder; the copying tests check that it is empty afterwards.
    QTemporaryDir workspace;
    QTemporaryDir elsewhere; // beside the collection: the junk archive's folder
    // Built after both temporary folders, since members are initialised in declaration order and
    // commands takes workspace's path.
    EntryCommands commands{scan, fileList, catalogue, prompter, false, workspace.path()};
};

// A command on the README.TXT row, and what GAME.ZIP (shown) looks like after it.
struct ShownZipCase
{
    const char *label;
    // Runs the command on the selected README.TXT row; check then inspects the result.
    std::function<void(EntryCommandsTest &)> act;
    std::function<void(EntryCommandsTest &)> check;
};

// Without this, googletest would print the struct, whose std::function members have no printer, as
// raw bytes; the label is printed instead.
void PrintTo(const ShownZipCase &c, std::ostream *os) { *os << c.label; }

class ShownZipCommands : public EntryCommandsTest, public ::testing::WithParamInterface<ShownZipCase>
{
};

TEST_P(ShownZipCommands, ActOnTheShownZipNotOnTheOneSelectedSince)
{
    // Selecting OTHER.ZIP without showing it must not turn the commands away from GAME.ZIP.
    selectZipOnly(QStringLiteral("OTHER.ZIP")); // a click that does not show its files
    selectFiles({QStringLiteral("README.TXT")});
    // OTHER.ZIP's bytes before the command; any write to it shows in the comparison afterwards.
    const QByteArray other = testutil::readFile(zip(QStringLiteral("OTHER.ZIP")));
    GetParam().act(*this);
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("OTHER.ZIP"))), other);
    GetParam().check(*this);
    EXPECT_EQ(scan.shownZip(), QStringLiteral("GAME.ZIP"));
}

INSTANTIATE_TEST_SUITE_P(
    EntryCommands, ShownZipCommands,
    ::testing::Values(
        ShownZipCase{"deleteFromZip",
                     [](EntryCommandsTest &t) {
                         // Queues Yes for the delete question before the command asks it.
                         t.prompter.answerQuestion(true);
                         t.commands.deleteFromZip();
                     },
                     [](EntryCommandsTest &t) {
                         EXPECT_EQ(testutil::zipEntryNames(t.zip()),
                                   (QStringList{QStringLiteral("DOC\\B.TXT"), QStringLiteral("SETUP.EXE")}));
                     }},
        ShownZipCase{"renameZipFile",
                     [](EntryCommandsTest &t) { t.commands.renameZipFile(EntryCommandsTest::answer(u"INFO.TXT"_qs)); },
                     [](EntryCommandsTest &t) {
                         // The renamed entry keeps its first place in the ZIP.
                         EXPECT_EQ(testutil::zipEntryNames(t.zip()).first(), QStringLiteral("INFO.TXT"));
                     }},
        ShownZipCase{"touchFiles",
                     [](EntryCommandsTest &t) {
                         t.commands.touchFiles([](quint32 &when, const QString &) {
                             // The callback receives README.TXT's current time and writes the new
                             // time back through the reference.
                             EXPECT_EQ(when, k1995);
                             when = 0x1C210000u;
                             return true;
                         });
                     },
                     [](EntryCommandsTest &t) {
                         EXPECT_EQ(entryRows(t.zip()).first(), entryRow(u"README.TXT"_qs, content(1), 0x1C210000u));
                     }},
        ShownZipCase{"extractHere", [](EntryCommandsTest &t) { t.commands.extractHere(); },
                     [](EntryCommandsTest &t) {
                         // README.TXT is written next to the ZIPs, in the collection folder.
                         EXPECT_EQ(testutil::readFile(t.zip(QStringLiteral("README.TXT"))), content(1));
                     }},
        ShownZipCase{"extractToZip",
                     [](EntryCommandsTest &t) { t.commands.extractToZip(EntryCommandsTest::answer(u"NEW.ZIP"_qs)); },
                     [](EntryCommandsTest &t) {
                         // NEW.ZIP is made in the collection folder, and the copy keeps
                         // README.TXT's date.
                         EXPECT_EQ(entryRows(t.zip(QStringLiteral("NEW.ZIP"))),
                                   QStringList{entryRow(u"README.TXT"_qs, content(1), k1995)});
                     }},
        ShownZipCase{"addToJunkArchive",
                     [](EntryCommandsTest &t) { t.commands.addToJunkArchive(t.elsewhere.filePath(u"junk.rar"_qs)); },
                     [](EntryCommandsTest &t) {
                         // The junk archive is written outside the collection, at exactly the path
                         // given, despite its .rar name.
                         EXPECT_EQ(entryRows(t.elsewhere.filePath(u"junk.rar"_qs)),
                                   QStringList{entryRow(u"README.TXT"_qs, content(1), k1995)});
                     }}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(EntryCommandsTest, RowsStandForTheirEntryNotForANameThatDiffersOnlyInCase)
{
    const struct
    {
        const char *label;
        std::function<void()> act;
        QStringList after; // CASE.ZIP's entries afterwards
    } cases[] = {
        {"delete",
         [this] {
             prompter.answerQuestion(true);
             commands.deleteFromZip();
         },
         {entryRow(u"readme.txt"_qs, content(1))}},
        {"rename",
         [this] { commands.renameZipFile(answer(u"INFO.TXT"_qs)); },
         {entryRow(u"readme.txt"_qs, content(1)), entryRow(u"INFO.TXT"_qs, content(2))}},
        {"touch",
         [this] {
             commands.touchFiles([](quint32 &when, const QString &) {
                 when = k1995;
                 return true;
             });
         },
         {entryRow(u"readme.txt"_qs, content(1)), entryRow(u"README.TXT"_qs, content(2), k1995)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // CASE.ZIP is written again at the start of each case, so every command starts from the
        // same two entries.
        writeZip(QStringLiteral("CASE.ZIP"),
                 {{QStringLiteral("readme.txt"), content(1)}, {QStringLiteral("README.TXT"), content(2)}});
        scan.listZips();
        showRow(0); // CASE.ZIP sorts first
        // Rows follow a sort of the list: the entry goes with its row.
        fileList.sortByColumn(FileColumn::size, false);
        selectFiles({QStringLiteral("README.TXT")});
        c.act();
        // In every case readme.txt keeps content(1); only the README.TXT entry, with content(2),
        // is deleted, renamed or touched.
        EXPECT_EQ(entryRows(zip(QStringLiteral("CASE.ZIP"))), c.after);
        EXPECT_TRUE(prompter.texts(Kind::Warning).isEmpty());
    }
}

TEST_F(EntryCommandsTest, DeleteAsksOnceAndDeletesEverySelectedFile)
{
    selectFiles({QStringLiteral("README.TXT"), QStringLiteral("SETUP.EXE")});
    // No to the first question: nothing is deleted and all 3 entries stay.
    prompter.answerQuestion(false);
    commands.deleteFromZip();
    EXPECT_EQ(testutil::zipEntryNames(zip()).size(), 3);

    prompter.answerQuestion(true);
    commands.deleteFromZip();
    // The ZIP is named: the ZIP list's delete takes whole ZIPs away, this one entries.
    EXPECT_EQ(prompter.texts(Kind::Question), QStringList(2, QStringLiteral("Delete 2 file(s) from GAME.ZIP?")));
    EXPECT_EQ(testutil::zipEntryNames(zip()), QStringList{QStringLiteral("DOC\\B.TXT")});
    // Shown again: what is left sits in one folder now.
    EXPECT_EQ(fileList.cell(0, FileColumn::name), QStringLiteral("Warning, all files inside folder"));
    // B.TXT is found by its name below DOC\, the folder that the remaining entry now stands in.
    EXPECT_GE(rowOf(QStringLiteral("B.TXT")), 0);
}

TEST_F(EntryCommandsTest, DeleteStopsAtTheFirstEntryTheZipNoLongerHoldsAndKeepsWhatItDeleted)
{
    // Another program changed the ZIP after it was shown: README.TXT's place holds another name.
    writeZip(QStringLiteral("GAME.ZIP"), {{QStringLiteral("GHOST.TXT"), content(1)},
                                          {QStringLiteral("DOC\\B.TXT"), content(2)},
                                          {QStringLiteral("SETUP.EXE"), content(3)}});
    fileList.selectAll(); // DOC\B.TXT, README.TXT, SETUP.EXE
    prompter.answerQuestion(true);
    commands.deleteFromZip();
    // The deletion stops at the missing README.TXT with one warning. DOC\B.TXT, deleted before it,
    // stays deleted, and SETUP.EXE, after it, is kept.
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{QStringLiteral("Error modifying zip file")});
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("GHOST.TXT"), QStringLiteral("SETUP.EXE")}));
}

TEST_F(EntryCommandsTest, RenameTurnsTabsIntoBlanksAndKeepsTheCommonFolder)
{
    writeZip(QStringLiteral("BURIED.ZIP"),
             {{QStringLiteral("GAME/README.TXT"), content(1)}, {QStringLiteral("GAME/SETUP.EXE"), content(3)}});
    scan.listZips();
    showRow(0); // BURIED.ZIP sorts first
    selectFiles({QStringLiteral("README.TXT")});
    QString offered;
    commands.renameZipFile([&](QString &name) {
        offered = name;
        name = QStringLiteral(" read\tme.txt ");
        return true;
    });
    EXPECT_EQ(offered, QStringLiteral("README.TXT"));
    EXPECT_EQ(testutil::zipEntryNames(zip(QStringLiteral("BURIED.ZIP"))),
              (QStringList{QStringLiteral("GAME\\read me.txt"), QStringLiteral("GAME\\SETUP.EXE")}));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_GE(rowOf(QStringLiteral("read me.txt")), 0);

    // An entry the ZIP no longer holds at its place: the editor's message, then the command's.
    writeZip(QStringLiteral("BURIED.ZIP"),
             {{QStringLiteral("GAME/read me.txt"), content(1)}, {QStringLiteral("GAME/GHOST.EXE"), content(3)}});
    // SETUP.EXE's row still stands for an entry that GHOST.EXE has replaced, since the list was
    // not shown again.
    selectFiles({QStringLiteral("SETUP.EXE")});
    commands.renameZipFile(answer(u"NEW.EXE"_qs));
    EXPECT_EQ(prompter.texts(Kind::Warning),
              (QStringList{QStringLiteral("Unable to locate target filename\r\nGAME\\SETUP.EXE"),
                           QStringLiteral("Something bad happened\r\n")}));
    // The rename is abandoned: GHOST.EXE keeps its name.
    EXPECT_EQ(testutil::zipEntryNames(zip(QStringLiteral("BURIED.ZIP"))).last(), QStringLiteral("GAME\\GHOST.EXE"));
}

TEST_F(EntryCommandsTest, TouchShowsEachFilesTimeAndStoresWhatIsEntered)
{
    selectFiles({QStringLiteral("README.TXT"), QStringLiteral("SETUP.EXE")});
    QStringList captions;
    // Called once per selected row with that row's caption; returning false leaves the row's time
    // as it was.
    commands.touchFiles([&](quint32 &when, const QString &caption) {
        captions << caption;
        if (caption.startsWith(QStringLiteral("SETUP")))
            return false; // Cancel passes the row over
        when = 0x1C210000u;
        return true;
    });
    // Each caption is the name, two blanks, then the time as year/month/day hours:minutes:seconds.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("README.TXT  1995/03/07 14:22:10"),
                                     QStringLiteral("SETUP.EXE  2000/01/01 12:00:00")}));
    // Reopens the ZIP through ZipEditor to read the stored DOS date and time directly.
    ZipEditor editor;
    editor.openForUpdate(zip());
    EXPECT_EQ(editor.entryInfo(*editor.findEntry(QStringLiteral("README.TXT"))).dosDateTime(), 0x1C210000u);
    EXPECT_EQ(editor.entryInfo(*editor.findEntry(QStringLiteral("SETUP.EXE"))).dosDateTime(), kDefaultTime);
}

TEST_F(EntryCommandsTest, ExtractHereMakesOnlyNewFilesAndNamesThoseAlreadyThereInOneBox)
{
    // Entries named like the ZIP itself, like another ZIP of the list, and like a file there.
    writeZip(QStringLiteral("SELF.ZIP"), {{QStringLiteral("SELF.ZIP"), content(1)},
                                          {QStringLiteral("OTHER.ZIP"), content(2)},
                                          {QStringLiteral("README.TXT"), content(3)},
                                          {QStringLiteral("NEW.TXT"), content(4)}});
    // README.TXT already exists beside the ZIPs, as do SELF.ZIP and OTHER.ZIP themselves.
    testutil::writeFile(zip(QStringLiteral("README.TXT")), "older");
    // Read-only: once a Yes wrote over it, now it is not even asked about.
    ASSERT_TRUE(QFile::setPermissions(zip(QStringLiteral("README.TXT")), QFileDevice::ReadOwner));
    scan.listZips();
    showZip(QStringLiteral("SELF.ZIP"));
    // Snapshot of every file before the command, to prove afterwards that only NEW.TXT was added.
    const std::map<QString, QByteArray> before = filesBelow(folder());

    fileList.selectAll();
    // extractHere returns what it wrote; .second holds the path of each written file.
    const auto extracted = commands.extractHere();
    ASSERT_EQ(extracted.size(), 1u);
    EXPECT_EQ(extracted.front().second, zip(QStringLiteral("NEW.TXT")));
    // No Replace question is asked for any file already there.
    EXPECT_TRUE(prompter.texts(Kind::Question).isEmpty());
    // All three refusals share one warning. The test lists the paths as OTHER, README, SELF, not
    // in the entries' order.
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{EntryCommands::alreadyThereRefusal(
                                                 {zip(QStringLiteral("OTHER.ZIP")), zip(QStringLiteral("README.TXT")),
                                                  zip(QStringLiteral("SELF.ZIP"))})});
    std::map<QString, QByteArray> after = filesBelow(folder());
    // Once the one new file is removed, the folder must match the snapshot, so no existing file
    // was overwritten.
    EXPECT_EQ(after.erase(QStringLiteral("NEW.TXT")), 1u);
    EXPECT_EQ(after, before);
}

TEST_F(EntryCommandsTest, ExtractHereKeepsTheFoldersOfTheEntries)
{
    selectFiles({QStringLiteral("DOC\\B.TXT")});
    EXPECT_EQ(commands.extractHere().size(), 1u);
    // DOC\B.TXT lands in a DOC subfolder made for it.
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("DOC/B.TXT"))), content(2));
    EXPECT_TRUE(prompter.messages.empty());
}

// "Extract to zip" and "Add to spam" copy entries named like files of the
// collection: nothing in the ZIP folder but the new ZIP changes.
TEST_F(EntryCommandsTest, CopyingIntoAnotherZipTouchesNothingElseInTheCollection)
{
    // GAME1.ZIP is a ZIP of the collection and FILE_ID.DIZ a plain file in it; PACK.ZIP holds
    // entries of both names with other data and dates.
    writeZip(QStringLiteral("GAME1.ZIP"), {{QStringLiteral("X.DAT"), content(4)}});
    testutil::writeFile(zip(QStringLiteral("FILE_ID.DIZ")), "the collection's own");
    writeZip(QStringLiteral("PACK.ZIP"), {{QStringLiteral("GAME1.ZIP"), content(8), k1995},
                                          {QStringLiteral("FILE_ID.DIZ"), content(9), 0x1C210000u}});
    // In the list's order, each with its own date.
    const QStringList copied = {entryRow(u"FILE_ID.DIZ"_qs, content(9), 0x1C210000u),
                                entryRow(u"GAME1.ZIP"_qs, content(8), k1995)};
    const struct
    {
        const char *label;
        std::function<void()> act;
        QString target;
    } cases[] = {
        {"extractToZip", [this] { commands.extractToZip(answer(u"NEW.ZIP"_qs)); }, zip(QStringLiteral("NEW.ZIP"))},
        {"addToJunkArchive", [this] { commands.addToJunkArchive(elsewhere.filePath(u"junk.rar"_qs)); },
         elsewhere.filePath(u"junk.rar"_qs)},
    };
    // The two commands run in turn. extractToZip's NEW.ZIP stays in the folder, and the second
    // round's listZips lists it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        scan.listZips();
        showZip(QStringLiteral("PACK.ZIP"));
        fileList.selectAll();
        std::map<QString, QByteArray> before = filesBelow(folder());
        c.act();
        std::map<QString, QByteArray> after = filesBelow(folder());
        // NEW.ZIP is dropped from both snapshots, as it is the one file a command may add to the
        // folder.
        before.erase(QStringLiteral("NEW.ZIP"));
        after.erase(QStringLiteral("NEW.ZIP"));
        EXPECT_EQ(after, before);
        // Unpacking leaves no folder in the collection.
        EXPECT_TRUE(QDir(folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_EQ(entryRows(c.target), copied);
        EXPECT_TRUE(testutil::unzipAccepts(c.target));
        // Scratch files are gone from the workspace once the copy is done.
        EXPECT_TRUE(QDir(workspace.path()).isEmpty());
        EXPECT_TRUE(prompter.texts(Kind::Warning).isEmpty());
    }
}

TEST_F(EntryCommandsTest, ExtractToZipStoresTheFilesAtTheRootOfTheNamedZip)
{
    // A described row gives GAME.ZIP a game name, which extractToZip offers as the new ZIP's name.
    scan.zipRows().store(0, describedRow(QStringLiteral("GAME.ZIP"), QStringLiteral("Game (1990)(Maker).zip")));
    selectFiles({QStringLiteral("DOC\\B.TXT")});
    QString offered;
    commands.extractToZip([&](QString &name) {
        offered = name;
        name = QStringLiteral("NEW.ZIP");
        return true;
    });
    EXPECT_EQ(offered, QStringLiteral("Game (1990)(Maker).zip"));
    EXPECT_EQ(entryRows(zip(QStringLiteral("NEW.ZIP"))), QStringList{entryRow(u"B.TXT"_qs, content(2))});
    EXPECT_TRUE(testutil::unzipAccepts(zip(QStringLiteral("NEW.ZIP"))));
    EXPECT_EQ(testutil::zipEntryNames(zip()).size(), 3);         // copied, not moved
    EXPECT_FALSE(QFileInfo::exists(zip(QStringLiteral("DOC")))); // nothing unpacked beside the collection
    // NEW.ZIP joins the ZIP list as a third row, with only its first two cells filled.
    ASSERT_EQ(zipList.rowCount(), 3);
    EXPECT_EQ(zipList.rowCells(2), (QStringList{QStringLiteral("0x000000"), QStringLiteral("NEW.ZIP"), QString(),
                                                QString(), QString(), QString(), QString()}));
    EXPECT_EQ(prompter.progressLog.first(), QStringLiteral("open|Unzipping file...|"));

    // Without a game name the ZIP's own name is offered; a name it holds is refused.
    scan.zipRows().store(0, describedRow(QStringLiteral("GAME.ZIP"), noGoodMatchesText()));
    selectFiles({QStringLiteral("DOC\\B.TXT")});
    commands.extractToZip([&](QString &name) {
        offered = name;
        name = QStringLiteral("NEW.ZIP");
        return true;
    });
    // NEW.ZIP already holds B.TXT from the first call, so the copy is refused.
    EXPECT_EQ(offered, QStringLiteral("GAME.ZIP"));
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{QStringLiteral("This file already exists in the zip!\r\nDOC\\B.TXT")});
    // A refused copy adds no row.
    EXPECT_EQ(zipList.rowCount(), 3);
}

TEST_F(EntryCommandsTest, ExtractToZipIntoTheShownZipItselfPutsACopyAtItsRoot)
{
    selectFiles({QStringLiteral("DOC\\B.TXT")});
    // Naming the shown ZIP itself appends B.TXT at its root, after the three entries already
    // there.
    commands.extractToZip(answer(u"GAME.ZIP"_qs));
    EXPECT_EQ(entryRows(zip()),
              (QStringList{entryRow(u"README.TXT"_qs, content(1), k1995), entryRow(u"DOC\\B.TXT"_qs, content(2)),
                           entryRow(u"SETUP.EXE"_qs, content(3)), entryRow(u"B.TXT"_qs, content(2))}));
    EXPECT_TRUE(testutil::unzipAccepts(zip()));
    // No new ZIP row is added, and the file list is shown again with the copy.
    EXPECT_EQ(zipList.rowCount(), 2);
    EXPECT_GE(rowOf(QStringLiteral("B.TXT")), 0);
    EXPECT_TRUE(QDir(workspace.path()).isEmpty());
}

TEST_F(EntryCommandsTest, AddToSpamCollectsTheFileAndSaysHowManyZipsShareIt)
{
    // Two games whose files carry README.TXT's data, content(1), under other names.
    addGame(QStringLiteral("A.zip"), {{QStringLiteral("INTRO.TXT"), content(1)}});
    addGame(QStringLiteral("B.zip"), {{QStringLiteral("LOADER.TXT"), content(1)}});
    showRow(0);
    selectFiles({QStringLiteral("README.TXT")});
    const QByteArray before = testutil::readFile(zip());
    // The data/ folder does not yet exist in elsewhere, so the command must make it.
    const QString junk = elsewhere.filePath(QStringLiteral("data/Junk Files [DELETE DELETE].rar"));
    commands.addToJunkArchive(junk);
    EXPECT_EQ(testutil::zipEntryNames(junk), QStringList{QStringLiteral("README.TXT")});
    // Nothing is extracted beside the ZIPs, and GAME.ZIP is not changed: the entry is copied, not
    // taken out.
    EXPECT_FALSE(QFileInfo::exists(zip(QStringLiteral("README.TXT"))));
    EXPECT_EQ(testutil::readFile(zip()), before);
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{QStringLiteral("This spammy file exists in 1 zips.  Delete 'em too?")});
}

TEST_F(EntryCommandsTest, DroppedFilesGoIntoTheOneSelectedZip)
{
    testutil::writeFile(folder() + QStringLiteral("/drop/NEW.TXT"), "dropped");
    testutil::writeFile(folder() + QStringLiteral("/drop/readme.txt"), "same name");
    // The drop holds a file and the folder that file sits in.
    const QStringList drop = {folder() + QStringLiteral("/drop/NEW.TXT"), folder() + QStringLiteral("/drop")};
    // With both ZIPs selected, nothing is added.
    zipList.selectAll();
    commands.addDroppedFiles(drop);
    EXPECT_EQ(testutil::zipEntryNames(zip()).size(), 3);

    // showRow(0) leaves GAME.ZIP as the one selected ZIP.
    showRow(0);
    // The folder in the drop adds nothing and raises no warning, so this call adds NEW.TXT alone.
    commands.addDroppedFiles(drop);
    // readme.txt is refused as already in the ZIP, which holds README.TXT: this check compares
    // names without regard to case.
    commands.addDroppedFiles({folder() + QStringLiteral("/drop/readme.txt")});
    EXPECT_EQ(testutil::zipEntryNames(zip()).last(), QStringLiteral("NEW.TXT"));
    EXPECT_EQ(testutil::zipEntryNames(zip()).size(), 4);
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{QStringLiteral("This file already exists in the zip!\r\n")
                                                         + folder() + QStringLiteral("/drop/readme.txt")});
    EXPECT_GE(rowOf(QStringLiteral("NEW.TXT")), 0);
}

TEST_F(EntryCommandsTest, UnzipToDosBoxMakesTheFolderAndAsksBeforeReplacingAFile)
{
    const QString dosbox = elsewhere.filePath(QStringLiteral("data/DOSBox"));
    // An empty path does nothing and creates nothing.
    commands.unzipToDosBox(QString());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    // Creates data/DOSBox, then unpacks all three entries with their folders and times.
    commands.unzipToDosBox(dosbox);
    EXPECT_EQ(testutil::readFile(dosbox + QStringLiteral("/DOC/B.TXT")), content(2));
    EXPECT_EQ(GetFileDosTime(dosbox + QStringLiteral("/README.TXT")), k1995);
    EXPECT_TRUE(prompter.messages.empty());

    testutil::writeFile(dosbox + QStringLiteral("/README.TXT"), "mine");
    testutil::writeFile(dosbox + QStringLiteral("/DOC/B.TXT"), "mine too");
    // Answers are used in the order the files are met: No for README.TXT, Yes for DOC/B.TXT, No
    // for SETUP.EXE.
    prompter.answerQuestion(false);
    prompter.answerQuestion(true);
    prompter.answerQuestion(false);
    commands.unzipToDosBox(dosbox);
    // SETUP.EXE is asked about too, because the first unzip left it there.
    EXPECT_EQ(prompter.texts(Kind::Question),
              (QStringList{EntryCommands::replaceQuestion(dosbox + QStringLiteral("/README.TXT")),
                           EntryCommands::replaceQuestion(dosbox + QStringLiteral("/DOC/B.TXT")),
                           EntryCommands::replaceQuestion(dosbox + QStringLiteral("/SETUP.EXE"))}));
    EXPECT_EQ(testutil::readFile(dosbox + QStringLiteral("/README.TXT")), QByteArray("mine"));
    EXPECT_EQ(testutil::readFile(dosbox + QStringLiteral("/DOC/B.TXT")), content(2));
    EXPECT_EQ(testutil::readFile(dosbox + QStringLiteral("/SETUP.EXE")), content(3));
}

} // namespace
