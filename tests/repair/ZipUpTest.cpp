#include "repair/ZipUp.h"
#include "archive/ZipDirectoryParser.h"
#include "archive/ZipEditRoutines.h"
#include "archive/ZipEditor.h"
#include "archive/ZipReader.h"
#include "audit/AuditFixture.h"
#include "common/ZipChecks.h"
#include "repair/EntryRows.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kind = ScriptedPrompter::Kind;

constexpr quint32 k1995 = 0x1E6772C5u; // 1995-03-07 14:22:10
constexpr quint32 k1993 = 0x1A2E5C21u; // 1993-01-14 11:33:02

ZipBuilder::Entry deflated(const QByteArray &name, const QByteArray &data, quint32 dos)
{
    ZipBuilder::Entry e;
    e.rawName = name;
    e.data = data;
    e.deflate = true;
    e.dosDate = quint16(dos >> 16);
    e.dosTime = quint16(dos & 0xFFFF);
    return e;
}

class ZipUpTest : public ::testing::Test, protected AuditFixture
{
protected:
    void SetUp() override { QDir().mkpath(workspace()); }

    QString zip(const QString &name = QStringLiteral("GAME.ZIP")) const { return folder() + u'/' + name; }
    QString workspace() const { return m_work.path() + QStringLiteral("/Tarvolend"); }
    QString unpackFolder() const { return workspace() + QStringLiteral("/TarvolendUz"); }
    ZipUpResult zipUp(const QString &relative = QStringLiteral("GAME.ZIP"))
    {
        return ZipUp(scan.zipFolder, workspace(), prompter, false).zipUpZip(relative);
    }
    QStringList folderFiles() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }

    // GAME/ with A.EXE (deflated), DOC/B.TXT, an empty folder and DOC/ itself.
    void writeBuried()
    {
        ZipBuilder builder;
        builder.addFolder(QStringLiteral("GAME/"))
            .add(deflated("GAME/A.EXE", QByteArray(4000, 'x') + content(1), k1995))
            .addFolder(QStringLiteral("GAME/DOC/"))
            .add(QStringLiteral("GAME/DOC/B.TXT"), content(2), k1993)
            .addFolder(QStringLiteral("GAME/EMPTY/"));
        ASSERT_TRUE(builder.write(zip()));
    }

    QTemporaryDir m_work;
};

TEST_F(ZipUpTest, ABuriedZipLosesItsTopFolderAndKeepsEveryCrcSizeAndTime)
{
    writeBuried();
    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    // Files of sub-folders first; folder entries, empty ones included, stay behind.
    EXPECT_EQ(testutil::entryRows(zip()),
              (QStringList{testutil::entryRow(QStringLiteral("DOC\\B.TXT"), content(2), k1993),
                           testutil::entryRow(QStringLiteral("A.EXE"), QByteArray(4000, 'x') + content(1), k1995)}));
    EXPECT_TRUE(testutil::unzipAccepts(zip()));
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("GAME.ZIP")});
    EXPECT_FALSE(QFileInfo::exists(unpackFolder()));
    EXPECT_TRUE(prompter.texts(Kind::Warning).isEmpty());
    EXPECT_EQ(prompter.progressLog, (QStringList{QStringLiteral("open|Unzipping file...|"),
                                                 QStringLiteral("show|Creating new zip:|WIPGAME.ZIP"),
                                                 QStringLiteral("show|Cleaning up...|"), QStringLiteral("close")}));
}

