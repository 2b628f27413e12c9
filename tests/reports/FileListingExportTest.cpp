/*
 * Builds a small file list and checks how fileListingText turns it into CRLF lines, plain or with
 * forum colour tags, headed by the archive name. It also checks where exportFileListing sends that
 * text. The clipboard target goes to the prompter's clipboard. The file target asks through the
 * save dialog and writes the chosen file. SaveDialogPrompter sits between the export and the
 * scripted answers, so the folder offered to the dialog can be checked.
 */
#include "reports/FileListingExport.h"
#include "audit/AuditTypes.h"
#include "base/ListTable.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPrompter::Kind;

// The rows as the file list shows them: the folder warning row, a perfect
// file, a CRC-only match (no tag), a file without a type and a missing one.
void fill(ListTable &files)
{
    // The first cell is what the coloured form reads. The remaining cells appear in the listing,
    // in order, as name.type size date CRC.
    files.appendRow({QStringLiteral("0x042691"), QStringLiteral("Warning, all files inside folder"),
                     QStringLiteral("GAME\\"), QString(), QString(), QString()});
    files.appendRow({QStringLiteral("0x009900"), QStringLiteral("README"), QStringLiteral("TXT"),
                     QStringLiteral("1234"), QStringLiteral("1996/05/01 12:00:00"), QStringLiteral("0a1b2c3d")});
    files.appendRow({QStringLiteral("0x0040c0"), QStringLiteral("SETUP"), QStringLiteral("EXE"), QStringLiteral("9"),
                     QStringLiteral("1996/05/01 12:00:00"), QStringLiteral("00000001")});
    files.appendRow({QStringLiteral("0x0000ff"), QStringLiteral("MAKEFILE"), QString(), QStringLiteral("5"),
                     QStringLiteral("1980/01/01 00:00:00"), QStringLiteral("ffffffff")});
}

TEST(FileListingExport, PlainLinesEndInABlankAndCrLf)
{
    ListTable files(fileListHeading());
    fill(files);
    // Each row prints as the name, a dot and the type, then size, date and CRC. Each of those last
    // four fields is followed by one blank even when empty, so the folder row's empty cells leave
    // four blanks. An empty type still keeps its dot.
    EXPECT_TRUE(testutil::sameBytes("GAME.ZIP\r\n"
                                    "Warning, all files inside folder.GAME\\    \r\n"
                                    "README.TXT 1234 1996/05/01 12:00:00 0a1b2c3d \r\n"
                                    "SETUP.EXE 9 1996/05/01 12:00:00 00000001 \r\n"
                                    "MAKEFILE. 5 1980/01/01 00:00:00 ffffffff \r\n",
                                    fileListingText(files, QStringLiteral("GAME.ZIP"), ListingColours::None).toUtf8()));
}

TEST(FileListingExport, ColouredLinesOpenWithTheirTagAndAllClose)
{
    ListTable files(fileListHeading());
    fill(files);
    // Only the 0x009900 row opens with green and the 0x0000ff row with red, and the other two open
    // with no tag. Every row, tagged or not, still ends with [/color].
    EXPECT_TRUE(
        testutil::sameBytes("GAME.ZIP\r\n"
                            "Warning, all files inside folder.GAME\\    [/color]\r\n"
                            "[color=green]README.TXT 1234 1996/05/01 12:00:00 0a1b2c3d [/color]\r\n"
                            "SETUP.EXE 9 1996/05/01 12:00:00 00000001 [/color]\r\n"
                            "[color=red]MAKEFILE. 5 1980/01/01 00:00:00 ffffffff [/color]\r\n",
                            fileListingText(files, QStringLiteral("GAME.ZIP"), ListingColours::ForumTags).toUtf8()));
}

TEST(FileListingExport, StopsAtTheFirstRowWithoutAName)
{
    ListTable files(fileListHeading());
    EXPECT_EQ(fileListingText(files, QStringLiteral("EMPTY.ZIP"), ListingColours::None),
              QStringLiteral("EMPTY.ZIP\r\n"));
    fill(files);
    // Emptying the name in row 1 drops rows 2 and 3 as well. That leaves the archive line and the
    // folder row, so there are two line feeds.
    files.setCell(1, FileColumn::name, QString());
    EXPECT_EQ(fileListingText(files, QStringLiteral("G.ZIP"), ListingColours::None).count(u'\n'), 2);
}

// Records where the save dialog starts, and answers from the script.
class SaveDialogPrompter : public ScriptedPrompter
{
public:
    QString chooseSaveFile(const QString &title, const QString &startPath, const QString &filter) override
    {
        // The start path is recorded before forwarding, so it is kept even when the scripted
        // answer cancels.
        startPaths << startPath;
        return ScriptedPrompter::chooseSaveFile(title, startPath, filter);
    }
    QStringList startPaths;
};

