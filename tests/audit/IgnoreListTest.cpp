/*
 * Tests IgnoreList on its own: how it parses the ignore file's text, how it matches a base name,
 * extension, CRC and size, and how it rebuilds and writes the file. Most tests parse text directly
 * through loadFromText. Others go through a real file in a temporary folder with loadIgnoreList,
 * rebuildIgnoreText and writeIgnoreFile, called in that order. A ScriptedPrompter collects the
 * warnings so tests can compare their exact text. Failure cases cover a missing folder, a full
 * disk through a fault scope, a row that matches every file and the 400-row limit.
 */
#include "audit/IgnoreList.h"
#include "common/FileFaults.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Parses text straight into a list without touching the disk; warnings go to the caller's
// prompter.
IgnoreList listFrom(const char *text, ScriptedPrompter &prompter)
{
    IgnoreList list;
    list.loadFromText(QString::fromUtf8(text), prompter);
    return list;
}

// One row of the isIgnored table; label becomes the test name, so it must be unique and usable as
// an identifier.
struct IgnoreCase
{
    const char *label;
    const char *base;
    const char *ext;
    quint32 crc;
    quint32 size;
    bool ignored;
};

class IgnoreTest : public ::testing::TestWithParam<IgnoreCase>
{
};

TEST_P(IgnoreTest, AnswersAsTheRowsSay)
{
    ScriptedPrompter prompter;
    // Each row tests one kind of pattern: a full name, any name with one extension, an extension
    // pinned to one CRC, one base name with any extension, and a name with an empty extension.
    // min_filesize is 100.
    const IgnoreList list = listFrom("; comment\r\n"
                                     "min_filesize = 100\r\n"
                                     "readme,txt,*\r\n"
                                     "*,nfo,*\r\n"
                                     "*,diz,1a2b3c4d\r\n"
                                     "file_id,*,*\r\n"
                                     "noext,,*\r\n",
                                     prompter);
    const IgnoreCase &c = GetParam();
    EXPECT_EQ(list.isIgnored(QString::fromUtf8(c.base), QString::fromUtf8(c.ext), c.crc, c.size), c.ignored);
}

// GAME.EXE matches no row, so the last three cases are decided by size alone: 99 and 0 are below
// 100 and ignored, while exactly 100 is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, IgnoreTest,
    ::testing::Values(IgnoreCase{"name_any_crc_any_case", "README", "TXT", 0x1234, 500, true},
                      IgnoreCase{"name_in_a_folder_is_not_the_root_name", "DOCS\\README", "TXT", 0x1234, 500, false},
                      IgnoreCase{"every_nfo", "GROUP", "NFO", 7, 500, true},
                      IgnoreCase{"extension_pinned_to_crc", "X", "DIZ", 0x1a2b3c4d, 500, true},
                      IgnoreCase{"extension_with_other_crc", "X", "DIZ", 0x1a2b3c4e, 500, false},
                      IgnoreCase{"base_name_any_extension", "FILE_ID", "DIZ", 9, 500, true},
                      IgnoreCase{"base_name_other_extension", "file_id", "txt", 9, 500, true},
                      IgnoreCase{"name_without_extension", "NOEXT", "", 9, 500, true},
                      IgnoreCase{"below_min_size", "GAME", "EXE", 1, 99, true},
                      IgnoreCase{"at_min_size", "GAME", "EXE", 1, 100, false},
                      IgnoreCase{"empty_file", "GAME", "EXE", 1, 0, true}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(IgnoreList, DisabledListIgnoresNothing)
{
    ScriptedPrompter prompter;
    IgnoreList list = listFrom("min_filesize = 100\n*,nfo,*\n", prompter);
    // With the switch off, even a size of 1, which is below the minimum of 100, is not ignored.
    list.ignoreEnabled = false;
    EXPECT_FALSE(list.isIgnored(QStringLiteral("A"), QStringLiteral("NFO"), 1, 1));
    list.ignoreEnabled = true;
    // Size 1000 clears the minimum, so the match comes from the *,nfo,* row.
    EXPECT_TRUE(list.isIgnored(QStringLiteral("A"), QStringLiteral("NFO"), 1, 1000));
}

TEST(IgnoreList, LineSplittingRules)
{
    ScriptedPrompter prompter;
    // LF CR, lone CR and lone LF all end lines; blanks and tabs are trimmed.
    const IgnoreList list = listFrom("min_filesize = -1\n\r  setup,,*\t\rjustcrc\n a , ,, b ,, 0xff \n", prompter);
    ASSERT_EQ(list.ignoreRows().size(), 3u);
    EXPECT_EQ(list.ignoreRows()[0].fileName, QStringLiteral("setup"));
    EXPECT_EQ(list.ignoreRows()[0].extension, QString());
    EXPECT_EQ(list.ignoreRows()[0].crcText, QStringLiteral("*"));
    EXPECT_EQ(list.ignoreRows()[1].fileName, QString());
    EXPECT_EQ(list.ignoreRows()[1].crcText, QStringLiteral("justcrc"));
    EXPECT_EQ(list.ignoreRows()[2].fileName, QStringLiteral("a"));
    EXPECT_EQ(list.ignoreRows()[2].extension, QString());
    EXPECT_EQ(list.ignoreRows()[2].crcText, QStringLiteral("b ,, 0xff"));
    EXPECT_EQ(list.minFileSize, -1);
    // setup,,* is a full name "setup." with any CRC.
    EXPECT_TRUE(list.isIgnored(QStringLiteral("SETUP"), QString(), 5, 5));
}

TEST(IgnoreList, StarDotStarIsRefusedButKept)
{
    ScriptedPrompter prompter;
    const IgnoreList list = listFrom("min_filesize = -1\r\n*,*,*\r\n", prompter);
    // A *,*,* row warns once, using the fixed dangerous-entry text.
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning), QStringList{IgnoreList::kDangerousEntry});
    EXPECT_EQ(list.ignoreRows().size(), 1u);
    // The row is kept in the list but never matches anything, so it does not hide every file.
    EXPECT_FALSE(list.isIgnored(QStringLiteral("A"), QStringLiteral("B"), 1, 1));
}

