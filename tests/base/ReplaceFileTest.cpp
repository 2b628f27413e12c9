/*
 * Tests writing a file through a hidden work file beside it, which replaces the target only when a
 * commit finishes whole, so a failure at any step leaves the old file and no work file. Faults
 * come from two hooks: FileFaultScope for full disks and refused creation, and CallsScope, which
 * swaps the SysCalls table to change write and rename. Other tests cover permissions, short and
 * interrupted writes, patching bytes already written, refusing targets that changed meanwhile or
 * are not regular files, appending with a one-time prefix, and the naming and stale-removal rules
 * of work files.
 */
#include "base/ReplaceFile.h"

#include "base/SysCalls.h"
#include "base/WorkFiles.h"
#include "common/FileFaults.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The system's own text for ENOSPC, which every full-disk failure should report.
const QString kNoSpace = systemErrorText(ENOSPC);

mode_t modeOf(const QString &path)
{
    struct stat st;
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits, so the file-type bits play no part in the comparisons.
    return st.st_mode & 0777;
}

// Hidden files are listed too, since work file names start with a dot.
QStringList filesIn(const QTemporaryDir &dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

// Bytes that differ from place to place, so a lost or doubled piece shows.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Each byte depends on both i and i / 251, so the pattern does not simply repeat every 26
    // bytes; i = 0 gives 'a' and i = 1 gives 'h'.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

// Replaces the system calls for the life of the scope.
struct CallsScope
{
    explicit CallsScope(const SysCalls &calls) { setSysCallsForTesting(calls); }
    // Puts the real calls back even when a failed assertion ends the scope early.
    ~CallsScope() { setSysCallsForTesting(realSysCalls()); }
};

TEST(ReplaceFile, ReplacesTheOldFileOnlyWhenWholeKeepingItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("games.dat"));
    testutil::writeFile(path, "old and good");
    // A mode the umask would not produce, to show that it is carried over to the new file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    ReplaceFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new "));
    // Nothing is visible until the commit, and the work file is not world-readable meanwhile.
    EXPECT_EQ(testutil::readFile(path), "old and good");
    // Mid-write, exactly the target and one work file exist.
    const QStringList during = filesIn(dir);
    ASSERT_EQ(during.size(), 2);
    // The work file is picked out by the .tlw- marker that work file names carry.
    const QString work = during.filter(QStringLiteral(".tlw-")).value(0);
    EXPECT_TRUE(workfiles::isWorkFileName(work)) << work.toStdString();
    EXPECT_EQ(workfiles::targetNameOf(work), QStringLiteral("games.dat"));
    // The work file has no permission bits for others.
    EXPECT_EQ(modeOf(dir.filePath(work)) & 0007, 0u);
    ASSERT_TRUE(file.write("content"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(testutil::readFile(path), "new content");
    EXPECT_EQ(modeOf(path), 0640u);
    // After the commit the work file is gone, and only the target remains.
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("games.dat")});
}

TEST(ReplaceFile, ANewFileGetsTheUmasksPermissions)
{
    QTemporaryDir dir;
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        // umask returns the previous mask, which is restored right after the write.
        const mode_t old = ::umask(mask);
        const QString path = dir.filePath(QStringLiteral("new%1.txt").arg(mask));
        EXPECT_TRUE(ReplaceFile(path).writeAll("x"));
        ::umask(old);
        // For 022 that is 0644; for 077 it is 0600.
        EXPECT_EQ(modeOf(path), 0666u & ~mask);
    }
}

struct FullDiskCase
{
    const char *label;
    qint64 room;
    FullDiskShows shows;
};

class ReplaceFileFullDisk : public ::testing::TestWithParam<FullDiskCase>
{
};

