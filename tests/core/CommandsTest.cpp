/*
 * Tests the command table and the runner over a CommandFixture session whose folder holds three
 * small ZIPs. StubDialogs stands in for the settings window: it counts opens and either returns
 * the auto-add answer or throws an OperationError. A table check and a parameterised table of
 * enabling rules set up state and ask whether a command is offered. Other tests run commands and
 * check how often each list is notified, the warning from a failed command, that greyed commands
 * do nothing under triggerCommand, and scanning with and without games or a selection. Most tests
 * run RefreshZipList first, so the list holds its three rows.
 */
#include "base/OperationError.h"
#include "common/ZipBuilder.h"
#include "core/CommandFixture.h"
#include "core/DialogHost.h"

#include <set>
#include <utility>
#include <vector>

namespace {

// Dialogs that answer from the test: settings closes with the given auto-add
// box, or fails the way archive code fails.
class StubDialogs : public HeadlessDialogs
{
public:
    // Every call is counted. A non-empty failure is thrown as OperationError to drive the runner's
    // error path; otherwise the return value stands for the auto-add box on OK.
    bool openSettingsAndTools() override
    {
        ++settingsOpened;
        if (!failure.isEmpty())
            throw OperationError(failure);
        return autoAddOnOk;
    }

    int settingsOpened = 0;
    bool autoAddOnOk = false;
    QString failure;
};

class Commands : public CommandFixture<StubDialogs>
{
protected:
    void SetUp() override
    {
        // Each ZIP has one entry, X.EXE, whose content is the ZIP's own file name. zipFolder is
        // given with a trailing slash.
        for (const char *name : {"a.zip", "b.zip", "c.zip"})
            ZipBuilder().add(QStringLiteral("X.EXE"), name).write(m_dir.filePath(QString::fromLatin1(name)));
        session.scan().zipFolder = m_dir.path() + u'/';
    }
};

// The table is the one place a command is defined: every id has one row,
// and no two rows of one scope claim the same key.
TEST(CommandTable, EveryCommandIdHasExactlyOneRow)
{
    // One counter per id. An id at or past Count fails before it can index outside the vector.
    std::vector<int> rows(std::size_t(CommandId::Count), 0);
    for (const Command &c : allCommands()) {
        ASSERT_LT(int(c.id), int(CommandId::Count));
        ++rows[std::size_t(c.id)];
    }
    for (std::size_t id = 0; id < rows.size(); ++id)
        EXPECT_EQ(rows[id], 1) << "command id " << id;

    // Keys are paired with their scope, so one shortcut may serve different scopes but not twice
    // within one. Rows without a shortcut are skipped.
    std::set<std::pair<CommandScope, QString>> keys;
    for (const Command &c : allCommands()) {
        if (!c.shortcut.isEmpty()) {
            EXPECT_TRUE(keys.insert({c.scope, c.shortcut}).second) << c.shortcut.toStdString();
        }
    }
}

class CommandRules : public Commands, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(CommandRules, FollowTheState)
{
    // The refresh comes first, so arrange functions can select row 0 of the three ZIP rows.
    run(CommandId::RefreshZipList);
    GetParam().arrange(session);
    EXPECT_EQ(enabled(GetParam().id), GetParam().enabled);
}

// Arrange steps shared by rows of the rule table below.
const auto nothing = [](CurationSession &) {};
const auto oneZip = [](CurationSession &s) { s.zipList().select(0); };
const auto oneZipAndAGame = [](CurationSession &s) {
    s.zipList().select(0);
    s.catalogue().addGame(QStringLiteral("G.zip"), {}, 0);
};
const auto oneZipAutoAdd = [](CurationSession &s) {
    s.zipList().select(0);
    s.scan().autoAddUnknown = true;
};
// files(n) appends three empty file rows and selects the first n. For example, files(2) selects
// rows 0 and 1, which greys ViewFile.
const auto files = [](int selected) {
    return [selected](CurationSession &s) {
        for (int i = 0; i < 3; ++i)
            s.fileList().appendRow({});
        for (int i = 0; i < selected; ++i)
            s.fileList().select(i);
    };
};

// The rows show these rules. ScanSelected is offered whenever there are ZIP rows outside the DAT
// view, even with no selection or no games. ToggleMissingGamesOnly is offered only in the DAT
// view. ShowZipFiles needs a selection and the ZIP view. ViewFile needs exactly one file.
// AddToDat, GenerateReport and ShowDatInfo need a loaded DAT.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandRules,
    ::testing::Values(RuleCase{"scanNeedsRows", [](CurationSession &s) { s.scan().zipRows().clear(); },
                               CommandId::ScanSelected, false},
                      RuleCase{"scanWithoutASelectionTakesEveryRow", nothing, CommandId::ScanSelected, true},
                      RuleCase{"scanWithoutGamesSaysWhy", oneZip, CommandId::ScanSelected, true},
                      RuleCase{"scanWithGames", oneZipAndAGame, CommandId::ScanSelected, true},
                      RuleCase{"scanWithAutoAdd", oneZipAutoAdd, CommandId::ScanSelected, true},
                      RuleCase{"scanNotInDatView", [](CurationSession &s) { s.setDatView(true); },
                               CommandId::ScanSelected, false},
                      RuleCase{"missingOnlyInDatView", [](CurationSession &s) { s.setDatView(true); },
                               CommandId::ToggleMissingGamesOnly, true},
                      RuleCase{"missingOnlyNotInZipView", nothing, CommandId::ToggleMissingGamesOnly, false},
                      RuleCase{"showFilesNeedsASelection", nothing, CommandId::ShowZipFiles, false},
                      RuleCase{"showFilesNotInDatView",
                               [](CurationSession &s) {
                                   s.zipList().select(0);
                                   s.setDatView(true);
                               },
                               CommandId::ShowZipFiles, false},
                      RuleCase{"refreshAlways", nothing, CommandId::RefreshZipList, true},
                      RuleCase{"viewOneFile", files(1), CommandId::ViewFile, true},
                      RuleCase{"viewNotTwoFiles", files(2), CommandId::ViewFile, false},
                      RuleCase{"addToDatNeedsALoadedDat", files(1), CommandId::AddToDat, false},
                      RuleCase{"addToDatWithADat", [](CurationSession &s) { s.catalogue().datLoaded = true; },
                               CommandId::AddToDat, true},
                      RuleCase{"reportNeedsADat", nothing, CommandId::GenerateReport, false},
                      RuleCase{"datInfoNeedsADat", nothing, CommandId::ShowDatInfo, false}),
    [](const auto &info) { return std::string(info.param.label); });