TEST(IgnoreList, MinFileSizeWithoutNumberKeepsTheValue)
{
    ScriptedPrompter prompter;
    IgnoreList list;
    list.minFileSize = 42;
    // Text that is not a number after min_filesize leaves the earlier value of 42 unchanged.
    list.loadFromText(QStringLiteral("min_filesize = abc\r\n"), prompter);
    EXPECT_EQ(list.minFileSize, 42);
}

TEST(IgnoreList, RebuildKeepsTheHeaderAndReplacesTheRest)
{
    ScriptedPrompter prompter;
    // The rebuild keeps every line up to and including min_filesize. Comments after that line are
    // lost, while the rows are written back.
    IgnoreList list = listFrom("; header\nmin_filesize = 10\n; dropped comment\nreadme,txt,*\n", prompter);
    list.addIgnoreRow(QStringLiteral("x"), QStringLiteral("diz"), QStringLiteral("0000abcd"), prompter);
    // A return of 0 means the text was rebuilt. A list that never read a file has no header and
    // returns -1.
    ASSERT_EQ(list.rebuildIgnoreText(), 0);
    EXPECT_EQ(list.ignoreFileText,
              QStringLiteral("; header\r\nmin_filesize = 10\r\nreadme,txt,*\r\nx,diz,0000abcd\r\n"));

    IgnoreList empty;
    EXPECT_EQ(empty.rebuildIgnoreText(), -1);
}

TEST(IgnoreList, FileRoundTripInTheEightBitCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/TLignore.ini");
    // The file holds one byte above 0x7F in its name field, written as a raw 8-bit byte, not as
    // UTF-8.
    testutil::writeFile(path, QByteArray("min_filesize = 0\r\ncaf\xe9,txt,*\r\n"));
    ScriptedPrompter prompter;
    IgnoreList list(path);
    ASSERT_TRUE(list.loadIgnoreList(prompter));
    // The byte is read through the 8-bit code page and matches the upper-case name, so matching
    // ignores case beyond ASCII too.
    EXPECT_TRUE(list.isIgnored(QStringLiteral("CAFÉ"), QStringLiteral("TXT"), 0, 1));
    ASSERT_EQ(list.rebuildIgnoreText(), 0);
    ASSERT_TRUE(list.writeIgnoreFile(prompter));
    // The write encodes back to the same single byte, so the file is unchanged.
    EXPECT_EQ(testutil::readFile(path), QByteArray("min_filesize = 0\r\ncaf\xe9,txt,*\r\n"));
}

// The warning spells the file TLIgnore.ini; a file made after it is found,
// read and written back in place rather than beside it.
TEST(IgnoreList, FileSpelledAsTheMessageSaysIsFoundAndRewrittenInPlace)
{
    for (const QString &spelling : {QStringLiteral("TLIgnore.ini"), QStringLiteral("tlignore.INI")}) {
        SCOPED_TRACE(spelling.toStdString());
        QTemporaryDir dir;
        testutil::writeFile(dir.filePath(spelling), QByteArray("min_filesize = 7\r\nbbs,ad,*\r\n"));
        ScriptedPrompter prompter;
        IgnoreList list(dir.filePath(QStringLiteral("TLignore.ini")));
        ASSERT_TRUE(list.loadIgnoreList(prompter));
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_EQ(list.minFileSize, 7);
        EXPECT_TRUE(list.isIgnored(QStringLiteral("BBS"), QStringLiteral("AD"), 1, 100));
        // path() now reports the spelling that was found, not the one the list was built with.
        EXPECT_EQ(list.path(), dir.filePath(spelling));
        list.addIgnoreRow(QStringLiteral("advert"), QStringLiteral("txt"), QStringLiteral("*"), prompter);
        ASSERT_EQ(list.rebuildIgnoreText(), 0);
        ASSERT_TRUE(list.writeIgnoreFile(prompter));
        // After the write the folder holds only the original file under its own spelling, with no
        // second copy beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{spelling});
        EXPECT_EQ(testutil::readFile(dir.filePath(spelling)),
                  QByteArray("min_filesize = 7\r\nbbs,ad,*\r\nadvert,txt,*\r\n"));
    }
}

