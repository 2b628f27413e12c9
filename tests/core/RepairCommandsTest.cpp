/*
 * Tests the repair commands through the command fixture against a small collection folder holding
 * GAME.ZIP and OTHER.ZIP. SetUp scans that folder, selects the first ZIP and shows its entries, so
 * each test starts with GAME.ZIP in the file list. The dialogs answer names and timestamps from
 * queues the test fills beforehand, and the scripted prompter answers questions and save choosers.
 * The tests cover when each command is enabled, renaming and touching an entry, an archive that is
 * no longer a ZIP, where an export is written, which ZIP entry commands act on, and dropped files
 * and the junk archive.
 */
#include "archive/ZipEditor.h"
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

// Answers the name and timestamp windows from queues; an empty queue cancels.
class AnsweringDialogs : public QueuedNameDialogs
{
public:
    // Keeps every caption it is shown, even when it cancels; on cancel dosDateTime is left as it
    // was.
    bool askTimestamp(quint32 &dosDateTime, const QString &caption) override
    {
        captions << caption;
        if (times.empty())
            return false;
        dosDateTime = times.front();
        times.pop_front();
        return true;
    }

    std::deque<quint32> times;
    QStringList captions;
};

// The fixture owns an AnsweringDialogs as its dialog host, which the tests reach as dialogs.
class RepairCommands : public CommandFixture<AnsweringDialogs>
{
protected:
    void SetUp() override
    {
        // README.TXT gets an explicit time, and the tests later see it shown as 1995/03/07
        // 14:22:10; SETUP.EXE keeps the builder's default.
        ZipBuilder()
            .add(QStringLiteral("README.TXT"), "read me", 0x1E6772C5u)
            .add(QStringLiteral("SETUP.EXE"), "MZ")
            .write(zip());
        ZipBuilder().add(QStringLiteral("X.DAT"), "x").write(collection(QStringLiteral("OTHER.ZIP")));
        session.settings().workingFolder = m_dir.filePath(QStringLiteral("workspace"));
        // The ZIP folder has to be set before the refresh, which lists it; row 0 is GAME.ZIP and
        // row 1 is OTHER.ZIP.
        session.scan().zipFolder = collection(QString());
        run(CommandId::RefreshZipList);
        session.zipList().select(0);
        // The entry list is filled from the ZIP selected just above, and the entry commands act on
        // this shown ZIP.
        run(CommandId::ShowZipFiles);
    }

    // The ZIP folder sits one level down, so the folder above it is the test's own.
    QString collection(const QString &name) const { return m_dir.filePath(QStringLiteral("collection/")) + name; }
    QString zip() const { return collection(QStringLiteral("GAME.ZIP")); }
    // Columns 1 and 2 hold an entry's name and extension, so "README" and "TXT" match
    // "README.TXT". Every matching row is selected, and none is selected if no row matches.
    void selectFile(const QString &name)
    {
        for (int r = 0; r < session.fileList().rowCount(); ++r)
            if (session.fileList().cell(r, 1) + u'.' + session.fileList().cell(r, 2) == name)
                session.fileList().select(r);
    }
};

// Each case changes the session from SetUp's state and then checks only whether its command is
// enabled.
class RepairCommandRules : public RepairCommands, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(RepairCommandRules, FollowTheState)
{
    GetParam().arrange(session);
    EXPECT_EQ(enabled(GetParam().id), GetParam().enabled);
}

const auto aFile = [](CurationSession &s) { s.fileList().select(0); };

// Fixing needs a selected ZIP plus games in the catalogue or auto-add. Touch needs a shown ZIP,
// not a selected one. Dropping needs exactly one selected ZIP.
INSTANTIATE_TEST_SUITE_P(
    Commands, RepairCommandRules,
    ::testing::Values(RuleCase{"fixNeedsGamesOrAutoAdd", [](CurationSession &) {}, CommandId::FixZipfile, false},
                      RuleCase{"fixWithGames",
                               [](CurationSession &s) { s.catalogue().addGame(QStringLiteral("G.zip"), {}, 0); },
                               CommandId::FixZipfile, true},
                      RuleCase{"fixWithAutoAdd", [](CurationSession &s) { s.scan().autoAddUnknown = true; },
                               CommandId::FixZipfile, true},
                      RuleCase{"fixNeedsAZip",
                               [](CurationSession &s) {
                                   s.scan().autoAddUnknown = true;
                                   s.zipList().deselectAll();
                               },
                               CommandId::FixZipfile, false},
                      RuleCase{"deleteNeedsAFile", [](CurationSession &) {}, CommandId::DeleteFromZip, false},
                      RuleCase{"deleteWithAFile", aFile, CommandId::DeleteFromZip, true},
                      RuleCase{"renameNotInTheDatView",
                               [](CurationSession &s) {
                                   s.fileList().select(0);
                                   s.setDatView(true);
                               },
                               CommandId::RenameZipFile, false},
                      RuleCase{"touchOnTheShownZipWhateverIsSelected",
                               [](CurationSession &s) {
                                   s.fileList().select(0);
                                   s.zipList().deselectAll();
                               },
                               CommandId::TouchFiles, true},
                      RuleCase{"touchNeedsAZipShown",
                               [](CurationSession &s) {
                                   // Clearing the list leaves no ZIP shown, and the empty row
                                   // gives a selected file without one.
                                   s.scan().clearFileList();
                                   s.fileList().appendRow({});
                                   s.fileList().select(0);
                               },
                               CommandId::TouchFiles, false},
                      RuleCase{"exportAlways", [](CurationSession &) {}, CommandId::ExportColourListingToFile, true},
                      RuleCase{"dropIntoOneZip", [](CurationSession &) {}, CommandId::AddDroppedFiles, true},
                      RuleCase{"dropNotIntoTwo", [](CurationSession &s) { s.zipList().selectAll(); },
                               CommandId::AddDroppedFiles, false},
                      RuleCase{"unzipNeedsAZip", [](CurationSession &s) { s.zipList().deselectAll(); },
                               CommandId::UnzipToDosBox, false}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(RepairCommands, RenameAndTouchAskThroughTheDialogs)
{
    selectFile(QStringLiteral("README.TXT"));
    dialogs.names.push_back(QStringLiteral("INFO.TXT"));
    EXPECT_TRUE(run(CommandId::RenameZipFile));
    // The dialog is offered the entry's current name, and the renamed entry keeps its place before
    // SETUP.EXE.
    EXPECT_EQ(dialogs.offered, QStringList{QStringLiteral("README.TXT")});
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("INFO.TXT"), QStringLiteral("SETUP.EXE")}));

    selectFile(QStringLiteral("INFO.TXT"));
    dialogs.times.push_back(0x1C210000u);
    EXPECT_TRUE(run(CommandId::TouchFiles));
    // The caption is the entry name, two spaces and the date the entry has before the touch.
    EXPECT_EQ(dialogs.captions, QStringList{QStringLiteral("INFO.TXT  1995/03/07 14:22:10")});
    ZipEditor editor;
    editor.openForUpdate(zip());
    // INFO.TXT is entry 0, so the archive reopened from disk shows the time the dialog returned.
    EXPECT_EQ(editor.entryInfo(0).dosDateTime(), 0x1C210000u);
}

