/*
 * Tests the ZIP list's commands against a folder holding BURIED.ZIP (files under GAME/) and
 * FLAT.ZIP (files at its root). A table of RuleCase entries arranges a state and checks whether a
 * command is enabled. Other tests check the menu layout and keys, and what moving, renaming,
 * merging and auto-renaming do to files, rows and prompts. The last test checks zip-up mode called
 * without a file pattern.
 */
#include "core/ZipListCommands.h"
#include "audit/AuditTypes.h"
#include "audit/DescribedRow.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "common/ZipChecks.h"
#include "core/CommandFixture.h"
#include "core/DialogHost.h"
#include "core/QueuedNameDialogs.h"

#include <QDir>
#include <QFileInfo>

#include <deque>

namespace {

using Kind = ScriptedPrompter::Kind;

using NameDialogs = QueuedNameDialogs;

// BURIED.ZIP keeps its files in GAME/; FLAT.ZIP at its root.
class ZipListCommands : public CommandFixture<NameDialogs>
{
protected:
    void SetUp() override
    {
        ZipBuilder()
            .add(QStringLiteral("GAME/A.EXE"), "a")
            .add(QStringLiteral("GAME/B.DAT"), "b")
            .write(path(QStringLiteral("BURIED.ZIP")));
        ZipBuilder().add(QStringLiteral("C.EXE"), "c").write(path(QStringLiteral("FLAT.ZIP")));
        session.settings().workingFolder = m_dir.filePath(QStringLiteral("workspace"));
        session.scan().zipFolder = m_dir.path() + u'/';
        // Listing gives rows 0 and 1 to the two ZIPs, so a merged ZIP becomes row 2.
        run(CommandId::RefreshZipList);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void selectRow(const QString &name)
    {
        for (int r = 0; r < session.zipList().rowCount(); ++r)
            if (session.zipList().cell(r, ZipColumn::filename) == name)
                session.zipList().select(r);
    }
};

class ZipListCommandRules : public ZipListCommands, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(ZipListCommandRules, FollowTheState)
{
    // arrange puts the session into the case's state; only the enabled flag of the command id is
    // checked.
    GetParam().arrange(session);
    EXPECT_EQ(enabled(GetParam().id), GetParam().enabled);
}

// n rows in the list, all selected.
const auto selectedRows = [](int n) {
    // Replaces the rows with "0.zip" up to "n-1.zip" and selects them all. No such files exist, so
    // only the count can matter.
    return [n](CurationSession &s) {
        s.scan().zipRows().clear();
        for (int i = 0; i < n; ++i)
            s.scan().zipRows().append(QStringLiteral("%1.zip").arg(i));
        s.zipList().selectAll();
    };
};
const auto shown = [](const char *name) {
    return [name](CurationSession &s) {
        for (int r = 0; r < s.zipList().rowCount(); ++r)
            if (s.zipList().cell(r, ZipColumn::filename) == QString::fromUtf8(name))
                s.zipList().select(r);
        // Showing the ZIP loads its entries into the file list, which is what the MoveFilesUp rule
        // depends on.
        s.scan().showZipFiles();
    };
};

INSTANTIATE_TEST_SUITE_P(
    Commands, ZipListCommandRules,
    ::testing::Values(RuleCase{"mergeNotOneRow", selectedRows(1), CommandId::MergeSelected, false},
                      RuleCase{"mergeTwoRows", selectedRows(2), CommandId::MergeSelected, true},
                      RuleCase{"mergeAHundredRows", selectedRows(100), CommandId::MergeSelected, true},
                      RuleCase{"mergeNotAHundredAndOne", selectedRows(101), CommandId::MergeSelected, false},
                      RuleCase{"renameNeedsARow", selectedRows(0), CommandId::RenameManually, false},
                      RuleCase{"renameWithARow", selectedRows(1), CommandId::RenameManually, true},
                      RuleCase{"deleteNeedsARow", selectedRows(0), CommandId::DeleteZips, false},
                      RuleCase{"moveUpABuriedZip", shown("BURIED.ZIP"), CommandId::MoveFilesUp, true},
                      RuleCase{"moveUpNotAFlatZip", shown("FLAT.ZIP"), CommandId::MoveFilesUp, false},
                      RuleCase{"moveUpNotInTheDatView",
                               [](CurationSession &s) {
                                   shown("BURIED.ZIP")(s);
                                   // In the dat view Move Files Up stays disabled even with the
                                   // buried ZIP shown.
                                   s.setDatView(true);
                               },
                               CommandId::MoveFilesUp, false}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ZipListCommands, TheMenusNestRenameMoveAndMoveFilesUpWithTheirKeys)
{
    EXPECT_EQ(command(CommandId::RenameManually).submenu, QStringLiteral("Rename"));
    EXPECT_EQ(command(CommandId::RenameManually).shortcut, QStringLiteral("F2"));
    EXPECT_EQ(command(CommandId::DeleteZips).shortcut, QStringLiteral("Del"));
    EXPECT_EQ(command(CommandId::MergeSelected).shortcut, QStringLiteral("M"));
    EXPECT_EQ(command(CommandId::MoveHome).submenu, QStringLiteral("Move"));
    EXPECT_EQ(command(CommandId::MoveFilesUp).submenu, QStringLiteral("Zip commands"));
    EXPECT_EQ(command(CommandId::MoveFilesUp).scope, CommandScope::FileList);
    QStringList zipMenu;
    // Menu entries are collected in allCommands order as "submenu/text", or as text alone when
    // there is no submenu.
    for (const Command &c : allCommands())
        // "Commit" belongs to the database's commands, which come and go with commit mode.
        if (c.scope == CommandScope::ZipList && c.inMenu && c.id != CommandId::CommitSelected)
            zipMenu << (c.submenu.isEmpty() ? c.text : c.submenu + u'/' + c.text);
    EXPECT_EQ(zipMenu,
              (QStringList{QStringLiteral("Undo"), QStringLiteral("Rename/Auto Rename Selected"),
                           QStringLiteral("Rename/Rename Manually"), QStringLiteral("Rename/Rename from clipboard"),
                           QStringLiteral("Rename/Forget"), QStringLiteral("Delete"), QStringLiteral("Refresh"),
                           QStringLiteral("Scan"), QStringLiteral("Merge Selected"), QStringLiteral("Move/Browse"),
                           QStringLiteral("Move/Home"), QStringLiteral("Unzip to DOSBox"),
                           QStringLiteral("Fix Zipfile"), QStringLiteral("Verify Contents"),
                           QStringLiteral("Export Selection"), QStringLiteral("Remove from list")}));
}

TEST_F(ZipListCommands, MoveBrowseAsksForTheFolderAndRemembersIt)
{
    QTemporaryDir target;
    session.settings().defaultMovePath = QStringLiteral("/start");
    selectRow(QStringLiteral("FLAT.ZIP"));
    // An empty chooser answer cancels: the file stays where it was and the remembered path is
    // unchanged.
    prompter.answerChooser(QString());
    EXPECT_TRUE(run(CommandId::MoveToFolder));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("FLAT.ZIP"))));
    EXPECT_EQ(session.settings().defaultMovePath, QStringLiteral("/start"));

