#include "repair/EntryCommands.h"
#include "archive/FileDosTime.h"
#include "archive/ZipEditor.h"
#include "audit/AuditFixture.h"
#include "base/OperationError.h"
#include "common/ZipChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPrompter::Kind;

constexpr quint32 k1995 = 0x1E6772C5u; // 1995-03-07 14:22:10

// GAME.ZIP (shown in the file list) and OTHER.ZIP in the ZIP folder.
class EntryCommandsTest : public ::testing::Test, protected AuditFixture
{
protected:
    void SetUp() override
    {
        writeZip(QStringLiteral("GAME.ZIP"), {{QStringLiteral("README.TXT"), content(1), k1995},
                                              {QStringLiteral("DOC\\B.TXT"), content(2)},
                                              {QStringLiteral("SETUP.EXE"), content(3)}});
        writeZip(QStringLiteral("OTHER.ZIP"), {{QStringLiteral("X.DAT"), content(4)}});
        scan.listZips();
        showRow(0);
    }

    QString zip(const QString &name = QStringLiteral("GAME.ZIP")) const { return folder() + u'/' + name; }
    // Selects the file rows of these entries, and only them.
    void selectFiles(const QStringList &names)
    {
        fileList.deselectAll();
        for (int r = 0; r < fileList.rowCount(); ++r)
            if (names.contains(EntryCommands::entryNameOfRow(fileList, r)))
                fileList.select(r);
    }
    int rowOf(const QString &name) const
    {
        for (int r = 0; r < fileList.rowCount(); ++r)
            if (EntryCommands::entryNameOfRow(fileList, r) == name)
                return r;
        return -1;
    }

    EntryCommands commands{scan, zipList, fileList, catalogue, prompter, false};
};

TEST_F(EntryCommandsTest, DeleteAsksOnceAndDeletesEverySelectedFile)
{
    selectFiles({QStringLiteral("README.TXT"), QStringLiteral("SETUP.EXE")});
    prompter.answerQuestion(false);
    commands.deleteFromZip();
    EXPECT_EQ(testutil::zipEntryNames(zip()).size(), 3);

    prompter.answerQuestion(true);
    commands.deleteFromZip();
    EXPECT_EQ(prompter.texts(Kind::Question), QStringList(2, QStringLiteral("Delete 2 file(s)?")));
    EXPECT_EQ(testutil::zipEntryNames(zip()), QStringList{QStringLiteral("DOC\\B.TXT")});
    // Shown again: what is left sits in one folder now.
    EXPECT_EQ(fileList.cell(0, FileColumn::name), QStringLiteral("Warning, all files inside folder"));
    EXPECT_GE(rowOf(QStringLiteral("B.TXT")), 0);
}

TEST_F(EntryCommandsTest, DeleteStopsAtTheFirstNameTheZipLacksAndKeepsWhatItDeleted)
{
    fileList.selectAll();
    fileList.setCell(rowOf(QStringLiteral("README.TXT")), FileColumn::name, QStringLiteral("GHOST"));
    prompter.answerQuestion(true);
    commands.deleteFromZip();
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{QStringLiteral("Error modifying zip file")});
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("README.TXT"), QStringLiteral("SETUP.EXE")}));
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

    // A name the ZIP does not hold: the editor's message, then the command's.
    fileList.setCell(rowOf(QStringLiteral("SETUP.EXE")), FileColumn::name, QStringLiteral("GHOST"));
    selectFiles({QStringLiteral("GHOST.EXE")});
    commands.renameZipFile([](QString &name) {
        name = QStringLiteral("NEW.EXE");
        return true;
    });
    EXPECT_EQ(prompter.texts(Kind::Warning),
              (QStringList{QStringLiteral("Unable to locate target filename\r\nGAME\\GHOST.EXE"),
                           QStringLiteral("Something bad happened\r\n")}));
}

TEST_F(EntryCommandsTest, TouchShowsEachFilesTimeAndStoresWhatIsEntered)
{
    selectFiles({QStringLiteral("README.TXT"), QStringLiteral("SETUP.EXE")});
    QStringList captions;
    commands.touchFiles([&](quint32 &when, const QString &caption) {
        captions << caption;
        if (caption.startsWith(QStringLiteral("SETUP")))
            return false; // Cancel passes the row over
        when = 0x1C210000u;
        return true;
    });
    EXPECT_EQ(captions, (QStringList{QStringLiteral("README.TXT  1995/03/07 14:22:10"),
                                     QStringLiteral("SETUP.EXE  2000/01/01 12:00:00")}));
    ZipEditor editor;
    editor.openForUpdate(zip());
    EXPECT_EQ(editor.entryInfo(*editor.findEntry(QStringLiteral("README.TXT"))).dosDateTime(), 0x1C210000u);
    EXPECT_EQ(editor.entryInfo(*editor.findEntry(QStringLiteral("SETUP.EXE"))).dosDateTime(), 0x28216000u);
}

TEST_F(EntryCommandsTest, ExtractHereReplacesAFileInTheZipFolderButNotAReadOnlyOne)
{
    testutil::writeFile(zip(QStringLiteral("README.TXT")), "older");
    selectFiles({QStringLiteral("README.TXT"), QStringLiteral("DOC\\B.TXT")});
    const auto extracted = commands.extractHere();
    EXPECT_EQ(extracted.size(), 2u);
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("README.TXT"))), content(1));
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("DOC/B.TXT"))), content(2));

    ASSERT_TRUE(QFile::setPermissions(zip(QStringLiteral("README.TXT")), QFileDevice::ReadOwner));
    EXPECT_THROW(commands.extractHere(), OperationError);
}