// 600 kB: more than the writer buffers, so both buffered and direct writes
// meet the full disk; room short of it by one byte or more.
TEST_P(ReplaceFileFullDisk, LeavesTheOldFileAndNoWorkFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("games.dat"));
    testutil::writeFile(path, "old and good");
    // 600 * 1024 = 614400 bytes, written in pieces of 100, 307200 and 307100.
    const QByteArray content = pattern(600 * 1024);
    {
        const FileFaultScope full(diskFullAfter(GetParam().room, GetParam().shows));
        ReplaceFile file(path);
        ASSERT_TRUE(file.open());
        // Writes are buffered: the failure may show at any write or at the commit.
        const bool written = file.write(content.first(100)) && file.write(content.sliced(100, 300 * 1024))
                             && file.write(content.sliced(100 + 300 * 1024));
        // Whether the failure showed during the writes or only at the commit, the two together
        // must fail.
        EXPECT_FALSE(written && file.commit());
        EXPECT_FALSE(file.write("more")); // stays failed
        EXPECT_FALSE(file.commit());
        // The open succeeded and nobody else touched the target, so the failure is the disk's
        // alone.
        EXPECT_FALSE(file.failedAtOpen());
        EXPECT_FALSE(file.targetChanged());
        EXPECT_EQ(file.reason(), kNoSpace);
    }
    EXPECT_EQ(testutil::readFile(path), "old and good");
    // After the scope, the old file is intact and the work file has been removed.
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("games.dat")});
}

// room is how many bytes the disk takes before it is full. shows says whether the full disk is
// reported at the write, at the sync and close, or only at the close.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileFullDisk,
    ::testing::Values(FullDiskCase{"NoRoom", 0, FullDiskShows::AtWrite},
                      FullDiskCase{"RoomForSixBytes", 6, FullDiskShows::AtWrite},
                      FullDiskCase{"ShortOfTheLastByte", 600 * 1024 - 1, FullDiskShows::AtWrite},
                      FullDiskCase{"ToldAtTheSync", 6, FullDiskShows::AtSyncAndClose},
                      FullDiskCase{"ToldAtTheCloseOnly", 600 * 1024 - 1, FullDiskShows::AtCloseOnly}),
    [](const auto &info) { return std::string(info.param.label); });

// A write that takes at most 1000 bytes and is interrupted every other call.
ssize_t choppyWrite(int fd, const void *data, size_t length)
{
    // Static, so the count runs on across the whole test: odd calls write, and even calls fail
    // with EINTR.
    static int calls = 0;
    if (++calls % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    // Each successful write takes at most 1000 bytes, a short write the writer must resume from
    // where it stopped.
    return realSysCalls().write(fd, data, std::min<size_t>(length, 1000));
}

TEST(ReplaceFile, ShortAndInterruptedWritesAreResumed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    const QByteArray content = pattern(700 * 1024);
    SysCalls calls = realSysCalls();
    // Every write now goes through choppyWrite, so 700 kB takes many short and interrupted calls.
    calls.write = choppyWrite;
    const CallsScope scope(calls);
    ReplaceFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(content.first(5000)));
    ASSERT_TRUE(file.write(content.sliced(5000)));
    // A header patched after the fact, in the part on disk and in the buffered part.
    ASSERT_TRUE(file.overwrite(10, "HEAD"));
    ASSERT_TRUE(file.overwrite(content.size() - 4, "TAIL"));
    ASSERT_TRUE(file.commit());
    QByteArray expected = content;
    expected.replace(10, 4, "HEAD");
    expected.replace(content.size() - 4, 4, "TAIL");
    EXPECT_TRUE(testutil::sameBytes(expected, testutil::readFile(path)));
}

// A file system that says it took every byte and kept one less.
ssize_t lossyWrite(int fd, const void *data, size_t length)
{
    // Stores one byte fewer than asked, except for a single byte, then reports the full length as
    // written.
    const ssize_t n = realSysCalls().write(fd, data, length > 1 ? length - 1 : length);
    return n < 0 ? n : ssize_t(length);
}

// Sets errno to EIO and returns -1 through the comma operator, as a failing rename does.
int failingRename(const char *, const char *) { return errno = EIO, -1; }

TEST(ReplaceFile, ASizeMismatchOrAFailedRenameKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("games.dat"));
    testutil::writeFile(path, "old and good");
    // First a file system that drops a byte, then one whose rename fails; both must leave the old
    // file alone.
    for (const bool lossy : {true, false}) {
        SysCalls calls = realSysCalls();
        if (lossy)
            calls.write = lossyWrite;
        else
            calls.rename = failingRename;
        const CallsScope scope(calls);
        ReplaceFile file(path);
        EXPECT_FALSE(file.writeAll("new content"));
        // "new content" is 11 bytes, and lossyWrite stores 10 of them, which the writer detects
        // and reports in its own words.
        EXPECT_EQ(file.reason(), lossy ? QStringLiteral("only 10 of 11 bytes reached the file") : systemErrorText(EIO));
        EXPECT_EQ(testutil::readFile(path), "old and good");
        EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("games.dat")});
    }
}