    prompter.answerChooser(target.path());
    EXPECT_TRUE(run(CommandId::MoveToFolder));
    EXPECT_EQ(prompter.chooserTitles, QStringList(2, QStringLiteral("Move file(s) to...")));
    EXPECT_EQ(session.settings().defaultMovePath, target.path());
    EXPECT_TRUE(QFileInfo::exists(target.filePath(QStringLiteral("FLAT.ZIP"))));
    // FLAT.ZIP's row leaves the list, so only BURIED.ZIP remains.
    EXPECT_EQ(session.zipList().rowCount(), 1);
}

// Home is the collection: a name that breaks its convention goes there only after a Yes.
TEST_F(ZipListCommands, MoveHomeAsksFirstForANameThatBreaksTheNamingConvention)
{
    QTemporaryDir home;
    session.settings().collectionPath = home.path() + u'/';
    const QString wellNamed = QStringLiteral("Good Game (1992)(Pub) [Action].zip");
    ZipBuilder().add(QStringLiteral("D.EXE"), "d").write(path(wellNamed));
    run(CommandId::RefreshZipList);
    selectRow(wellNamed);
    EXPECT_TRUE(run(CommandId::MoveHome));
    EXPECT_TRUE(prompter.texts(Kind::Question).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(home.filePath(wellNamed)));

    // FLAT.ZIP breaks the convention: the No keeps it in place, then the Yes moves it, which makes
    // two questions in all.
    for (const bool yes : {false, true}) {
        selectRow(QStringLiteral("FLAT.ZIP"));
        prompter.answerQuestion(yes);
        EXPECT_TRUE(run(CommandId::MoveHome));
        EXPECT_EQ(QFileInfo::exists(home.filePath(QStringLiteral("FLAT.ZIP"))), yes);
        EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("FLAT.ZIP"))), !yes);
    }
    const QStringList questions = prompter.texts(Kind::Question);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(
        questions[0].startsWith(QStringLiteral("1 of the ZIP(s) to move home break the naming convention:\r\n")));
    EXPECT_TRUE(questions[0].contains(QStringLiteral("FLAT.ZIP")));
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("\r\nMove them into the collection all the same?")));
}

