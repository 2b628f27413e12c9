#include "adverts/AdvertRemoval.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "common/ZipChecks.h"
#include "repair/RepairJournal.h"
#include "repair/UndoRun.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kAdvert = "Call the board tonight\r\n";
const QByteArray kOtherAdvert = "Another board, another number\r\n";

class AdvertRemovalTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QString junk() const { return path(u"junk/Junk Files.rar"_s); }
    AdvertFinding finding(const QString &zip, const QString &entry, const QByteArray &data) const
    {
        return {path(zip), entry, quint32(data.size()), ZipBuilder::crc32(data)};
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
};

// Two ZIPs, one with its files in a top folder: each loses its adverts in
// one rewrite, and the junk archive holds one copy of each advert.
TEST_F(AdvertRemovalTest, RemovesEachAdvertAfterItsCopyIsInTheJunkArchive)
{
    ASSERT_TRUE(ZipBuilder()
                    .add(u"GAME.EXE"_s, "MZ game")
                    .add(u"BBS.TXT"_s, kAdvert)
                    .add(u"DOCS/AD.NFO"_s, kOtherAdvert)
                    .write(path(u"zips/A.ZIP"_s)));
    ASSERT_TRUE(
        ZipBuilder().add(u"DEMO/DEMO.EXE"_s, "MZ demo").add(u"DEMO/BBS.TXT"_s, kAdvert).write(path(u"zips/B.ZIP"_s)));
    const std::vector<AdvertFinding> findings{finding(u"zips/A.ZIP"_s, u"BBS.TXT"_s, kAdvert),
                                              finding(u"zips/B.ZIP"_s, u"DEMO\\BBS.TXT"_s, kAdvert),
                                              finding(u"zips/A.ZIP"_s, u"DOCS\\AD.NFO"_s, kOtherAdvert)};

    const AdvertRemovalReport report = removeAdverts(findings, junk(), path(u"work"_s), prompter, unjournaled());

    EXPECT_EQ(report.removed, 3);
    EXPECT_EQ(report.zips, 2);
    // What the window's lists must show again.
    EXPECT_EQ(report.changed, (QStringList{junk(), path(u"zips/A.ZIP"_s), path(u"zips/B.ZIP"_s)}));
    EXPECT_TRUE(report.kept.empty());
    EXPECT_TRUE(prompter.messages.empty()); // asked once by the caller, never per ZIP
    EXPECT_EQ(testutil::zipEntryNames(path(u"zips/A.ZIP"_s)), QStringList{u"GAME.EXE"_s});
    EXPECT_EQ(testutil::zipEntryNames(path(u"zips/B.ZIP"_s)), QStringList{u"DEMO\\DEMO.EXE"_s});
    // The same advert from two ZIPs is kept once; its content is what counts.
    EXPECT_EQ(testutil::zipEntryNames(junk()), (QStringList{u"BBS.TXT"_s, u"AD.NFO"_s}));
    EXPECT_TRUE(testutil::unzipAccepts(junk()));
    EXPECT_TRUE(testutil::unzipAccepts(path(u"zips/A.ZIP"_s)));
}

// Whatever cannot be kept safely stays in its ZIP, each with its reason.
TEST_F(AdvertRemovalTest, LeavesAnAdvertWithoutASafeCopyOrChangedSinceTheScan)
{
    // The junk archive already holds another text under the name BBS.TXT.
    ASSERT_TRUE(ZipBuilder().add(u"BBS.TXT"_s, "older junk").write(junk()));
    ASSERT_TRUE(ZipBuilder().add(u"BBS.TXT"_s, kAdvert).add(u"AD.TXT"_s, kOtherAdvert).write(path(u"zips/A.ZIP"_s)));
    const std::vector<AdvertFinding> findings{
        finding(u"zips/A.ZIP"_s, u"BBS.TXT"_s, kAdvert),
        finding(u"zips/A.ZIP"_s, u"AD.TXT"_s, "what the scan read was other"),
        finding(u"zips/A.ZIP"_s, u"GONE.TXT"_s, kAdvert),
        finding(u"zips/MISSING.ZIP"_s, u"X.TXT"_s, kAdvert),
    };

    const AdvertRemovalReport report = removeAdverts(findings, junk(), path(u"work"_s), prompter, unjournaled());

    EXPECT_EQ(report.removed, 0);
    EXPECT_EQ(report.zips, 0);
    ASSERT_EQ(report.kept.size(), 4u);
    EXPECT_EQ(report.kept[0].finding, findings[1]);
    EXPECT_EQ(report.kept[0].reason, u"no longer in the ZIP as it was found"_s);
    EXPECT_EQ(report.kept[1].finding, findings[2]);
    EXPECT_EQ(report.kept[2].finding, findings[0]);
    EXPECT_EQ(report.kept[2].reason, u"the junk archive holds other content under that name"_s);
    EXPECT_EQ(report.kept[3].finding, findings[3]);
    EXPECT_EQ(testutil::zipEntryNames(path(u"zips/A.ZIP"_s)), (QStringList{u"BBS.TXT"_s, u"AD.TXT"_s}));
    EXPECT_EQ(testutil::readFile(junk()), ZipBuilder().add(u"BBS.TXT"_s, "older junk").build());
}

// The removal is one run of the journal: undoing it gives the ZIP its old
// bytes back and takes away the junk archive it made.
TEST_F(AdvertRemovalTest, UndoGivesBackTheZipAndTakesAwayTheJunkArchive)
{
    ASSERT_TRUE(ZipBuilder().add(u"GAME.EXE"_s, "MZ game").add(u"BBS.TXT"_s, kAdvert).write(path(u"zips/A.ZIP"_s)));
    const QByteArray before = testutil::readFile(path(u"zips/A.ZIP"_s));
    RepairJournal journal(path(u"journal"_s), RepairJournal::kDefaultStoreLimit);
    {
        const std::unique_ptr<JournalRun> run = journal.beginRun(u"Remove from these ZIPs"_s);
        const AdvertRemovalReport report =
            removeAdverts({finding(u"zips/A.ZIP"_s, u"BBS.TXT"_s, kAdvert)}, junk(), path(u"work"_s), prompter, *run);
        ASSERT_EQ(report.removed, 1);
    }
    ASSERT_TRUE(QFileInfo::exists(junk()));

    const std::optional<UndoReport> undone = undoLatestRun(journal);

    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->caption, u"Remove from these ZIPs"_s);
    EXPECT_TRUE(undone->skipped.empty());
    EXPECT_EQ(testutil::readFile(path(u"zips/A.ZIP"_s)), before);
    EXPECT_FALSE(QFileInfo::exists(junk()));
}

TEST_F(AdvertRemovalTest, CaptionNamesTheZipThenTheEntry)
{
    EXPECT_EQ(advertCaption(u"sub/A.ZIP"_s, u"BBS.TXT"_s), u"sub/A.ZIP \u203A BBS.TXT"_s);
}

} // namespace
