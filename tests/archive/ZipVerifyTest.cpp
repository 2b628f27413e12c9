#include "archive/ZipVerify.h"

#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The directory says one thing, the data another: only decompressing tells.
TEST(ZipVerify, FlippedDataByteIsFoundAndGoodArchivesPass)
{
    QTemporaryDir dir;
    const QByteArray content = "The quick brown fox jumps over the lazy dog, again and again and again.";
    ZipBuilder::Entry packed;
    packed.rawName = "PACKED.TXT";
    packed.data = content;
    packed.deflate = true;
    ASSERT_TRUE(
        ZipBuilder().add(u"GOOD.TXT"_s, content).add(packed).addFolder(u"DIR/"_s).write(dir.filePath(u"good.zip"_s)));

    QByteArray flipped = ZipBuilder().add(u"A.TXT"_s, "fine").add(u"B.TXT"_s, content).build();
    const qsizetype at = flipped.indexOf("quick");
    ASSERT_GT(at, 0);
    flipped[at] = 'Q';
    testutil::writeFile(dir.filePath(u"flipped.zip"_s), flipped);
    testutil::writeFile(dir.filePath(u"junk.zip"_s), "not a zip");

    const std::vector<ZipVerdict> verdicts =
        verifyZips({dir.filePath(u"good.zip"_s), dir.filePath(u"flipped.zip"_s), dir.filePath(u"junk.zip"_s)}, 2);
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_TRUE(verdicts[0].good) << verdicts[0].reason.toStdString();
    EXPECT_FALSE(verdicts[1].good);
    EXPECT_EQ(verdicts[1].reason, u"data do not match the directory: B.TXT"_s);
    EXPECT_FALSE(verdicts[2].good);
}
