/*
 * Checks WholeZipCommands, the commands that act on whole ZIPs selected in the zip list: automatic
 * and manual renaming, renaming from clipboard text, forgetting a match, deleting, moving to a
 * collection folder and exporting a selection list. The fixture writes each row's file holding its
 * own relative path, so holds() tells which original file now sits under a name. Rows go into a
 * ListTable through ZipRows. The commands read the selection and the cells from it, change files
 * under folder(), update the rows and report through a ScriptedPrompter whose recorded texts the
 * tests compare.
 */
#include "repair/WholeZipCommands.h"
#include "audit/AuditTypes.h"
#include "audit/DescribedRow.h"
#include "base/ListTable.h"
#include "base/Settings.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace {

using Kind = ScriptedPrompter::Kind;

// The information text an automatic rename shows when it renamed nothing; the tests compare it
// exactly.
const QString kNothingRenamed =
    QStringLiteral("Warning, no files were renamed.  Check the \"auto rename score\" value in settings and tools.");

// A ZIP folder whose rows are written by hand, each row's file holding its own name.
class WholeZipCommandsTest : public ::testing::Test
{
protected:
    // Ends in '/', so relative names are appended directly, and WholeZipCommands gets the folder
    // in the same form.
    QString folder() const { return m_dir.path() + u'/'; }
    QString path(const QString &relative) const { return folder() + relative; }

    // Makes the parent folders, writes the file with its own relative path as content, appends a
    // described row with the proposed name and score, and selects the row unless told not to.
    // Returns the row's index.
    int addRow(const QString &relative, const QString &newFilename = {}, const QString &score = {},
               bool selected = true)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        testutil::writeFile(path(relative), relative.toUtf8());
        const int row = appendDescribedRow(rows, describedRow(relative, newFilename, score));
        if (selected)
            zipList.select(row);
        return row;
    }
    // What the file at relative holds: the name it was made under, or nothing when it is not there.
    QByteArray holds(const QString &relative) const
    {
        // readFile alone cannot tell a missing file from an empty one, so a missing file is turned
        // into an empty array here.
        return QFileInfo::exists(path(relative)) ? testutil::readFile(path(relative)) : QByteArray();
    }
    // An AskName callback that records the text offered, replaces it with name and returns true,
    // as if the user had typed name and confirmed.
    AskName answer(const QString &name)
    {
        return [this, name](QString &text) {
            offered << text;
            text = name;
            return true;
        };
    }

    QTemporaryDir m_dir;
    // Members are built in declaration order: zipList before rows, which wraps it, and m_dir
    // before commands, which reads folder() when it is built.
    ListTable zipList{zipListHeading()};
    ZipRows rows{zipList};
    ScriptedPrompter prompter;
    WholeZipCommands commands{folder(), rows, prompter};
    QStringList offered;
};

