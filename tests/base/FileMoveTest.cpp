/*
 * Exercises moving a file without ever replacing a name that is already taken. Cases cover
 * occupied, dangling-link and missing paths, moving a link as a link, a table of moves whose
 * source and target may name the same file, the reasons given on failure, and moves that fall back
 * to copying across file systems. The contents helper snapshots a whole folder tree, so each case
 * checks everything left behind and not just the two paths. Cross-device cases install a fault
 * through FileFaultScope that answers the first rename with EXDEV and then hands later calls to an
 * optional full-disk fault.
 */
#include "base/FileMove.h"

#include "common/FileFaults.h"
#include "common/TestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include <unistd.h>

TEST(MoveFileNoReplace, NeverTakesAnOccupiedNameAndMovesALinkAsALink)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    testutil::writeFile(a, "a");
    testutil::writeFile(b, "b");
    // A link to nothing still occupies its name, so the move onto it must fail even though nothing
    // exists at the path it points to.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dangling));
    EXPECT_FALSE(moveFileNoReplace(a, b));
    EXPECT_FALSE(moveFileNoReplace(a, dangling));
    // A missing source fails and creates nothing.
    EXPECT_FALSE(moveFileNoReplace(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("c"))));
    EXPECT_EQ(testutil::readFile(a), "a");
    EXPECT_EQ(testutil::readFile(b), "b");

    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(a, link));
    // The link itself is renamed, not the file it points to: a stays in place, and moved is a
    // link.
    EXPECT_TRUE(moveFileNoReplace(link, dir.filePath(QStringLiteral("moved"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("moved"))).isSymLink());
    EXPECT_EQ(testutil::readFile(a), "a");
}

namespace {

// Every entry under folder, sorted: "name=content" for files, "name->target"
// for links (never followed), folders by their entries. Shows that nothing
// was lost, replaced or left behind.
QStringList contents(const QString &folder, const QString &prefix = {})
{
    // Entries come sorted by QDir::Name, so lists compare in a fixed order. Hidden and System also
    // bring in dot files and special entries, so a leftover work file or a dangling link shows up.
    QStringList found;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = prefix + entry.fileName();
        // Only the last part of a link's target is kept, so the listing does not depend on where
        // the temporary folder lives; a link to <temp>/sub/game.zip reads as link.zip->game.zip.
        // Folders add no entry of their own, so an empty folder does not appear.
        if (entry.isSymLink())
            found << name + QStringLiteral("->") + entry.symLinkTarget().section(u'/', -1);
        else if (entry.isDir())
            found << contents(entry.filePath(), name + u'/');
        else
            found << name + u'=' + QString::fromUtf8(testutil::readFile(entry.filePath()));
    }
    return found;
}

// One row of the table: the source and target relative to the temporary folder, the expected
// outcome and errno, and the full listing afterwards.
struct SameFileCase
{
    const char *label;
    // Besides sub/game.zip holding "game", made first.
    std::function<void(const QDir &)> arrange;
    const char *from;
    const char *to;
    FileMoveResult::Outcome outcome;
    // The errno of a refusal, or 0 when the move succeeds or finds the file already in place.
    int error;
    QStringList after;
};

class MoveOntoItsOwnName : public ::testing::TestWithParam<SameFileCase>
{
};

TEST_P(MoveOntoItsOwnName, ComparesFileIdentityBeforeRefusing)
{
    const SameFileCase &c = GetParam();
    QTemporaryDir temp;
    const QDir dir(temp.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("sub")));
    testutil::writeFile(dir.filePath(QStringLiteral("sub/game.zip")), "game");
    // An empty std::function means no extra setup; calling it would throw.
    if (c.arrange)
        c.arrange(dir);
    const FileMoveResult result =
        moveFileNoReplaceWithReason(dir.filePath(QString::fromUtf8(c.from)), dir.filePath(QString::fromUtf8(c.to)));
    EXPECT_EQ(result.outcome, c.outcome) << result.reason.toStdString();
    EXPECT_EQ(result.error, c.error);
    // Only refusals carry an error. Every refusal in the table is EEXIST, so its system text is
    // checked.
    if (c.error != 0) {
        EXPECT_EQ(result.reason, QStringLiteral("File exists"));
    }
    // The whole tree is compared, so a case fails if anything was lost, doubled or left behind.
    EXPECT_EQ(contents(dir.path()), c.after);
}