TEST_F(ZipUpTest, TheResultEqualsAnUnpackAndRepackOfTheTopFolder)
{
    // A name given twice: an unpack keeps the later file.
    ZipBuilder builder;
    builder.add(deflated("GAME/SUB/DEEP/X.DAT", content(3), k1993))
        .add(QStringLiteral("GAME/README.TXT"), content(4), k1995)
        .add(QStringLiteral("GAME/SUB/Y.DAT"), content(5), k1993)
        .add(QStringLiteral("GAME/README.TXT"), content(6), k1993)
        .add(QStringLiteral("GAME/Z.BAT"), QByteArray(), k1995);
    ASSERT_TRUE(builder.write(zip()));
    QTemporaryDir reference;
    ASSERT_TRUE(UnzipAll(zip(), reference.path()));
    ASSERT_TRUE(ZipFolder(reference.filePath(QStringLiteral("repacked.zip")),
                          reference.filePath(QStringLiteral("GAME"))));

    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    QStringList ours = testutil::entryRows(zip());
    QStringList theirs = testutil::entryRows(reference.filePath(QStringLiteral("repacked.zip")));
    // The repack's order within a folder is the file system's.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
}

TEST_F(ZipUpTest, TwoLevelsDeepLosesOneLevelPerRun)
{
    writeZip(QStringLiteral("GAME.ZIP"),
             {{QStringLiteral("GAME\\DATA\\A.DAT"), content(1)}, {QStringLiteral("GAME\\DATA\\B.DAT"), content(2)}});
    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    EXPECT_EQ(testutil::zipEntryNames(zip()),
              (QStringList{QStringLiteral("DATA\\A.DAT"), QStringLiteral("DATA\\B.DAT")}));
    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("A.DAT"), QStringLiteral("B.DAT")}));
}

struct UntouchedCase
{
    const char *label;
    std::vector<ZipBuilder::Entry> entries;
    ZipUpResult result;
    QString warning; // what "Move Files Up" says
};

ZipBuilder::Entry stored(const QByteArray &name, const QByteArray &data)
{
    ZipBuilder::Entry e;
    e.rawName = name;
    e.data = data;
    return e;
}

ZipBuilder::Entry withMethod(ZipBuilder::Entry e, int method)
{
    e.method = method;
    return e;
}

ZipBuilder::Entry withCrc(ZipBuilder::Entry e, quint32 crc)
{
    e.overrideCrc = true;
    e.crc = crc;
    return e;
}

class ZipUpLeavesAlone : public ZipUpTest, public ::testing::WithParamInterface<UntouchedCase>
{
};

TEST_P(ZipUpLeavesAlone, TheZipAndSaysWhy)
{
    ZipBuilder builder;
    for (const ZipBuilder::Entry &e : GetParam().entries)
        builder.add(e);
    ASSERT_TRUE(builder.write(zip()));
    const QByteArray before = testutil::readFile(zip());
    EXPECT_EQ(zipUp(), GetParam().result);
    EXPECT_EQ(testutil::readFile(zip()), before);
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("GAME.ZIP")});

    scan.listZips();
    zipList.select(0);
    MoveFilesUp(scan, zipList, workspace(), prompter, false);
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{GetParam().warning});
    EXPECT_EQ(testutil::readFile(zip()), before);
    EXPECT_FALSE(QFileInfo::exists(unpackFolder()));
    // The ZIP's files are shown again.
    EXPECT_GT(fileList.rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipUpLeavesAlone,
    ::testing::Values(UntouchedCase{"first_entry_at_the_root",
                                    {stored("README.TXT", "r"), stored("GAME/A.EXE", "a")},
                                    ZipUpResult::NotBuried,
                                    QStringLiteral("Not all files are buried")},
                      UntouchedCase{"two_top_folders",
                                    {stored("GAME/A.EXE", "a"), stored("DATA/B.DAT", "b")},
                                    ZipUpResult::NotBuried,
                                    QStringLiteral("Not all files are buried")},
                      UntouchedCase{"an_imploded_entry",
                                    {stored("GAME/A.EXE", "a"), withMethod(stored("GAME/B.DAT", "imploded bytes"), 6)},
                                    ZipUpResult::UnpackFailed,
                                    QStringLiteral("Error unzipping file! GAME.ZIP")},
                      UntouchedCase{"data_that_fails_its_crc",
                                    {withCrc(stored("GAME/A.EXE", "a"), 0x12345678u), stored("GAME/B.DAT", "b")},
                                    ZipUpResult::UnpackFailed,
                                    QStringLiteral("Error unzipping file! GAME.ZIP")}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ZipUpTest, AUsersFileNamedLikeTheWorkFileIsNeverReplaced)
{
    writeBuried();
    testutil::writeFile(zip(QStringLiteral("WIPGAME.ZIP")), "mine");
    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("WIPGAME.ZIP"))), "mine");
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("DOC\\B.TXT"), QStringLiteral("A.EXE")}));
    EXPECT_EQ(folderFiles(), (QStringList{QStringLiteral("GAME.ZIP"), QStringLiteral("WIPGAME.ZIP")}));
}