TEST_F(WholeZipCommandsTest, AutoRenameTakesRowsAtOrAboveTheThresholdThatNameAGame)
{
    // With a threshold of 100: scores 100 and 120 are renamed and 99 is not. The notes "perfect!"
    // and "no good matches" are not game names, f.zip has no proposal, and g.zip is not selected.
    addRow(QStringLiteral("a.zip"), QStringLiteral("Game A.zip"), QStringLiteral("100"));
    addRow(QStringLiteral("b.zip"), QStringLiteral("Game B.zip"), QStringLiteral("99"));
    addRow(QStringLiteral("c.zip"), QStringLiteral("Game C.zip"), QStringLiteral("120"));
    addRow(QStringLiteral("d.zip"), QStringLiteral("perfect!"), QStringLiteral("100"));
    addRow(QStringLiteral("e.zip"), QStringLiteral("no good matches"), QStringLiteral("100"));
    addRow(QStringLiteral("f.zip"), QString(), QStringLiteral("100"));
    // The proposal is taken inside the row's own folder, so sub/old.zip becomes sub/new.zip.
    addRow(QStringLiteral("sub/old.zip"), QStringLiteral("new.zip"), QStringLiteral("100"));
    addRow(QStringLiteral("g.zip"), QStringLiteral("Game G.zip"), QStringLiteral("100"), false);
    commands.autoRenameSelected(100);

    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(holds(QStringLiteral("Game A.zip")), "a.zip");
    EXPECT_EQ(holds(QStringLiteral("Game C.zip")), "c.zip");
    EXPECT_EQ(holds(QStringLiteral("sub/new.zip")), "sub/old.zip");
    EXPECT_EQ(holds(QStringLiteral("b.zip")), "b.zip");
    EXPECT_EQ(holds(QStringLiteral("d.zip")), "d.zip");
    EXPECT_EQ(holds(QStringLiteral("g.zip")), "g.zip");
    const QStringList names = {QStringLiteral("Game A.zip"),  QStringLiteral("b.zip"), QStringLiteral("Game C.zip"),
                               QStringLiteral("d.zip"),       QStringLiteral("e.zip"), QStringLiteral("f.zip"),
                               QStringLiteral("sub/new.zip"), QStringLiteral("g.zip")};
    // Every row keeps its place in the list; only the file names of renamed rows change.
    for (int row = 0; row < zipList.rowCount(); ++row)
        EXPECT_EQ(zipList.cell(row, ZipColumn::filename), names[row]) << row;
    // A renamed row loses its proposal and keeps everything else until the next scan.
    EXPECT_EQ(zipList.cell(0, ZipColumn::newFilename), QString());
    EXPECT_EQ(zipList.cell(0, ZipColumn::colourCell), QStringLiteral("0x006699|2"));
    // A row that was not renamed keeps its proposal.
    EXPECT_EQ(zipList.cell(1, ZipColumn::newFilename), QStringLiteral("Game B.zip"));
}

TEST_F(WholeZipCommandsTest, AutoRenameNeverReplacesAFileAndGoesOnWithTheNextRow)
{
    addRow(QStringLiteral("a.zip"), QStringLiteral("taken.zip"), QStringLiteral("100"));
    // This unselected row's file makes a.zip's proposed name already taken.
    addRow(QStringLiteral("taken.zip"), QString(), QString(), false);
    addRow(QStringLiteral("b.zip"), QStringLiteral("Game B.zip"), QStringLiteral("100"));
    // A DAT name with a folder in it would land outside the row's folder.
    addRow(QStringLiteral("c.zip"), QStringLiteral("../escape.zip"), QStringLiteral("100"));
    // Failures do not stop the run: b.zip is still renamed although a.zip and c.zip are not.
    commands.autoRenameSelected(100);

    // One box for the whole run, each ZIP that kept its name with the reason.
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{QStringLiteral("Error renaming file!\n") + path(QStringLiteral("a.zip"))
                          + QStringLiteral(": File exists\n") + path(QStringLiteral("c.zip"))
                          + QStringLiteral(": the new name is not a plain file name")});
    EXPECT_EQ(holds(QStringLiteral("a.zip")), "a.zip");
    EXPECT_EQ(holds(QStringLiteral("taken.zip")), "taken.zip");
    EXPECT_EQ(holds(QStringLiteral("Game B.zip")), "b.zip");
    EXPECT_EQ(zipList.cell(0, ZipColumn::filename), QStringLiteral("a.zip"));
    // The row that failed keeps both its name and its proposal.
    EXPECT_EQ(zipList.cell(0, ZipColumn::newFilename), QStringLiteral("taken.zip"));
}

TEST_F(WholeZipCommandsTest, AutoRenameSaysSoWhenNothingWasRenamed)
{
    // An empty list also counts as nothing renamed and shows the message.
    commands.autoRenameSelected(100);
    // An unreadable ZIP's row has no score: it is never named after the note.
    addRow(QStringLiteral("b.zip"), QStringLiteral("-- bad zip file --"), QString());
    // Even a threshold of 0 does not rename a row without a score.
    commands.autoRenameSelected(0);
    // A score of 80 is below the threshold of 100.
    addRow(QStringLiteral("a.zip"), QStringLiteral("Game A.zip"), QStringLiteral("80"));
    commands.autoRenameSelected(100);
    EXPECT_EQ(holds(QStringLiteral("b.zip")), "b.zip");
    // Three runs that renamed nothing, so three identical messages.
    EXPECT_EQ(prompter.texts(Kind::Information), QStringList(3, kNothingRenamed));
}