using Outcome = FileMoveResult::Outcome;

// Builds an arrange step that gives sub/game.zip a second hard link at name, so both names refer
// to the same inode. A failing ASSERT_EQ inside it ends only that lambda, not the test.
const auto hardLink = [](const char *name) {
    return [name](const QDir &dir) {
        ASSERT_EQ(::link(QFile::encodeName(dir.filePath(QStringLiteral("sub/game.zip"))).constData(),
                         QFile::encodeName(dir.filePath(QString::fromUtf8(name))).constData()),
                  0);
    };
};

INSTANTIATE_TEST_SUITE_P(
    Table, MoveOntoItsOwnName,
    ::testing::Values(SameFileCase{"same_name_is_a_no_op",
                                   {},
                                   "sub/game.zip",
                                   "sub/game.zip",
                                   Outcome::AlreadyThere,
                                   0,
                                   {QStringLiteral("sub/game.zip=game")}},
                      SameFileCase{"into_its_own_folder_by_another_path",
                                   [](const QDir &dir) {
                                       // via points at sub, so via/game.zip reaches the very same
                                       // entry and the move reports AlreadyThere without touching
                                       // anything.
                                       QFile::link(dir.filePath(QStringLiteral("sub")),
                                                   dir.filePath(QStringLiteral("via")));
                                   },
                                   "sub/game.zip",
                                   "via/game.zip",
                                   Outcome::AlreadyThere,
                                   0,
                                   {QStringLiteral("sub/game.zip=game"), QStringLiteral("via->sub")}},
                      SameFileCase{"case_only_rename_carries_the_new_case",
                                   {},
                                   "sub/game.zip",
                                   "sub/Game.zip",
                                   Outcome::Moved,
                                   0,
                                   {QStringLiteral("sub/Game.zip=game")}},
                      // Where case does not count the new spelling already names the file;
                      // a second link to it stands in for that here.
                      SameFileCase{"case_only_rename_onto_the_same_file",
                                   hardLink("sub/Game.zip"),
                                   "sub/game.zip",
                                   "sub/Game.zip",
                                   Outcome::Moved,
                                   0,
                                   {QStringLiteral("sub/Game.zip=game")}},
                      SameFileCase{"a_different_file_is_never_replaced",
                                   [](const QDir &dir) {
                                       // A different file already sits at the new spelling. It
                                       // must survive, the move fails with EEXIST, and both files
                                       // stay.
                                       testutil::writeFile(dir.filePath(QStringLiteral("sub/Game.zip")), "other");
                                   },
                                   "sub/game.zip",
                                   "sub/Game.zip",
                                   Outcome::Failed,
                                   EEXIST,
                                   {QStringLiteral("sub/Game.zip=other"), QStringLiteral("sub/game.zip=game")}},
                      SameFileCase{"a_link_to_the_file_is_not_the_file",
                                   [](const QDir &dir) {
                                       // A symlink at the target leads to the source file but is a
                                       // separate entry, so it counts as occupied rather than as
                                       // the same file.
                                       QFile::link(dir.filePath(QStringLiteral("sub/game.zip")),
                                                   dir.filePath(QStringLiteral("sub/Game.zip")));
                                   },
                                   "sub/game.zip",
                                   "sub/Game.zip",
                                   Outcome::Failed,
                                   EEXIST,
                                   {QStringLiteral("sub/Game.zip->game.zip"), QStringLiteral("sub/game.zip=game")}},
                      SameFileCase{"a_link_moved_onto_its_target_is_refused",
                                   [](const QDir &dir) {
                                       // The link and the file it points to are separate entries,
                                       // so moving the link onto its target is refused and both
                                       // stay.
                                       QFile::link(dir.filePath(QStringLiteral("sub/game.zip")),
                                                   dir.filePath(QStringLiteral("sub/link.zip")));
                                   },
                                   "sub/link.zip",
                                   "sub/game.zip",
                                   Outcome::Failed,
                                   EEXIST,
                                   {QStringLiteral("sub/game.zip=game"), QStringLiteral("sub/link.zip->game.zip")}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(MoveFileNoReplace, SaysWhyItFailed)
{
    QTemporaryDir dir;
    const FileMoveResult missing =
        moveFileNoReplaceWithReason(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("b")));
    // A missing source reports ENOENT together with the system's text for it.
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(missing.reason, QStringLiteral("No such file or directory"));
    testutil::writeFile(dir.filePath(QStringLiteral("a")), "a");
    // A missing target folder also gives ENOENT, and the source is left as it was.
    const FileMoveResult noFolder =
        moveFileNoReplaceWithReason(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("gone/b")));
    EXPECT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error, ENOENT);
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("a"))), "a");
}