// A ZIP whose listing reads but whose second entry claims the first one's
// bytes: the editor refuses it.
QByteArray overlappingZip()
{
    QByteArray bytes =
        ZipBuilder().add(QStringLiteral("GAME/A.EXE"), "aaaa").add(QStringLiteral("GAME/B.EXE"), "aaaa").build();
    ZipDirectoryParser parser;
    if (!parser.parse(bytes) || parser.records().size() != 2)
        return {};
    const qsizetype at = qsizetype(parser.records()[1].centralHeaderOffset) + 42;
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = 0;
    return bytes;
}

TEST_F(ZipUpTest, ABatchRunLogsEveryZipAndGoesOnPastABrokenOne)
{
    writeBuried();
    writeZip(QStringLiteral("FLAT.ZIP"), {{QStringLiteral("A.EXE"), content(1)}});
    writeZip(QStringLiteral("sub/DEEP.ZIP"), {{QStringLiteral("X\\Y.DAT"), content(2)}});
    const QByteArray broken = overlappingZip();
    ASSERT_FALSE(broken.isEmpty());
    testutil::writeFile(zip(QStringLiteral("BROKEN.ZIP")), broken);
    ZipListing listing;
    ASSERT_TRUE(LoadZipListing(listing, zip(QStringLiteral("BROKEN.ZIP")), true, true, {}));
    testutil::writeFile(zip(QStringLiteral("notes.txt")), "notes");
    const QDateTime now(QDate(2026, 12, 14), QTime(14, 55));

    const ZipUpBatchOutcome outcome = ZipUpBatch(QStringLiteral("*.zip"), true, folder(), workspace(), prompter, now);
    EXPECT_EQ(outcome.zips, 4);
    EXPECT_EQ(outcome.errors, 1);
    ASSERT_TRUE(outcome.logWritten);
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("BROKEN.ZIP"))), broken);
    EXPECT_EQ(testutil::zipEntryNames(zip(QStringLiteral("sub/DEEP.ZIP"))), QStringList{QStringLiteral("Y.DAT")});
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("DOC\\B.TXT"), QStringLiteral("A.EXE")}));

    // Folders below come first; within a folder the file system's order holds.
    const QByteArray log = testutil::readFile(zip(QStringLiteral("log.txt")));
    ASSERT_TRUE(
        log.startsWith("\xEF\xBB\xBFMonday, December 14, 2026@14:55\r\nZipup:\r\n/sub/DEEP.ZIP - successful.\r\n"));
    QList<QByteArray> lines = log.split('\n').mid(3);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (QList<QByteArray>{"", "/BROKEN.ZIP - error with zipfile.\r", "/FLAT.ZIP - did not need zipUp.\r",
                                        "/GAME.ZIP - successful.\r"}));

    // A second run appends, without a second byte-order mark.
    ZipUpBatch(QStringLiteral("FLAT.ZIP"), false, folder(), workspace(), prompter, now);
    EXPECT_TRUE(testutil::readFile(zip(QStringLiteral("log.txt")))
                    .endsWith("\r\nMonday, December 14, 2026@14:55\r\nZipup:\r\n/FLAT.ZIP - did not need zipUp.\r\n"));
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("log.txt"))).count("\xEF\xBB\xBF"), 1);
}

} // namespace
