#include "base/ReplaceFile.h"

#include "common/FileFaults.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cerrno>

namespace {

const QString kNoSpace = systemErrorText(ENOSPC);

TEST(ReplaceFile, ReplacesTheOldFileOnlyWhenWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("games.dat"));
    testutil::writeFile(path, "old and good");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    ReplaceFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new "));
    // Nothing is visible until the commit.
    EXPECT_EQ(testutil::readFile(path), "old and good");
    ASSERT_TRUE(file.write("content"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(testutil::readFile(path), "new content");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the replaced file's permissions stay
    // No temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("games.dat")});
}

TEST(ReplaceFile, AFullDiskLeavesTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("games.dat"));
    testutil::writeFile(path, "old and good");
    const FileFaultScope full(diskFullAfter(6));

    ReplaceFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_TRUE(file.write("12345"));
    EXPECT_FALSE(file.write("67890"));
    EXPECT_FALSE(file.write("more")); // stays failed
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(file.failedAtOpen());
    EXPECT_EQ(file.reason(), kNoSpace);
    EXPECT_EQ(testutil::readFile(path), "old and good");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("games.dat")});
}

TEST(ReplaceFile, OnlyARegularFileIsReplaced)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));

    for (const QString &path : {fifo, folder, QStringLiteral("/dev/null")}) {
        ReplaceFile file(path);
        EXPECT_FALSE(file.open()) << path.toStdString();
        EXPECT_TRUE(file.failedAtOpen());
        EXPECT_EQ(file.reason(), QStringLiteral("not a regular file"));
    }
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    const AppendResult appended = appendFileBytes(fifo, "x");
    EXPECT_EQ(appended.status, AppendResult::Status::OpenFailed);
    EXPECT_EQ(appended.reason, QStringLiteral("not a regular file"));
}

TEST(ReplaceFile, AFileThatCannotBeCreatedSaysWhy)
{
    QTemporaryDir dir;
    ReplaceFile file(dir.filePath(QStringLiteral("no/such/folder/a.dat")));
    EXPECT_FALSE(file.writeAll("x"));
    EXPECT_TRUE(file.failedAtOpen());
    EXPECT_FALSE(file.reason().isEmpty());
}

TEST(ReplaceFile, AppendGivesAnEmptyFileItsPrefixOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    EXPECT_TRUE(appendFileBytes(path, "one", "BOM"));
    EXPECT_TRUE(appendFileBytes(path, "two", "BOM"));
    EXPECT_EQ(testutil::readFile(path), "BOMonetwo");

    const FileFaultScope full(diskFullAfter(0));
    const AppendResult failed = appendFileBytes(path, "three", "BOM");
    EXPECT_EQ(failed.status, AppendResult::Status::WriteFailed);
    EXPECT_EQ(failed.reason, kNoSpace);
    EXPECT_EQ(testutil::readFile(path), "BOMonetwo");
}

} // namespace
