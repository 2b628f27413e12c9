/*
 * Tests that adding the selected rows of a file table to an ignore list writes the ignore file in
 * the same step and updates the in-memory matching, so later lookups see the new rows. Each test
 * first loads an ignore file from a temporary folder into the fixture's list and fills a
 * six-column file table. It then calls addSelectionToIgnoreList and checks three things: the bytes
 * on disk, the prompter's messages and isIgnored answers. The list must have been loaded first: a
 * list that was never read refuses the add and writes nothing.
 */
#include "audit/IgnoreListCommands.h"
#include "audit/IgnoreList.h"
#include "base/ListTable.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AddToIgnoreList : public ::testing::Test
{
protected:
    // Each test gets its own temporary folder, so the path starts with no file until load writes
    // one.
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("TLignore.ini"));
        m_list.setPath(m_path);
    }
    // ASSERT_TRUE here stops only this helper, so callers should expect the load to succeed.
    void load(const QByteArray &bytes)
    {
        testutil::writeFile(m_path, bytes);
        ASSERT_TRUE(m_list.loadIgnoreList(m_prompter));
    }
    // colour, name, type, size, date, crc
    void addFileRow(const QString &name, const QString &type, const QString &crc, bool selected)
    {
        const int row = m_files.appendRow({QStringLiteral("0x000000"), name, type, QStringLiteral("10"),
                                           QStringLiteral("1994/02/28 23:59:58"), crc});
        if (selected)
            m_files.select(row);
    }

    QTemporaryDir m_dir;
    QString m_path;
    IgnoreList m_list;
    // The column spec names the six columns in the same order addFileRow fills them.
    ListTable m_files{QStringLiteral("Color,0;name,80;type,40;size,60;date,110;crc,70")};
    ScriptedPrompter m_prompter;
};

TEST_F(AddToIgnoreList, SelectedRowsArePinnedToTheirCrcAndWrittenAtOnce)
{
    // The file's min_filesize is 10, so the size 500 used in the lookups below passes the size
    // test and only the rows decide.
    load("; adverts\r\nmin_filesize = 10\r\nfile_id,diz,*\r\n");
    addFileRow(QStringLiteral("DOCS\\ADVERT"), QStringLiteral("NFO"), QStringLiteral("1A2B3C4D"), true);
    addFileRow(QStringLiteral("GAME"), QStringLiteral("EXE"), QStringLiteral("00000001"), false);
    addFileRow(QStringLiteral("BBS/LOADER"), QStringLiteral("COM"), QStringLiteral("0000ABCD"), true);
    addFileRow(QStringLiteral("NOTES"), QString(), QStringLiteral("00000002"), true);

    // Only the three selected rows are appended, with any folder part before a backslash or slash
    // dropped: DOCS\ADVERT becomes ADVERT and BBS/LOADER becomes LOADER. The unselected GAME row
    // is not added.
    EXPECT_TRUE(addSelectionToIgnoreList(m_list, m_files, m_prompter));

    // A successful write shows no message at all.
    EXPECT_TRUE(m_prompter.messages.empty());
    EXPECT_TRUE(testutil::sameBytes("; adverts\r\nmin_filesize = 10\r\nfile_id,diz,*\r\nADVERT,NFO,1A2B3C4D\r\n"
                                    "LOADER,COM,0000ABCD\r\nNOTES,,00000002\r\n",
                                    testutil::readFile(m_path)));
    // The maps follow at once, so the next ZIP read sees the rows.
    EXPECT_TRUE(m_list.isIgnored(QStringLiteral("ADVERT"), QStringLiteral("NFO"), 0x1A2B3C4D, 500));
    // The new row is pinned to CRC 1A2B3C4D, so a CRC one higher is not matched.
    EXPECT_FALSE(m_list.isIgnored(QStringLiteral("ADVERT"), QStringLiteral("NFO"), 0x1A2B3C4E, 500));
    // The stored text 0000ABCD is read as the number 0xABCD, leading zeros and all.
    EXPECT_TRUE(m_list.isIgnored(QStringLiteral("LOADER"), QStringLiteral("COM"), 0xABCD, 500));
}

TEST_F(AddToIgnoreList, NoSelectionRewritesTheFileWithTheRowsItHad)
{
    // Lone LF endings and a comment placed after the rows test how the rewrite normalises the
    // file.
    load("min_filesize = -1\nfile_id,diz,*\n; trailing comment\n");
    addFileRow(QStringLiteral("GAME"), QStringLiteral("EXE"), QStringLiteral("00000001"), false);

    EXPECT_TRUE(addSelectionToIgnoreList(m_list, m_files, m_prompter));

    // With nothing selected the file is still rewritten: endings become CRLF and the comment after
    // the min_filesize line is dropped.
    EXPECT_TRUE(testutil::sameBytes("min_filesize = -1\r\nfile_id,diz,*\r\n", testutil::readFile(m_path)));
}

TEST_F(AddToIgnoreList, ListNeverLoadedIsNotWritten)
{
    // Start-up could not read the file: there is no min_filesize line to keep.
    addFileRow(QStringLiteral("ADVERT"), QStringLiteral("NFO"), QStringLiteral("1A2B3C4D"), true);

    // The list was never loaded, so the add is refused with a false return.
    EXPECT_FALSE(addSelectionToIgnoreList(m_list, m_files, m_prompter));

    EXPECT_EQ(m_prompter.texts(ScriptedPrompter::Kind::Warning), QStringList{IgnoreList::kFailedToOpen});
    // The file is not created, and the selected row is not kept in memory either.
    EXPECT_FALSE(QFile::exists(m_path));
    EXPECT_TRUE(m_list.ignoreRows().empty());
}

TEST_F(AddToIgnoreList, UnwritableFileWarnsAndKeepsTheRowsForTheRun)
{
    load("min_filesize = -1\r\n");
    // The list is loaded, then pointed at a folder that does not exist, so only the write can
    // fail.
    m_list.setPath(m_dir.filePath(QStringLiteral("no/such/folder/TLignore.ini")));
    addFileRow(QStringLiteral("ADVERT"), QStringLiteral("NFO"), QStringLiteral("1A2B3C4D"), true);

    // The add still returns true even though the write fails.
    EXPECT_TRUE(addSelectionToIgnoreList(m_list, m_files, m_prompter));

    const QStringList warnings = m_prompter.texts(ScriptedPrompter::Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    // The warning is the fixed write-failure text, a CRLF and the path, possibly followed by more
    // text.
    EXPECT_TRUE(warnings.first().startsWith(IgnoreList::kFailedToWrite + QStringLiteral("\r\n") + m_list.path()));
    // The row stays in the in-memory list for the rest of the run although it never reached the
    // disk.
    EXPECT_TRUE(m_list.isIgnored(QStringLiteral("ADVERT"), QStringLiteral("NFO"), 0x1A2B3C4D, 500));
}

} // namespace