TEST(ReplaceFile, AFileChangedOrCreatedMeanwhileIsKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("GAME.ZIP"));
    testutil::writeFile(path, "as read");
    {
        ReplaceFile file(path);
        // Records the target's identity as read now; the commit checks it again and refuses if the
        // file has changed.
        file.expectTarget(FileIdentity::ofPath(path));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("ours"));
        testutil::writeFile(path, "theirs, newer");
        EXPECT_FALSE(file.commit());
        EXPECT_TRUE(file.targetChanged());
    }
    EXPECT_EQ(testutil::readFile(path), "theirs, newer");

    // Unchanged: replaced as usual.
    ReplaceFile same(path);
    same.expectTarget(FileIdentity::ofPath(path));
    EXPECT_TRUE(same.writeAll("ours"));
    EXPECT_EQ(testutil::readFile(path), "ours");

    // Asked for a new file only: one that appeared meanwhile stays.
    const QString fresh = dir.filePath(QStringLiteral("NEW.ZIP"));
    {
        ReplaceFile file(fresh);
        // nullopt expects that no file exists at the path when the commit comes.
        file.expectTarget(std::nullopt);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("ours"));
        testutil::writeFile(fresh, "theirs");
        EXPECT_FALSE(file.commit());
        EXPECT_TRUE(file.targetChanged());
    }
    EXPECT_EQ(testutil::readFile(fresh), "theirs");
    EXPECT_EQ(filesIn(dir), (QStringList{QStringLiteral("GAME.ZIP"), QStringLiteral("NEW.ZIP")}));
}

TEST(ReplaceFile, OnlyAWritableRegularFileIsReplacedAndNoLinkFollowed)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString precious = dir.filePath(QStringLiteral("precious.txt"));
    testutil::writeFile(precious, "keep");
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(precious, link));

    // A fifo, a folder, a symlink to a regular file and a device are each refused at open with the
    // same reason, and the checks after the loop show none was replaced.
    for (const QString &path : {fifo, folder, link, QStringLiteral("/dev/null")}) {
        ReplaceFile file(path);
        EXPECT_FALSE(file.open()) << path.toStdString();
        EXPECT_TRUE(file.failedAtOpen());
        EXPECT_EQ(file.reason(), QStringLiteral("not a regular file"));
    }
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    const QString readOnly = dir.filePath(QStringLiteral("locked.txt"));
    testutil::writeFile(readOnly, "locked");
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    ReplaceFile locked(readOnly);
    // The read-only file is refused with EACCES, and its content stays.
    EXPECT_FALSE(locked.writeAll("x"));
    EXPECT_EQ(locked.reason(), systemErrorText(EACCES));
    EXPECT_EQ(testutil::readFile(readOnly), "locked");

    // appendFileBytes refuses the same non-regular targets; writing through the link would have
    // changed precious.
    for (const QString &path : {fifo, link}) {
        const AppendResult appended = appendFileBytes(path, "x");
        EXPECT_EQ(appended.status, AppendResult::Status::OpenFailed);
        EXPECT_EQ(appended.reason, QStringLiteral("not a regular file"));
    }
    EXPECT_EQ(testutil::readFile(precious), "keep");
}

TEST(ReplaceFile, AFileThatCannotBeCreatedSaysWhy)
{
    QTemporaryDir dir;
    // A missing folder fails at open with ENOENT.
    ReplaceFile file(dir.filePath(QStringLiteral("no/such/folder/a.dat")));
    EXPECT_FALSE(file.writeAll("x"));
    EXPECT_TRUE(file.failedAtOpen());
    EXPECT_EQ(file.reason(), systemErrorText(ENOENT));

    // A fault that refuses creating the .dat file with EACCES.
    const FileFaultScope refused(cannotCreate(QStringLiteral(".dat")));
    ReplaceFile other(dir.filePath(QStringLiteral("b.dat")));
    EXPECT_FALSE(other.writeAll("x"));
    EXPECT_TRUE(other.failedAtOpen());
    EXPECT_EQ(other.reason(), systemErrorText(EACCES));
}