// The first rename into the target says "another file system", as a move to
// another disk does; every later call goes to the disk, which may be full.
FileFault otherFileSystem(const QString &target, FileFault disk)
{
    // The flag sits behind a shared pointer because the lambda is not mutable and may be copied.
    // Every copy then sees that the one rename has already been answered.
    auto renamed = std::make_shared<bool>(false);
    return [target, disk, renamed](const QString &path, FileStep step, qint64 &bytes) {
        // Only the first rename to exactly target is refused. Later renames, even to the same
        // target, go on to disk.
        if (step == FileStep::Rename && path == target && !*renamed) {
            *renamed = true;
            // EXDEV is the errno of a rename across file systems, and it is what makes the move
            // copy instead.
            return EXDEV;
        }
        // With no disk fault, 0 adds no fault to the call.
        return disk ? disk(path, step, bytes) : 0;
    };
}

struct CrossDeviceCase
{
    const char *label;
    // A factory, so each instance builds its fault when the test runs rather than sharing one
    // fault across instances.
    std::function<FileFault()> disk;
    bool moved;
};

class MoveAcrossFileSystems : public ::testing::TestWithParam<CrossDeviceCase>
{
};

// The copy is whole and on disk before the original goes; a copy that does
// not fit leaves the original and nothing else.
TEST_P(MoveAcrossFileSystems, CopiesWholeBeforeTheOriginalGoes)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("game.zip"));
    const QString to = dir.filePath(QStringLiteral("sub/game.zip"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    // 300000 bytes, far more than the 1000 bytes the full-disk cases leave room for, so the copy
    // cannot fit there.
    const QByteArray data(300000, 'z');
    testutil::writeFile(from, data);
    // Owner read and write only. A copy that took the umask's mode instead would differ in the
    // check after the move.
    ASSERT_TRUE(QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // A fixed old time, checked on the copy to show that the modification time is carried over.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(800000000);
    {
        // The file is closed at the end of this block, before the move reads its time.
        QFile file(from);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    FileMoveResult result;
    {
        // The fault lasts only for this block, so contents() and the checks below see the real
        // file system.
        const FileFaultScope faults(otherFileSystem(to, GetParam().disk()));
        result = moveFileNoReplaceWithReason(from, to);
    }
    if (GetParam().moved) {
        EXPECT_TRUE(result) << result.reason.toStdString();
        // Only the copy remains: the original is gone and no partial or work file is left.
        EXPECT_EQ(contents(dir.path()), QStringList{QStringLiteral("sub/game.zip=") + QString::fromLatin1(data)});
        EXPECT_EQ(QFileInfo(to).lastModified(), stamp);
        // Qt reports the User bits alongside the Owner ones when the test process owns the file,
        // so a mode of 0600 reads as these four flags.
        EXPECT_EQ(QFile::permissions(to),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    } else {
        EXPECT_FALSE(result);
        EXPECT_EQ(result.reason, QStringLiteral("No space left on device"));
        // Only the original remains; a partial copy under sub would show up here.
        EXPECT_EQ(contents(dir.path()), QStringList{QStringLiteral("game.zip=") + QString::fromLatin1(data)});
    }
}

// The first case passes an empty FileFault, so every call after the refused rename reaches the
// real disk. diskFullAfter(1000) leaves room for 1000 bytes before reporting no space: at the
// write, or in the last case only at the sync and close.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveAcrossFileSystems,
    ::testing::Values(CrossDeviceCase{"room_enough", [] { return FileFault(); }, true},
                      CrossDeviceCase{"full_at_the_write", [] { return diskFullAfter(1000); }, false},
                      CrossDeviceCase{"full_at_the_sync",
                                      [] { return diskFullAfter(1000, FullDiskShows::AtSyncAndClose); }, false}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