TEST_F(EntryCommandsTest, ExtractToZipStoresTheFilesAtTheRootOfTheNamedZip)
{
    zipList.setCell(0, ZipColumn::newFilename, QStringLiteral("Game (1990)(Maker).zip"));
    selectFiles({QStringLiteral("DOC\\B.TXT")});
    QString offered;
    commands.extractToZip([&](QString &name) {
        offered = name;
        name = QStringLiteral("NEW.ZIP");
        return true;
    });
    EXPECT_EQ(offered, QStringLiteral("Game (1990)(Maker).zip"));
    EXPECT_EQ(testutil::zipEntryNames(zip(QStringLiteral("NEW.ZIP"))), QStringList{QStringLiteral("B.TXT")});
    EXPECT_TRUE(testutil::unzipAccepts(zip(QStringLiteral("NEW.ZIP"))));
    EXPECT_EQ(testutil::zipEntryNames(zip()).size(), 3); // copied, not moved
    EXPECT_FALSE(QFileInfo::exists(zip(QStringLiteral("DOC/B.TXT"))));
    EXPECT_TRUE(QFileInfo(zip(QStringLiteral("DOC"))).isDir()); // folders made by the extraction stay
    ASSERT_EQ(zipList.rowCount(), 3);
    EXPECT_EQ(zipList.rowCells(2), (QStringList{QStringLiteral("0x000000"), QStringLiteral("NEW.ZIP"), QString(),
                                                QString(), QString(), QString(), QString()}));
    EXPECT_EQ(prompter.progressLog.first(), QStringLiteral("open|Unzipping file...|"));

    // Without a game name the ZIP's own name is offered; a name it holds is refused.
    zipList.setCell(0, ZipColumn::newFilename, noGoodMatchesText());
    selectFiles({QStringLiteral("DOC\\B.TXT")});
    commands.extractToZip([&](QString &name) {
        offered = name;
        name = QStringLiteral("NEW.ZIP");
        return true;
    });
    EXPECT_EQ(offered, QStringLiteral("GAME.ZIP"));
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{QStringLiteral("This file already exists in the zip!\r\n")
                                                         + zip(QStringLiteral("DOC/B.TXT"))});
    EXPECT_EQ(zipList.rowCount(), 3);
    EXPECT_FALSE(QFileInfo::exists(zip(QStringLiteral("DOC/B.TXT"))));
}

TEST_F(EntryCommandsTest, AddToSpamCollectsTheFileAndSaysHowManyZipsShareIt)
{
    addGame(QStringLiteral("A.zip"), {{QStringLiteral("INTRO.TXT"), content(1)}});
    addGame(QStringLiteral("B.zip"), {{QStringLiteral("LOADER.TXT"), content(1)}});
    showRow(0);
    selectFiles({QStringLiteral("README.TXT")});
    const QByteArray before = testutil::readFile(zip());
    const QString junk = folder() + QStringLiteral("/data/Junk Files [DELETE DELETE].rar");
    commands.addToJunkArchive(junk);
    EXPECT_EQ(testutil::zipEntryNames(junk), QStringList{QStringLiteral("README.TXT")});
    EXPECT_FALSE(QFileInfo::exists(zip(QStringLiteral("README.TXT"))));
    EXPECT_EQ(testutil::readFile(zip()), before);
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{QStringLiteral("This spammy file exists in 1 zips.  Delete 'em too?")});
}

TEST_F(EntryCommandsTest, DroppedFilesGoIntoTheOneSelectedZip)
{
    testutil::writeFile(folder() + QStringLiteral("/drop/NEW.TXT"), "dropped");
    testutil::writeFile(folder() + QStringLiteral("/drop/readme.txt"), "same name");
    const QStringList drop = {folder() + QStringLiteral("/drop/NEW.TXT"), folder() + QStringLiteral("/drop")};
    zipList.selectAll();
    commands.addDroppedFiles(drop);
    EXPECT_EQ(testutil::zipEntryNames(zip()).size(), 3);

    showRow(0);
    commands.addDroppedFiles(drop);
    commands.addDroppedFiles({folder() + QStringLiteral("/drop/readme.txt")});
    EXPECT_EQ(testutil::zipEntryNames(zip()).last(), QStringLiteral("NEW.TXT"));
    EXPECT_EQ(testutil::zipEntryNames(zip()).size(), 4);
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{QStringLiteral("This file already exists in the zip!\r\n")
                                                         + folder() + QStringLiteral("/drop/readme.txt")});
    EXPECT_GE(rowOf(QStringLiteral("NEW.TXT")), 0);
}

TEST_F(EntryCommandsTest, UnzipToDosBoxUnpacksEveryEntryWithItsTime)
{
    const QString dosbox = folder() + QStringLiteral("/dosbox");
    commands.unzipToDosBox(QString());
    EXPECT_FALSE(QFileInfo::exists(dosbox));
    commands.unzipToDosBox(dosbox);
    EXPECT_EQ(testutil::readFile(dosbox + QStringLiteral("/DOC/B.TXT")), content(2));
    EXPECT_EQ(GetFileDosTime(dosbox + QStringLiteral("/README.TXT")), k1995);
}

} // namespace