TEST(ReplaceFile, AppendGivesAnEmptyFileItsPrefixOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    // The prefix goes in only when the file is empty, so the second append finds content and skips
    // it.
    EXPECT_TRUE(appendFileBytes(path, "one", "BOM"));
    EXPECT_TRUE(appendFileBytes(path, "two", "BOM"));
    EXPECT_EQ(testutil::readFile(path), "BOMonetwo");

    // With room for no bytes, the third append fails at the write, and the file keeps its earlier
    // content.
    const FileFaultScope full(diskFullAfter(0));
    const AppendResult failed = appendFileBytes(path, "three", "BOM");
    EXPECT_EQ(failed.status, AppendResult::Status::WriteFailed);
    EXPECT_EQ(failed.reason, kNoSpace);
    EXPECT_EQ(testutil::readFile(path), "BOMonetwo");
}

TEST(WorkFiles, NamesAreRecognisedExactlyAndFitAFileName)
{
    const QString name = workfiles::nameFor(QStringLiteral("GAME.ZIP"), 4242, u"aB3xY9");
    // A dot, the target name, .tlw-, the process id and the six-character tag.
    EXPECT_EQ(name, QStringLiteral(".GAME.ZIP.tlw-4242-aB3xY9"));
    EXPECT_TRUE(workfiles::isWorkFileName(name));
    EXPECT_EQ(workfiles::targetNameOf(name), QStringLiteral("GAME.ZIP"));
    // Each near miss is rejected: no marker, a five-character or suffixed tag, an empty or
    // non-digit id, or no leading dot.
    for (const char *other : {"GAME.ZIP", ".GAME.ZIP", ".GAME.ZIP.tlw-4242-aB3xY", ".GAME.ZIP.tlw-4242-aB3xY9.zip",
                              ".GAME.ZIP.tlw--aB3xY9", "GAME.ZIP.tlw-4242-aB3xY9", ".GAME.ZIP.tlw-42x2-aB3xY9"})
        EXPECT_FALSE(workfiles::isWorkFileName(QString::fromLatin1(other))) << other;
    // 300 characters take 600 bytes in UTF-8. The name is shortened so that it fits a 255-byte
    // file name and still reads as a work file.
    const QString longName = workfiles::nameFor(QString(300, u'\u00e9'), 4242, u"aB3xY9");
    EXPECT_LE(QFile::encodeName(longName).size(), 255);
    EXPECT_TRUE(workfiles::isWorkFileName(longName));
}

TEST(WorkFiles, OnlyAStaleWorkFileOfAProcessThatIsGoneIsRemoved)
{
    QTemporaryDir dir;
    // A process that has ended: its id names no process now.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // The child exits at once and is reaped by waitpid, so no zombie keeps its id in use.
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    // lutimes sets the times of a link itself rather than its target, so the link ages without
    // changing its target's times.
    const auto age = [&](const QString &name, int seconds) {
        const struct timeval old[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ::lutimes(QFile::encodeName(dir.filePath(name)).constData(), old);
    };
    const QString stale = workfiles::nameFor(QStringLiteral("A.ZIP"), child, u"aaaaaa");
    const QString fresh = workfiles::nameFor(QStringLiteral("B.ZIP"), child, u"bbbbbb");
    // getppid names a process that is alive while the test runs.
    const QString living = workfiles::nameFor(QStringLiteral("C.ZIP"), ::getppid(), u"cccccc");
    const QString link = workfiles::nameFor(QStringLiteral("D.ZIP"), child, u"dddddd");
    // Same shape as a work file name, but with .tmp- in place of .tlw-.
    const QString notOurs = QStringLiteral(".E.ZIP.tmp-%1-eeeeee").arg(child);
    for (const QString &name : {stale, fresh, living, notOurs})
        testutil::writeFile(dir.filePath(name), "PK");
    ASSERT_TRUE(QFile::link(dir.filePath(stale), dir.filePath(link)));
    // Everything except fresh is made a minute older than the stale limit.
    for (const QString &name : {stale, living, link, notOurs})
        age(name, workfiles::kStaleAfterSeconds + 60);

    // Each of these has a reason to stay: too young, a living owner, a link, or not a work file
    // name.
    for (const QString &name : {fresh, living, link, notOurs})
        EXPECT_FALSE(workfiles::removeIfStale(dir.path(), name)) << name.toStdString();
    EXPECT_TRUE(workfiles::removeIfStale(dir.path(), stale));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(stale)));
    for (const QString &name : {fresh, living, notOurs})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    // The link survives even though the file it pointed to was removed.
    EXPECT_TRUE(QFileInfo(dir.filePath(link)).isSymLink());
}

} // namespace