TEST_F(WholeZipCommandsTest, ManualRenameOffersTheGameNameInTheRowsFolderAndTrimsTheEntry)
{
    // The proposal is a bare game name; the text offered puts it into the row's folder, sub/.
    addRow(QStringLiteral("sub/old.zip"), QStringLiteral("Game (1990)(Maker).zip"), QStringLiteral("80"));
    // The entry has blanks around it and a tab inside. The result shows the ends trimmed and the
    // tab turned into a space.
    commands.renameManually(answer(QStringLiteral("  sub/new\tname.zip \t")));
    EXPECT_EQ(offered, QStringList{QStringLiteral("sub/Game (1990)(Maker).zip")});
    EXPECT_EQ(holds(QStringLiteral("sub/new name.zip")), "sub/old.zip");
    EXPECT_EQ(zipList.cell(0, ZipColumn::filename), QStringLiteral("sub/new name.zip"));
    // After a rename the row has no proposal left.
    EXPECT_EQ(zipList.cell(0, ZipColumn::newFilename), QString());

    // Without a game name the old name is offered; Cancel changes nothing.
    commands.renameManually([this](QString &text) {
        offered << text;
        return false;
    });
    // With no proposal left, the row's current name is what is offered.
    EXPECT_EQ(offered.last(), QStringLiteral("sub/new name.zip"));
    EXPECT_EQ(holds(QStringLiteral("sub/new name.zip")), "sub/old.zip");
}

TEST_F(WholeZipCommandsTest, ManualRenameOntoAnExistingFileFailsAndKeepsBoth)
{
    addRow(QStringLiteral("a.zip"));
    // b.zip's row is not selected, so only a.zip is renamed.
    addRow(QStringLiteral("b.zip"), {}, {}, false);
    commands.renameManually(answer(QStringLiteral("b.zip")));
    // An entry of blanks alone is left with no name once trimmed.
    commands.renameManually(answer(QStringLiteral("   ")));
    // Manual renames give one warning per failure with a space after the '!', while automatic
    // renames gather their failures into one box, one per line.
    EXPECT_EQ(prompter.texts(Kind::Warning),
              (QStringList{QStringLiteral("Error renaming file! ") + path(QStringLiteral("a.zip"))
                               + QStringLiteral(": File exists"),
                           QStringLiteral("Error renaming file! ") + path(QStringLiteral("a.zip"))
                               + QStringLiteral(": no new name given")}));
    EXPECT_EQ(holds(QStringLiteral("a.zip")), "a.zip");
    EXPECT_EQ(holds(QStringLiteral("b.zip")), "b.zip");
    EXPECT_EQ(zipList.cell(0, ZipColumn::filename), QStringLiteral("a.zip"));
}

TEST_F(WholeZipCommandsTest, AutoRenameOfSeveralZipsOntoTakenNamesShowsOneSummary)
{
    // Three selected ZIPs, each proposing a name that an unselected row's file already holds.
    for (const char *name : {"a", "b", "c"}) {
        const QString zip = QString::fromUtf8(name) + QStringLiteral(".zip");
        addRow(zip, QStringLiteral("Game ") + zip, QStringLiteral("100"));
        addRow(QStringLiteral("Game ") + zip, {}, {}, false);
    }
    commands.autoRenameSelected(100);
    QString expected = QStringLiteral("Error renaming file!");
    for (const char *name : {"a", "b", "c"})
        expected += u'\n' + path(QString::fromUtf8(name) + QStringLiteral(".zip")) + QStringLiteral(": File exists");
    // A single warning lists all three failures, and the nothing-renamed information follows it.
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{expected});
    EXPECT_EQ(prompter.texts(Kind::Information), QStringList{kNothingRenamed});
    EXPECT_EQ(holds(QStringLiteral("Game a.zip")), "Game a.zip");
}

struct SameFileRename
{
    const char *label;
    QString newName;
    // Both the file and the row carry this name afterwards.
    QString expectedName; // the file's and the row's name afterwards
};

class RenameOntoItself : public WholeZipCommandsTest, public ::testing::WithParamInterface<SameFileRename>
{
};

