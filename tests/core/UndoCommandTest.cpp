// The window's "Undo": every repair command of the ZIP list is one run, and
// Undo takes the last one back to the very bytes and names, rows included.
#include "core/UndoCommand.h"
#include "audit/AuditTypes.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "common/ZipChecks.h"
#include "core/CommandFixture.h"
#include "core/DialogHost.h"
#include "core/QueuedNameDialogs.h"
#include "core/ZipListCommands.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTextStream>

#include <deque>
#include <map>

namespace {

using Tree = std::map<QString, QByteArray>;

using QueuedNames = QueuedNameDialogs;

// One repair command and how the test leads up to it.
struct UndoCase
{
    const char *label;
    CommandId id;
    // The text expected after "Undo " in the Undo command's caption once this command has run.
    const char *caption;
    // An empty string means every row is selected and no ZIP's files are shown.
    const char *selected; // the row selected (and shown); empty: every row
    std::function<void(CurationSession &, QueuedNames &, ScriptedPrompter &)> answer;
};

class UndoCommandTest : public CommandFixture<QueuedNames>, public ::testing::WithParamInterface<UndoCase>
{
protected:
    // BURIED.ZIP keeps both files under GAME/, while FLAT.ZIP has one file at its root. Workspace,
    // home and journal each get a temporary folder, so tree() sees only the collection and home
    // folders.
    void SetUp() override
    {
        ZipBuilder()
            .add(QStringLiteral("GAME/A.EXE"), "a")
            .add(QStringLiteral("GAME/B.DAT"), "b")
            .write(path(QStringLiteral("BURIED.ZIP")));
        ZipBuilder().add(QStringLiteral("C.EXE"), "c").write(path(QStringLiteral("FLAT.ZIP")));
        session.settings().workingFolder = m_workspace.path();
        // The home path gets a trailing slash, in the same form as zipFolder below.
        session.settings().collectionPath = m_home.path() + u'/';
        session.journal().setFolder(m_journalDir.path());
        session.scan().zipFolder = m_dir.path() + u'/';
        run(CommandId::RefreshZipList);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void select(const QString &name)
    {
        for (int r = 0; r < session.zipList().rowCount(); ++r)
            if (session.zipList().cell(r, ZipColumn::filename) == name)
                session.zipList().select(r);
    }

    // Every file of the collection folder and of the home folder, with its bytes.
    Tree tree() const
    {
        // Maps every file path under both roots, hidden and system files included, to its bytes.
        // Comparing two Trees therefore catches a leftover, missing or altered file in one step.
        Tree files;
        for (const QString &root : {m_dir.path(), m_home.path()}) {
            QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                files[file] = testutil::readFile(file);
            }
        }
        return files;
    }

    QStringList listedNames() const
    {
        QStringList names;
        for (int r = 0; r < session.zipList().rowCount(); ++r)
            names << session.zipList().cell(r, ZipColumn::filename);
        // Sorting makes the comparison independent of where rows land in the list.
        names.sort();
        return names;
    }

    // The caption depends on the journal's last run, so it is recomputed on each call.
    QString undoCaption() const { return command(CommandId::Undo).caption(session); }

    QTemporaryDir m_journalDir;
    QTemporaryDir m_workspace;
    QTemporaryDir m_home;
};

// Undo starts disabled with the caption "Undo" and becomes "Undo <caption>" after the command.
// After Undo the files and rows must be exactly as before, with no warning, and Undo must be
// disabled again.
TEST_P(UndoCommandTest, UndoTakesTheCommandBackByteForByteAndRescansItsRows)
{
    const UndoCase &c = GetParam();
    EXPECT_FALSE(enabled(CommandId::Undo));
    EXPECT_EQ(undoCaption(), QStringLiteral("Undo"));
    const Tree before = tree();
    const QStringList rowsBefore = listedNames();

    // Tests for an empty string by its first character.
    if (*c.selected) {
        select(QString::fromUtf8(c.selected));
        session.scan().showZipFiles();
    } else {
        session.zipList().selectAll();
    }
    if (c.answer)
        c.answer(session, dialogs, prompter);
    ASSERT_TRUE(run(c.id));
    // The command must really change the files; otherwise the equality after Undo would prove
    // nothing.
    ASSERT_NE(tree(), before);
    EXPECT_TRUE(enabled(CommandId::Undo));
    EXPECT_EQ(undoCaption(), QStringLiteral("Undo ") + QString::fromUtf8(c.caption));

    EXPECT_TRUE(run(CommandId::Undo));
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(listedNames(), rowsBefore);
    EXPECT_TRUE(prompter.texts(ScriptedPrompter::Kind::Warning).isEmpty());
    EXPECT_FALSE(enabled(CommandId::Undo));
    EXPECT_EQ(undoCaption(), QStringLiteral("Undo"));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UndoCommandTest,
    ::testing::Values(
        UndoCase{"merge", CommandId::MergeSelected, "Merge Selected", "", {}},
        UndoCase{"moveFilesUp", CommandId::MoveFilesUp, "Move Files Up", "BURIED.ZIP", {}},
        UndoCase{"renameManually", CommandId::RenameManually, "Rename Manually", "FLAT.ZIP",
                 [](CurationSession &, QueuedNames &dialogs, ScriptedPrompter &) {
                     dialogs.names.push_back(QStringLiteral("Renamed.zip"));
                 }},
        UndoCase{"delete", CommandId::DeleteZips, "Delete", "FLAT.ZIP",
                 [](CurationSession &, QueuedNames &, ScriptedPrompter &prompter) { prompter.answerQuestion(true); }},
        UndoCase{"deleteFromZip", CommandId::DeleteFromZip, "Delete from zip", "FLAT.ZIP",
                 [](CurationSession &s, QueuedNames &, ScriptedPrompter &prompter) {
                     // Row 0 is C.EXE, the only entry of the shown FLAT.ZIP.
                     s.fileList().select(0);
                     prompter.answerQuestion(true);
                 }},
        UndoCase{"renameFile", CommandId::RenameZipFile, "Rename File", "FLAT.ZIP",
                 [](CurationSession &s, QueuedNames &dialogs, ScriptedPrompter &) {
                     s.fileList().select(0);
                     dialogs.names.push_back(QStringLiteral("D.EXE"));
                 }},
        UndoCase{"moveHome", CommandId::MoveHome, "Move Home", "BURIED.ZIP",
                 // BURIED.ZIP breaks the naming convention: Move Home asks first.
                 [](CurationSession &, QueuedNames &, ScriptedPrompter &prompter) { prompter.answerQuestion(true); }},
        UndoCase{"extractHere", CommandId::ExtractHere, "Extract here", "FLAT.ZIP",
                 [](CurationSession &s, QueuedNames &, ScriptedPrompter &) { s.fileList().select(0); }}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(UndoCommandTest, MergeThenUndoGivesBackBothSourcesAndRemovesTheMergedZip)
{
    const QByteArray buried = testutil::readFile(path(QStringLiteral("BURIED.ZIP")));
    const QByteArray flat = testutil::readFile(path(QStringLiteral("FLAT.ZIP")));
    session.zipList().selectAll();
    ASSERT_TRUE(run(CommandId::MergeSelected));
    // The merged ZIP's name joins the two source names with "_merged".
    ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("BURIED_FLAT_merged.zip"))));
    EXPECT_EQ(undoCaption(), QStringLiteral("Undo Merge Selected"));

