#include "base/FileMove.h"

#include "common/TestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MoveFileNoReplace, NeverTakesAnOccupiedNameAndMovesALinkAsALink)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    testutil::writeFile(a, "a");
    testutil::writeFile(b, "b");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dangling));
    EXPECT_FALSE(moveFileNoReplace(a, b));
    EXPECT_FALSE(moveFileNoReplace(a, dangling));
    EXPECT_FALSE(moveFileNoReplace(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("c"))));
    EXPECT_EQ(testutil::readFile(a), "a");
    EXPECT_EQ(testutil::readFile(b), "b");

    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(a, link));
    EXPECT_TRUE(moveFileNoReplace(link, dir.filePath(QStringLiteral("moved"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("moved"))).isSymLink());
    EXPECT_EQ(testutil::readFile(a), "a");
}