// Its own name, or another case of it, is no clash with another file.
TEST_P(RenameOntoItself, SucceedsWithoutAMessage)
{
    // The proposal only matters as the text offered; each case answers with its own name.
    addRow(QStringLiteral("sub/game.zip"), QStringLiteral("Game.zip"), QStringLiteral("100"));
    commands.renameManually(answer(GetParam().newName));
    EXPECT_TRUE(prompter.messages.empty());
    // Exactly one file is left in sub, under the expected name.
    EXPECT_EQ(QDir(path(QStringLiteral("sub"))).entryList(QDir::Files), QStringList{GetParam().expectedName});
    EXPECT_EQ(holds(QStringLiteral("sub/") + GetParam().expectedName), "sub/game.zip");
    EXPECT_EQ(zipList.cell(0, ZipColumn::filename), QStringLiteral("sub/") + GetParam().expectedName);
    EXPECT_EQ(zipList.cell(0, ZipColumn::newFilename), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameOntoItself,
    ::testing::Values(SameFileRename{"same_name", QStringLiteral("sub/game.zip"), QStringLiteral("game.zip")},
                      SameFileRename{"case_only", QStringLiteral("sub/Game.zip"), QStringLiteral("Game.zip")}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(WholeZipCommandsTest, AutoRenameToTheNameItHasSucceeds)
{
    // The proposal is the name the file already has.
    addRow(QStringLiteral("game.zip"), QStringLiteral("game.zip"), QStringLiteral("100"));
    commands.autoRenameSelected(100);
    EXPECT_TRUE(prompter.messages.empty());
    // Renaming to the same name is not reported as a clash, and the file is left as it was.
    EXPECT_EQ(holds(QStringLiteral("game.zip")), "game.zip");
}

struct ClipboardCase
{
    const char *label;
    QString clipboard;
    QString offered;
};

class RenameFromClipboard : public WholeZipCommandsTest, public ::testing::WithParamInterface<ClipboardCase>
{
};

TEST_P(RenameFromClipboard, OffersTheTextWithAZipExtensionAndTakesItUntrimmed)
{
    addRow(QStringLiteral("sub/old.zip"), QStringLiteral("Other.zip"), QStringLiteral("10"));
    // Confirms the offered text unchanged.
    commands.renameFromClipboard(GetParam().clipboard, [this](QString &text) {
        offered << text;
        return true;
    });
    // Per the cases below, ".zip" is appended unless the text ends in ".zip" or ".ZIP" exactly,
    // and blanks are kept as typed.
    EXPECT_EQ(offered, QStringList{GetParam().offered});
    // The pasted name lands at the folder's top, as it stands.
    EXPECT_EQ(holds(GetParam().offered), "sub/old.zip");
    EXPECT_EQ(zipList.cell(0, ZipColumn::filename), GetParam().offered);
}

// "  new name.zip  " ends in blanks and "Game.Zip" has mixed case, so both get ".zip" appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameFromClipboard,
    ::testing::Values(
        ClipboardCase{"name_without_extension", QStringLiteral("Game (1990)(Maker)"),
                      QStringLiteral("Game (1990)(Maker).zip")},
        ClipboardCase{"upper_case_extension", QStringLiteral("GAME.ZIP"), QStringLiteral("GAME.ZIP")},
        ClipboardCase{"spaces_kept", QStringLiteral("  new name.zip  "), QStringLiteral("  new name.zip  .zip")},
        ClipboardCase{"mixed_case_extension_is_not_one", QStringLiteral("Game.Zip"), QStringLiteral("Game.Zip.zip")}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(WholeZipCommandsTest, ForgetBlackensTheSelectedRowsAndTouchesNoFile)
{
    addRow(QStringLiteral("a.zip"), QStringLiteral("Game A.zip"), QStringLiteral("100"));
    addRow(QStringLiteral("b.zip"), QStringLiteral("Game B.zip"), QStringLiteral("100"), false);
    // Acts only on the selected row and touches no file.
    commands.forgetMatch();
    // The whole row is compared cell by cell: the colour cell is reset, the proposal becomes the
    // note "no good matches" and the file name stays.
    EXPECT_EQ(zipList.rowCells(0),
              (QStringList{QStringLiteral("0x000000"), QStringLiteral("a.zip"), QStringLiteral("no good matches"),
                           QStringLiteral("100"), QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("0")}));
    // The unselected row keeps its proposal.
    EXPECT_EQ(zipList.cell(1, ZipColumn::newFilename), QStringLiteral("Game B.zip"));
    EXPECT_EQ(holds(QStringLiteral("a.zip")), "a.zip");
}

TEST_F(WholeZipCommandsTest, DeleteAsksWithTheCountAndTakesEverySelectedZipAway)
{
    addRow(QStringLiteral("a.zip"));
    addRow(QStringLiteral("keep.zip"), {}, {}, false);
    addRow(QStringLiteral("sub/b.zip"));
    QStringList disposed;
    // The first function disposes of one path, here recording it and removing the file; the
    // second, left empty here, handles what the first refuses.
    const WholeZipCommands::Disposal record{[&disposed](const QString &p) {
                                                disposed << p;
                                                return QFile::remove(p);
                                            },
                                            {}};
    // The first call is answered No, so nothing is taken and all three rows remain.
    prompter.answerQuestion(false);
    commands.deleteZipRows(true, record);
    EXPECT_EQ(zipList.rowCount(), 3);

    prompter.answerQuestion(true);
    commands.deleteZipRows(true, record);
    // Says where they go: the file list's delete takes entries out of a ZIP for good.
    EXPECT_EQ(prompter.texts(Kind::Question), QStringList(2, QStringLiteral("Move 2 ZIP(s) to the trash?")));
    // Only the selected ZIPs are disposed of, in row order.
    EXPECT_EQ(disposed, (QStringList{path(QStringLiteral("a.zip")), path(QStringLiteral("sub/b.zip"))}));
    EXPECT_EQ(zipList.rowCount(), 1);
    EXPECT_EQ(zipList.cell(0, ZipColumn::filename), QStringLiteral("keep.zip"));
    EXPECT_EQ(holds(QStringLiteral("keep.zip")), "keep.zip");
}

// Where the trash does not take a ZIP, it is deleted for good only after
// its own question; No keeps the ZIP and its row, selected.
TEST_F(WholeZipCommandsTest, ZipsTheTrashRefusesAreDeletedForGoodOnlyAfterASecondYes)
{
    addRow(QStringLiteral("a.zip"));
    addRow(QStringLiteral("b.zip"));
    // This disposal takes a.zip only and refuses b.zip; deleteForGood is the fallback.
    const WholeZipCommands::Disposal noTrash{[](const QString &p) {
                                                 return p.endsWith(QStringLiteral("a.zip")) && QFile::remove(p);
                                             },
                                             WholeZipCommands::deleteForGood};
    // The second question lists the refused paths with CRLF line breaks.
    const QString forGood = QStringLiteral("The trash did not take 1 ZIP(s):\r\n") + path(QStringLiteral("b.zip"))
                            + QStringLiteral("\r\nDelete them for good?");
    // The first pass answers Yes then No: a.zip is taken and b.zip stays, with its row still
    // selected. The second pass answers Yes twice, so b.zip is deleted for good and the list is
    // empty.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        prompter.answerQuestion(true);
        prompter.answerQuestion(yes);
        commands.deleteZipRows(true, noTrash);
        EXPECT_EQ(prompter.texts(Kind::Question).last(), forGood);
        EXPECT_EQ(holds(QStringLiteral("b.zip")), yes ? QByteArray() : QByteArray("b.zip"));
        EXPECT_EQ(zipList.rowCount(), yes ? 0 : 1);
        EXPECT_EQ(zipList.selectedRows().size(), yes ? 0u : 1u);
    }
    EXPECT_EQ(holds(QStringLiteral("a.zip")), QByteArray());
}

// A ZIP the system will not delete (here a folder named like one: unlink
// refuses it, even for root) keeps its row, selected, and the user is told.
TEST_F(WholeZipCommandsTest, AZipThatCannotBeDeletedForGoodKeepsItsRowAndSaysSo)
{
    addRow(QStringLiteral("b.zip"));
    // The ZIP is replaced by a non-empty folder of the same name.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("b.zip"))));
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("b.zip")));
    testutil::writeFile(path(QStringLiteral("b.zip/inside.txt")), "kept");
    // The disposal refuses everything and both questions are answered Yes, so deleteForGood is
    // tried and fails.
    const WholeZipCommands::Disposal noTrash{[](const QString &) { return false; }, WholeZipCommands::deleteForGood};
    prompter.answerQuestion(true);
    prompter.answerQuestion(true);
    commands.deleteZipRows(true, noTrash);
    // The warning names the path with native separators.
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{QStringLiteral("Could not delete:\r\n")
                                                         + QDir::toNativeSeparators(path(QStringLiteral("b.zip")))});
    EXPECT_EQ(zipList.rowCount(), 1);
    EXPECT_EQ(zipList.selectedRows(), std::vector<int>{0});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("b.zip/inside.txt"))));
}