TEST_F(RepairCommands, AnArchiveErrorEndsTheCommandWithItsMessage)
{
    selectFile(QStringLiteral("SETUP.EXE"));
    testutil::writeFile(zip(), "no longer a zip");
    // The yes answers the delete confirmation, so the failure comes from opening the archive.
    prompter.answerQuestion(true);
    EXPECT_FALSE(run(CommandId::DeleteFromZip));
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{zip() + QStringLiteral(" is not a ZIP file or is damaged")});
    // The failed command leaves the damaged file's bytes as they were.
    EXPECT_EQ(testutil::readFile(zip()), QByteArray("no longer a zip"));
}

TEST_F(RepairCommands, ExportToFileGoesBesideTheCollectionNotIntoTheWorkspace)
{
    const QString written = m_dir.filePath(QStringLiteral("ziplist.txt"));
    // Where a save dialog, when there is one, is answered.
    prompter.answerChooser(written);
    EXPECT_TRUE(run(CommandId::ExportListingToFile));
    // The listing starts with the ZIP's name, then each entry with its size (7 for "read me") and
    // its date, with CRLF line ends.
    EXPECT_TRUE(testutil::readFile(written).startsWith("GAME.ZIP\r\nREADME.TXT 7 1995/03/07 14:22:10 "));
    EXPECT_TRUE(prompter.texts(Kind::Information).join(QString()).contains(written));
    // The workspace is SetUp's working folder, and nothing goes into it.
    EXPECT_FALSE(QFileInfo::exists(QDir(session.workingFolder()).filePath(QStringLiteral("ziplist.txt"))));
}

TEST_F(RepairCommands, EntryCommandsActOnTheShownZipAfterAnotherIsSelected)
{
    session.zipList().deselectAll();
    session.zipList().select(1); // OTHER.ZIP, not shown
    const QByteArray other = testutil::readFile(collection(QStringLiteral("OTHER.ZIP")));
    selectFile(QStringLiteral("SETUP.EXE"));
    prompter.answerQuestion(true);
    // OTHER.ZIP is selected, but the deletion goes to GAME.ZIP, the ZIP whose entries are shown.
    EXPECT_TRUE(triggerCommand(CommandId::DeleteFromZip, context));
    EXPECT_EQ(testutil::zipEntryNames(zip()), QStringList{QStringLiteral("README.TXT")});
    EXPECT_EQ(testutil::readFile(collection(QStringLiteral("OTHER.ZIP"))), other);
    // The list shows GAME.ZIP again, not the selected ZIP.
    EXPECT_EQ(session.scan().shownZip(), QStringLiteral("GAME.ZIP"));
    // The list is rebuilt from GAME.ZIP, which now holds only README.TXT.
    EXPECT_EQ(session.fileList().rowCount(), 1);
}

TEST_F(RepairCommands, DroppedFilesAndTheJunkArchiveComeFromTheSession)
{
    testutil::writeFile(m_dir.filePath(QStringLiteral("drop/NEW.TXT")), "new");
    session.setDroppedFiles({m_dir.filePath(QStringLiteral("drop/NEW.TXT"))});
    EXPECT_TRUE(run(CommandId::AddDroppedFiles));
    // Adding the dropped files uses up the session's list of them.
    EXPECT_TRUE(session.droppedFiles().isEmpty());
    EXPECT_EQ(testutil::zipEntryNames(zip()).last(), QStringLiteral("NEW.TXT"));

    // Without a junk archive (batch modes) "Add to spam" does nothing.
    selectFile(QStringLiteral("NEW.TXT"));
    // The command still reports success when no junk archive is set, and no file is written beside
    // the collection.
    EXPECT_TRUE(run(CommandId::AddToJunkArchive));
    EXPECT_FALSE(QFileInfo::exists(collection(QStringLiteral("NEW.TXT"))));
    session.setJunkArchivePath(m_dir.filePath(QStringLiteral("junk/Junk Files.rar")));
    EXPECT_TRUE(run(CommandId::AddToJunkArchive));
    // Once a junk archive path is set, the selected entry ends up in that archive.
    EXPECT_EQ(testutil::zipEntryNames(session.junkArchivePath()), QStringList{QStringLiteral("NEW.TXT")});
}

} // namespace