TEST(FileListingExport, TheClipboardGetsTheEightBitFormAndTheFileUtf8)
{
    ListTable files(fileListHeading());
    files.appendRow({QStringLiteral("0x009900"), QStringLiteral("ÜBER"), QStringLiteral("漢"), QStringLiteral("1"),
                     QStringLiteral("d"), QStringLiteral("c")});
    SaveDialogPrompter prompter;
    QTemporaryDir folder;
    exportFileListing(files, QStringLiteral("G.ZIP"), ListingColours::None, ListingTarget::Clipboard, folder.path(),
                      prompter);
    // The clipboard form keeps Ü but turns the CJK character, which the eight-bit form cannot
    // hold, into a question mark.
    EXPECT_EQ(prompter.clipboard, QStringLiteral("G.ZIP\r\nÜBER.? 1 d c \r\n"));

    const QString chosen = folder.filePath(QStringLiteral("posted.txt"));
    prompter.answerChooser(chosen);
    exportFileListing(files, QStringLiteral("G.ZIP"), ListingColours::None, ListingTarget::File, folder.path(),
                      prompter);
    // The file written from the same rows holds the UTF-8 bytes of both characters.
    EXPECT_EQ(testutil::readFile(chosen), QStringLiteral("G.ZIP\r\nÜBER.漢 1 d c \r\n").toUtf8());
    // A single information message shows that only the file export reported success, and the
    // clipboard export above reported nothing.
    EXPECT_EQ(prompter.texts(Kind::Information), QStringList{QStringLiteral("File listing exported to ") + chosen});
}

// The workspace is emptied at the next start: the user says where the listing
// goes, starting from ziplist.txt in the folder given, and Cancel writes nothing.
TEST(FileListingExport, ToFileAsksWhereAndCancelWritesNothing)
{
    ListTable files(fileListHeading());
    fill(files);
    SaveDialogPrompter prompter;
    QTemporaryDir folder;
    const QString offered = folder.filePath(QStringLiteral("ziplist.txt"));
    // An empty chooser answer is how the script cancels the save dialog.
    prompter.answerChooser(QString());
    exportFileListing(files, QStringLiteral("G.ZIP"), ListingColours::ForumTags, ListingTarget::File, folder.path(),
                      prompter);
    // The dialog starts at ziplist.txt inside the folder passed in. The save dialog is the only
    // message, and no file appears.
    EXPECT_EQ(prompter.startPaths, QStringList{offered});
    EXPECT_EQ(prompter.texts(Kind::SaveFile).size(), 1);
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // An existing file (the dialog asked before offering it) is replaced whole.
    testutil::writeFile(offered, "an older listing that was longer than the new one");
    prompter.answerChooser(offered);
    exportFileListing(files, QStringLiteral("G.ZIP"), ListingColours::ForumTags, ListingTarget::File, folder.path(),
                      prompter);
    // Reading back exactly the new text shows that the longer old content left no tail behind.
    EXPECT_EQ(testutil::readFile(offered),
              fileListingText(files, QStringLiteral("G.ZIP"), ListingColours::ForumTags).toUtf8());
    EXPECT_EQ(prompter.texts(Kind::Information), QStringList{QStringLiteral("File listing exported to ") + offered});
    // Only ziplist.txt remains, so the write leaves no other file in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("ziplist.txt")});
}

TEST(FileListingExport, AFailedWriteNamesTheFileAndTheReason)
{
    ListTable files(fileListHeading());
    fill(files);
    SaveDialogPrompter prompter;
    QTemporaryDir folder;
    // The folder gone does not exist, so the chosen file cannot be opened for writing.
    const QString unwritable = folder.filePath(QStringLiteral("gone/ziplist.txt"));
    prompter.answerChooser(unwritable);
    exportFileListing(files, QStringLiteral("G.ZIP"), ListingColours::None, ListingTarget::File, folder.path(),
                      prompter);
    ASSERT_EQ(prompter.texts(Kind::Warning).size(), 1);
    const QString warning = prompter.texts(Kind::Warning).front();
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Cannot write ") + unwritable + QStringLiteral(": ")))
        << warning.toStdString();
    // The warning is longer than its fixed opening, so some reason follows the colon. No success
    // message is given.
    EXPECT_GT(warning.size(), (QStringLiteral("Cannot write ") + unwritable + QStringLiteral(": ")).size());
    EXPECT_TRUE(prompter.texts(Kind::Information).isEmpty());
}

} // namespace