TEST_F(WholeZipCommandsTest, ARowGoesEvenWhenItsZipCannotAndRemoveFromListNeverAsks)
{
    addRow(QStringLiteral("a.zip"));
    // The ZIP is already gone before the delete; its row is still removed, with no warning.
    QFile::remove(path(QStringLiteral("a.zip")));
    prompter.answerQuestion(true);
    // Uses the default disposal.
    commands.deleteZipRows(true);
    EXPECT_EQ(zipList.rowCount(), 0);
    EXPECT_TRUE(prompter.texts(Kind::Warning).isEmpty());

    addRow(QStringLiteral("b.zip"));
    // Passing false removes the row without asking and keeps the file: the count of questions
    // stays at the one from the first call.
    commands.deleteZipRows(false);
    EXPECT_EQ(zipList.rowCount(), 0);
    EXPECT_EQ(holds(QStringLiteral("b.zip")), "b.zip");
    EXPECT_EQ(prompter.texts(Kind::Question).size(), 1);
}

TEST_F(WholeZipCommandsTest, DeletedZipsGoToTheTrashAndALinkGoesWithoutItsTarget)
{
    // XDG_DATA_HOME points at a temporary folder, so the trash lands under it and the user's own
    // trash is untouched; it is restored afterwards.
    QTemporaryDir dataHome;
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    addRow(QStringLiteral("a.zip"));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target.zip"));
    testutil::writeFile(target, "target");
    ASSERT_TRUE(QFile::link(target, path(QStringLiteral("link.zip"))));
    // A row added by hand with only the colour and file name cells.
    zipList.appendRow({QStringLiteral("0x000000"), QStringLiteral("link.zip")});
    zipList.select(1);

    prompter.answerQuestion(true);
    commands.deleteZipRows(true);
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);

    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.zip"))));
    // The link itself is gone, while its target keeps its bytes.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("link.zip"))).isSymLink());
    EXPECT_EQ(testutil::readFile(target), "target");
    // The trash keeps the ZIP itself, and where it came from.
    const QString trashed = dataHome.path() + QStringLiteral("/Trash/files/a.zip");
    EXPECT_EQ(testutil::readFile(trashed), "a.zip");
}