// A command redraws each list once, however many rows it touched.
TEST_F(Commands, ListsNoticeACommandsChangesOnce)
{
    int notices = 0;
    int changes = 0;
    // The callback gets a bitmask of what changed; ORing it into changes shows every kind seen
    // across the notices.
    ListTable::Subscription follow(session.zipList(), [&](int c) {
        ++notices;
        changes |= c;
    });
    EXPECT_TRUE(run(CommandId::RefreshZipList));
    EXPECT_EQ(session.zipList().rowCount(), 3);
    EXPECT_EQ(notices, 1);
    // The refresh filled three rows yet gave a single notice carrying only the Rows flag.
    EXPECT_EQ(changes, ListTable::Rows);

    // The count restarts here. selectAll and the scan each fold their changes into one notice.
    notices = 0;
    session.zipList().selectAll();
    session.catalogue().addGame(QStringLiteral("G.zip"), {}, 0);
    EXPECT_TRUE(run(CommandId::ScanSelected));
    EXPECT_EQ(notices, 2); // the selection, then the scan's cells
}

TEST_F(Commands, AnErrorEndsTheCommandWithItsMessageAndTheListsStillFollow)
{
    int notices = 0;
    ListTable::Subscription follow(session.fileList(), [&](int) { ++notices; });
    session.fileList().appendRow({});
    // Appending the row notified once; the count is reset so only later notices count.
    notices = 0;
    session.setDatView(true);
    dialogs.failure = QStringLiteral("Failed to write GAME.ZIP: No space left on device");

    // The dialog throws, so run returns false and the error's text goes to the prompter as the
    // only warning.
    EXPECT_FALSE(run(CommandId::OpenSettingsAndTools));

    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning), QStringList{dialogs.failure});
    // The hold on the lists ended with the command.
    session.fileList().clear();
    // Exactly one notice from clear shows that the failed command did not leave the lists held
    // back.
    EXPECT_EQ(notices, 1);
}