// The list a build puts beside the program: it loads without a warning, keeps
// its comments through a rewrite and ignores the usual bulletin-board files.
TEST(IgnoreList, ShippedDefaultListLoadsAndSurvivesARewrite)
{
    // The shipped list is copied into a temporary folder, so the rewrite below never touches the
    // source tree.
    const QString shipped = QStringLiteral(TARVOLEND_SOURCE_DIR "/share/TLignore.ini");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TLignore.ini"));
    ASSERT_TRUE(QFile::copy(shipped, path));
    ScriptedPrompter prompter;
    IgnoreList list(path);
    ASSERT_TRUE(list.loadIgnoreList(prompter));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(list.minFileSize, -1);
    EXPECT_TRUE(list.isIgnored(QStringLiteral("FILE_ID"), QStringLiteral("DIZ"), 1, 300));
    EXPECT_TRUE(list.isIgnored(QStringLiteral("GROUP"), QStringLiteral("NFO"), 2, 3000));
    // The shipped list has min_filesize = -1, so even an empty file is kept unless a row matches
    // it.
    EXPECT_FALSE(list.isIgnored(QStringLiteral("GAME"), QStringLiteral("EXE"), 3, 0));
    const QByteArray before = testutil::readFile(path);
    ASSERT_EQ(list.rebuildIgnoreText(), 0);
    ASSERT_TRUE(list.writeIgnoreFile(prompter));
    // Rebuilding and writing gives back the same bytes, comments included.
    EXPECT_EQ(testutil::readFile(path), before);
}

TEST(IgnoreList, MissingOrUnwritableFileIsReported)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    IgnoreList list(dir.path() + QStringLiteral("/none/TLignore.ini"));
    list.minFileSize = 5;
    EXPECT_FALSE(list.loadIgnoreList(prompter));
    // A failed load leaves minFileSize as it was.
    EXPECT_EQ(list.minFileSize, 5);
    // The text is set by hand, because the failed load left nothing to write.
    list.ignoreFileText = QStringLiteral("min_filesize = 5\r\n");
    EXPECT_FALSE(list.writeIgnoreFile(prompter));
    const QStringList warnings = prompter.texts(ScriptedPrompter::Kind::Warning);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], IgnoreList::kFailedToOpen);
    // The write warning has the fixed text, a CRLF, the path and then a reason in parentheses.
    EXPECT_TRUE(warnings[1].startsWith(IgnoreList::kFailedToWrite + QStringLiteral("\r\n") + list.path()
                                       + QStringLiteral(" (")));
}

TEST(IgnoreList, AFullDiskKeepsTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/TLignore.ini");
    testutil::writeFile(path, "min_filesize = 0\r\nadvert,nfo,*\r\n");
    ScriptedPrompter prompter;
    IgnoreList list(path);
    ASSERT_TRUE(list.loadIgnoreList(prompter));
    list.addIgnoreRow(QStringLiteral("loader"), QStringLiteral("com"), QStringLiteral("*"), prompter);
    ASSERT_EQ(list.rebuildIgnoreText(), 0);
    {
        // The fault scope makes writes fail with a full disk until it closes at the end of the
        // block.
        const FileFaultScope full(diskFullAfter(5));
        EXPECT_FALSE(list.writeIgnoreFile(prompter));
    }
    // The failed write leaves the old file byte for byte, without the new loader row.
    EXPECT_EQ(testutil::readFile(path), "min_filesize = 0\r\nadvert,nfo,*\r\n");
    // The reason in parentheses is the system's text for a full device.
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{IgnoreList::kFailedToWrite + QStringLiteral("\r\n") + path
                          + QStringLiteral(" (No space left on device)")});
}

TEST(IgnoreList, TableHoldsFourHundredRows)
{
    ScriptedPrompter prompter;
    IgnoreList list;
    // Only the first 400 rows are kept; the last five additions, f400 to f404, are dropped.
    for (int i = 0; i < 405; ++i)
        list.addIgnoreRow(QStringLiteral("f%1").arg(i), QStringLiteral("x"), QStringLiteral("*"), prompter);
    EXPECT_EQ(list.ignoreRows().size(), 400u);
    // f404 was one of the dropped rows, so it is not ignored.
    EXPECT_FALSE(list.isIgnored(QStringLiteral("f404"), QStringLiteral("x"), 0, 1));
}

} // namespace