TEST_F(WholeZipCommandsTest, MoveHomeDropsTheFolderAndStopsAtAFileAlreadyThere)
{
    QTemporaryDir home;
    const QString destination = home.path() + u'/';
    addRow(QStringLiteral("sub/a.zip"));
    addRow(QStringLiteral("b.zip"));
    addRow(QStringLiteral("c.zip"));
    testutil::writeFile(destination + QStringLiteral("b.zip"), "theirs");
    // Each selected ZIP is moved into the destination under its bare file name.
    commands.moveSelectedZips(destination);

    // sub/a.zip lands at the top of the destination as a.zip.
    EXPECT_EQ(testutil::readFile(destination + QStringLiteral("a.zip")), "sub/a.zip");
    EXPECT_EQ(testutil::readFile(destination + QStringLiteral("b.zip")), "theirs");
    EXPECT_EQ(holds(QStringLiteral("b.zip")), "b.zip");
    // c.zip comes after the clash and is not moved either: the command stops at the first failure.
    EXPECT_EQ(holds(QStringLiteral("c.zip")), "c.zip");
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{QStringLiteral("Error moving file!? ") + path(QStringLiteral("b.zip"))
                          + QStringLiteral(": File exists")});
    // The moved row left; the rest stay selected.
    ASSERT_EQ(zipList.rowCount(), 2);
    // The rows for b.zip and c.zip remain and stay selected.
    EXPECT_EQ(zipList.selectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(zipList.cell(0, ZipColumn::filename), QStringLiteral("b.zip"));

    // Without a collection folder there is nowhere to move to.
    commands.moveSelectedZips(QString());
    // An empty destination gives a second warning and changes no row.
    EXPECT_EQ(prompter.texts(Kind::Warning).size(), 2);
    EXPECT_EQ(zipList.rowCount(), 2);
}