TEST_F(Commands, SettingsAndToolsSetsAutoAddFromItsOkAndRefillsAnOpenDatView)
{
    // The game is in the catalogue before the DAT view opens. After OK with auto-add, the open
    // view is refilled, so its single row names that game.
    session.catalogue().addGame(QStringLiteral("Only.zip"), {}, 0);
    session.setDatView(true);
    dialogs.autoAddOnOk = true;
    EXPECT_TRUE(run(CommandId::OpenSettingsAndTools));
    EXPECT_TRUE(session.scan().autoAddUnknown);
    EXPECT_TRUE(session.gameListFilled());
    ASSERT_EQ(session.gameList().rowCount(), 1);
    EXPECT_EQ(session.gameList().cell(0, GameColumn::name), QStringLiteral("Only.zip"));
}

TEST_F(Commands, GreyedCommandsDoNotRunWhenTriggered)
{
    session.setDatView(true);
    run(CommandId::RefreshZipList);
    // triggerCommand checks enabling first: the scan is greyed in the DAT view and ShowDatInfo
    // without a DAT, so both return false and no progress is logged.
    EXPECT_FALSE(triggerCommand(CommandId::ScanSelected, context));
    EXPECT_TRUE(prompter.progressLog.isEmpty());
    EXPECT_FALSE(triggerCommand(CommandId::ShowDatInfo, context));
}

// Without games to score against, every ZIP would read "no good matches":
// the scan says why it does nothing, once, whatever it was asked to scan.
TEST_F(Commands, ScanWithoutACatalogueSaysSoOnceAndScoresNothing)
{
    run(CommandId::RefreshZipList);
    // With nothing selected and with row 1 selected, the outcome is the same: one information
    // message, no progress, and no row scanned.
    for (const bool selection : {false, true}) {
        SCOPED_TRACE(selection);
        // Messages are cleared on each pass so the count of one holds per pass.
        prompter.messages.clear();
        if (selection)
            session.zipList().select(1);
        EXPECT_TRUE(run(CommandId::ScanSelected));
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].kind, ScriptedPrompter::Kind::Information);
        EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("No DAT file is loaded")));
        EXPECT_TRUE(prompter.progressLog.isEmpty());
        for (int row = 0; row < session.zipList().rowCount(); ++row)
            EXPECT_FALSE(session.scan().zipRows().at(row)->scanned()) << row;
    }
}

// With nothing selected, "Scan" takes the rows the list shows, and leaves
// the selection as it found it: nothing a later Delete could act on.
TEST_F(Commands, ScanWithNothingSelectedTakesTheRowsShown)
{
    run(CommandId::RefreshZipList);
    session.catalogue().addGame(QStringLiteral("G.zip"), {}, 0);
    // The filter hides row 1, so a scan with nothing selected takes rows 0 and 2 only.
    session.zipList().setRowFilter([](int row) { return row != 1; });
    EXPECT_TRUE(run(CommandId::ScanSelected));
    const ZipRows &rows = session.scan().zipRows();
    EXPECT_TRUE(rows.at(0)->scanned());
    EXPECT_FALSE(rows.at(1)->scanned());
    EXPECT_TRUE(rows.at(2)->scanned());
    // The scan leaves the selection empty, as it was before.
    EXPECT_TRUE(session.zipList().selectedRows().empty());
}

} // namespace