TEST_F(ZipListCommands, RenameFromClipboardTakesTheClipboardThroughTheNameWindow)
{
    selectRow(QStringLiteral("FLAT.ZIP"));
    prompter.clipboard = QStringLiteral("Flat Game (1990)(Maker)");
    dialogs.names.push_back(QStringLiteral("Flat Game (1990)(Maker).zip"));
    EXPECT_TRUE(run(CommandId::RenameFromClipboard));
    // offered records the name proposed in the window: the clipboard text with ".zip" added.
    EXPECT_EQ(dialogs.offered, QStringList{QStringLiteral("Flat Game (1990)(Maker).zip")});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Flat Game (1990)(Maker).zip"))));
}

TEST_F(ZipListCommands, MoveFilesUpRebuildsTheShownZipAndShowsItAgain)
{
    selectRow(QStringLiteral("BURIED.ZIP"));
    run(CommandId::ShowZipFiles);
    ASSERT_TRUE(enabled(CommandId::MoveFilesUp));
    EXPECT_TRUE(run(CommandId::MoveFilesUp));
    EXPECT_EQ(testutil::zipEntryNames(path(QStringLiteral("BURIED.ZIP"))),
              (QStringList{QStringLiteral("A.EXE"), QStringLiteral("B.DAT")}));
    // After the move nothing is left in a folder, so the warning clears and the command is
    // disabled again.
    EXPECT_FALSE(session.scan().folderWarning);
    EXPECT_FALSE(enabled(CommandId::MoveFilesUp));
    EXPECT_EQ(session.fileList().rowCount(), 2);
}

TEST_F(ZipListCommands, MergeAddsTheNewZipToTheList)
{
    session.zipList().selectAll();
    EXPECT_TRUE(run(CommandId::MergeSelected));
    EXPECT_EQ(session.zipList().cell(2, ZipColumn::filename), QStringLiteral("BURIED_FLAT_merged.zip"));
    EXPECT_EQ(testutil::zipEntryNames(path(QStringLiteral("BURIED_FLAT_merged.zip"))),
              (QStringList{QStringLiteral("GAME\\A.EXE"), QStringLiteral("GAME\\B.DAT"), QStringLiteral("C.EXE")}));
}

// A first run once took every score as good enough: a half-complete ZIP got the full title's name.
TEST_F(ZipListCommands, AutoRenameOnAFirstRunLeavesAHalfCompleteZip)
{
    // The default minimum is 100, so a described score of 50 falls short.
    ASSERT_EQ(session.settings().autoRenameMinScore, 100);
    selectRow(QStringLiteral("FLAT.ZIP"));
    const int row = session.zipList().firstSelectedRow();
    const QString game = QStringLiteral("Flat Game (1990)(Maker).zip");
    // The stored row proposes the game name with score "50", which leaves nothing to rename, and
    // an information box about the score setting appears instead.
    session.scan().zipRows().store(row, describedRow(QStringLiteral("FLAT.ZIP"), game, QStringLiteral("50")));
    EXPECT_TRUE(run(CommandId::AutoRenameSelected));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("FLAT.ZIP"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Flat Game (1990)(Maker).zip"))));
    EXPECT_EQ(prompter.texts(Kind::Information),
              QStringList{QStringLiteral("Warning, no files were renamed.  Check the \"auto rename score\" value in "
                                         "settings and tools.")});

    // At score "100" the minimum is met and the rename happens.
    session.scan().zipRows().store(row, describedRow(QStringLiteral("FLAT.ZIP"), game, QStringLiteral("100")));
    EXPECT_TRUE(run(CommandId::AutoRenameSelected));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Flat Game (1990)(Maker).zip"))));
}

TEST_F(ZipListCommands, ZipUpModeWithoutAFileSpecificationSaysSo)
{
    QString text;
    QTextStream out(&text);
    // An empty pattern returns status 2 and prints the hint, framed by CRLFs.
    EXPECT_EQ(runZipUpMode(session, QString(), false, out), 2);
    out.flush();
    EXPECT_EQ(text, QStringLiteral("\r\nNo filename specified. (*.zip or *.* works)\r\n"));
}

} // namespace