TEST_F(WholeZipCommandsTest, MovingIntoItsOwnFolderLeavesTheZipAndSaysNothing)
{
    addRow(QStringLiteral("sub/a.zip"));
    // The destination is the ZIP's own folder: nothing is moved and nothing is said, yet the row
    // leaves the list.
    commands.moveSelectedZips(path(QStringLiteral("sub/")));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(holds(QStringLiteral("sub/a.zip")), "sub/a.zip");
    EXPECT_EQ(QDir(path(QStringLiteral("sub"))).entryList(QDir::Files), QStringList{QStringLiteral("a.zip")});
    EXPECT_EQ(zipList.rowCount(), 0);
}

TEST_F(WholeZipCommandsTest, ExportWritesOneLinePerSelectedZipWithItsGameName)
{
    QTemporaryDir dosBox;
    addRow(QStringLiteral("a.zip"), QStringLiteral("Game A.zip"), QStringLiteral("100"));
    addRow(QStringLiteral("b.zip"), QStringLiteral("perfect!"), QStringLiteral("100"));
    addRow(QStringLiteral("c.zip"), QStringLiteral("no good matches"), QString(), false);
    addRow(QStringLiteral("sub/d.zip"), QString(), QString());
    // Writes selection.txt in the given folder.
    commands.exportSelection(dosBox.path());
    const QString file = dosBox.path() + QStringLiteral("/selection.txt");
    // The file begins with a three-byte prefix and ends each line with CRLF. Each selected ZIP
    // gives its full path, followed by " | " and the proposal only when the proposal is a game
    // name; a note or an empty proposal gives the path alone. The unselected c.zip is left out.
    EXPECT_TRUE(testutil::sameBytes("\xEF\xBB\xBF" + path(QStringLiteral("a.zip")).toUtf8() + " | Game A.zip\r\n"
                                        + path(QStringLiteral("b.zip")).toUtf8() + "\r\n"
                                        + path(QStringLiteral("sub/d.zip")).toUtf8() + "\r\n",
                                    testutil::readFile(file)));
    EXPECT_EQ(prompter.texts(Kind::Information),
              QStringList{QStringLiteral("File ") + file + QStringLiteral(" created.")});

    zipList.deselectAll();
    // With nothing selected, the file holds only the prefix, and a second message still reports it
    // made.
    commands.exportSelection(dosBox.path());
    EXPECT_EQ(testutil::readFile(file), "\xEF\xBB\xBF");
    EXPECT_EQ(prompter.texts(Kind::Information).size(), 2);
}

TEST_F(WholeZipCommandsTest, ExportMakesOnlyTheDefaultDosBoxFolder)
{
    QTemporaryDir dataHome;
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    addRow(QStringLiteral("a.zip"));
    // Read after XDG_DATA_HOME is set, so the default folder lies inside the temporary folder, as
    // checked below.
    const QString defaultFolder = defaultDosBoxFolder();
    commands.exportSelection(defaultFolder);
    // A chosen folder that is gone (an unplugged drive) is not made anew.
    const QString gone = dataHome.filePath(QStringLiteral("unplugged/dosbox"));
    // A missing folder that is not the default is not made: the export warns and writes nothing.
    commands.exportSelection(gone);
    // The environment is restored before any ASSERT, so a failure cannot leave it changed.
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);

    ASSERT_TRUE(defaultFolder.startsWith(dataHome.path() + u'/'));
    EXPECT_TRUE(testutil::readFile(defaultFolder + QStringLiteral("/selection.txt")).endsWith("a.zip\r\n"));
    EXPECT_FALSE(QFileInfo::exists(dataHome.filePath(QStringLiteral("unplugged"))));
    ASSERT_EQ(prompter.texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(prompter.texts(Kind::Warning).front().startsWith(QStringLiteral("Cannot write ") + gone));
    // Only the export that worked says it made its file.
    EXPECT_EQ(prompter.texts(Kind::Information).size(), 1);
}

} // namespace