    EXPECT_TRUE(run(CommandId::Undo));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("BURIED_FLAT_merged.zip"))));
    EXPECT_EQ(testutil::readFile(path(QStringLiteral("BURIED.ZIP"))), buried);
    EXPECT_EQ(testutil::readFile(path(QStringLiteral("FLAT.ZIP"))), flat);
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("BURIED.ZIP"), QStringLiteral("FLAT.ZIP")}));
}

// Once the renamed file is rewritten after the run, Undo leaves it in place, does not bring
// FLAT.ZIP back, and names the file in a single warning. Undo still returns true.
TEST_F(UndoCommandTest, UndoLeavesAFileChangedSinceAndSaysSoInOneBox)
{
    select(QStringLiteral("FLAT.ZIP"));
    dialogs.names.push_back(QStringLiteral("Renamed.zip"));
    ASSERT_TRUE(run(CommandId::RenameManually));
    ZipBuilder().add(QStringLiteral("C.EXE"), "changed").write(path(QStringLiteral("Renamed.zip")));

    EXPECT_TRUE(run(CommandId::Undo));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Renamed.zip"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("FLAT.ZIP"))));
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{QStringLiteral("Left alone, changed since the run: ") + path(QStringLiteral("Renamed.zip"))});
}

TEST_F(UndoCommandTest, StartUpPointsTheJournalAtTheUserDataFolderWithTheStoreLimitSetting)
{
    // Without the setting, the journal uses the default folder and a store limit of 2048 MiB,
    // which is 2147483648 bytes.
    session.prepare();
    EXPECT_EQ(session.journal().folder(), RepairJournal::defaultFolder());
    EXPECT_EQ(session.journal().storeLimit(), qint64(2048) * 1024 * 1024);

    // The text "5" is read as MiB: 5 × 1024 × 1024 = 5242880 bytes.
    TempSettings::raw()->setValue(QStringLiteral("undoStoreLimitMiB"), QStringLiteral("5"));
    session.prepare();
    EXPECT_EQ(session.journal().storeLimit(), qint64(5) * 1024 * 1024);
}

TEST_F(UndoCommandTest, ZipUpBatchIsOneRunThatUndoTakesBackWhole)
{
    ZipBuilder()
        .add(QStringLiteral("OTHER/X.EXE"), "x")
        .add(QStringLiteral("OTHER/Y.DAT"), "y")
        .write(path(QStringLiteral("OTHER.ZIP")));
    const Tree before = tree();
    const QString oldCurrent = QDir::currentPath();
    // The "*.zip" pattern is matched in the current directory, so the current directory is
    // switched to the collection folder and restored right after the call, before any assertion
    // can return early.
    QDir::setCurrent(m_dir.path());
    QString console;
    QTextStream out(&console);
    const int status = runZipUpMode(session, QStringLiteral("*.zip"), false, out);
    QDir::setCurrent(oldCurrent);
    // log.txt lies in the collection folder and is not part of the run; left there, tree() would
    // never equal before.
    QFile::remove(path(QStringLiteral("log.txt")));
    ASSERT_EQ(status, 0);
    // OTHER/ is gone: both files now sit at the root.
    ASSERT_EQ(testutil::zipEntryNames(path(QStringLiteral("OTHER.ZIP"))),
              (QStringList{QStringLiteral("X.EXE"), QStringLiteral("Y.DAT")}));

    const std::vector<JournalRunSummary> runs = session.journal().undoableRuns();
    // The whole batch is journalled as a single run captioned "-zipup" with two actions.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().caption, QStringLiteral("-zipup"));
    EXPECT_EQ(runs.front().actions, 2);
    QString undone;
    QTextStream undoOut(&undone);
    // undoLastRun reverses that one run and returns 0, restoring every file the batch touched.
    EXPECT_EQ(undoLastRun(session.journal(), undoOut, prompter), 0);
    EXPECT_EQ(tree(), before);
}

} // namespace
