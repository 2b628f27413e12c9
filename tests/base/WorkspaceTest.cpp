/*
 * Tests how the per-run workspace folder is named and prepared. workspacePath and baseOfWorkspace
 * map between a chosen base folder and the Tarvolend folder inside it. prepareWorkspace creates or
 * empties that folder and returns its path, using a ScriptedPrompter for warnings and, optionally,
 * a FileRemover to delete files. A lock file named kLockName inside a workspace marks it as held;
 * while another holder has it, preparation moves to a numbered sibling.
 */
#include "base/Workspace.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

namespace {

// The warning prepareWorkspace gives when something cannot be removed; the workspace path follows
// it directly, with no separator.
const QString kWarning = QStringLiteral("Warning, unable to clean up previous Tarvolend temporary working folder.\r\n");
const QString kLockName = QStringLiteral(".tarvolend.lock");

// What is in folder besides the instance lock.
QStringList contentOf(const QString &folder)
{
    // Hidden and system entries are listed too, so a dot file left behind would make a workspace
    // count as not empty.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The lock file belongs to the running instance, so an emptied workspace still holds it.
    names.removeAll(kLockName);
    return names;
}

TEST(Workspace, IsTheBaseWithTheSuffixOnce)
{
    struct Row
    {
        const char *name;
        QString workingFolder;
        QString expected;
    };
    const QString home = QDir::homePath();
    // A relative base, "." included, is resolved against the home folder, and an empty one against
    // the temporary folder. Trailing separators are dropped before the suffix is added.
    const std::vector<Row> rows = {
        {"absolute base", QStringLiteral("/scratch"), QStringLiteral("/scratch/Tarvolend")},
        {"trailing separators", QStringLiteral("/scratch//"), QStringLiteral("/scratch/Tarvolend")},
        {"empty base is the temporary folder", QString(), QDir::tempPath() + QStringLiteral("/Tarvolend")},
        {"root", QStringLiteral("/"), QStringLiteral("/Tarvolend")},
        {"dot is the home folder, not the current one", QStringLiteral("."), home + QStringLiteral("/Tarvolend")},
        {"relative base below the home folder", QStringLiteral("scratch/tmp"),
         home + QStringLiteral("/scratch/tmp/Tarvolend")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(workspacePath(row.workingFolder), row.expected) << row.name;
}

TEST(Workspace, BaseOfAWorkspaceUndoesTheSuffixAndSiblings)
{
    // Only "Tarvolend", or "Tarvolend-" followed by digits, is taken off. "Tarvolend-x" and a path
    // without the suffix come back unchanged, and the root workspace gives "/".
    EXPECT_EQ(baseOfWorkspace(QStringLiteral("/scratch/Tarvolend")), QStringLiteral("/scratch"));
    EXPECT_EQ(baseOfWorkspace(QStringLiteral("/scratch/Tarvolend-2")), QStringLiteral("/scratch"));
    EXPECT_EQ(baseOfWorkspace(QStringLiteral("/Tarvolend")), QStringLiteral("/"));
    EXPECT_EQ(baseOfWorkspace(QStringLiteral("/scratch/Tarvolend-x")), QStringLiteral("/scratch/Tarvolend-x"));
    EXPECT_EQ(baseOfWorkspace(QStringLiteral("/scratch")), QStringLiteral("/scratch"));
}

TEST(Workspace, PreparationEmptiesWhatAnEarlierRunLeft)
{
    QTemporaryDir base;
    const QString ws = base.path() + QStringLiteral("/Tarvolend");
    testutil::writeFile(ws + QStringLiteral("/old.zip"), "x");
    testutil::writeFile(ws + QStringLiteral("/unpack/deep/a.txt"), "y");
    testutil::writeFile(ws + QStringLiteral("/readonly.txt"), "z");
    // A read-only file and a read-only folder check that removal does not rely on write permission
    // already being set.
    QFile::setPermissions(ws + QStringLiteral("/readonly.txt"), QFileDevice::ReadOwner);
    QFile::setPermissions(ws + QStringLiteral("/unpack/deep"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A link out of the workspace is removed, never followed.
    QTemporaryDir outside;
    testutil::writeFile(outside.path() + QStringLiteral("/keep.txt"), "keep");
    // The link points at a folder holding keep.txt, which must survive the cleanup.
    QFile::link(outside.path(), ws + QStringLiteral("/link"));

    ScriptedPrompter prompter;
    EXPECT_EQ(prepareWorkspace(base.path(), prompter), ws);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(QDir(ws).exists());
    EXPECT_EQ(contentOf(ws), QStringList());
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/keep.txt")));
}

TEST(Workspace, AWorkspaceThatIsALinkBecomesAFolderAndItsTargetIsKept)
{
    QTemporaryDir base;
    QTemporaryDir outside;
    testutil::writeFile(outside.path() + QStringLiteral("/mine.txt"), "mine");
    testutil::writeFile(outside.path() + QStringLiteral("/sub/deep.txt"), "deep");
    const QString ws = base.path() + QStringLiteral("/Tarvolend");
    ASSERT_TRUE(QFile::link(outside.path(), ws));

    ScriptedPrompter prompter;
    EXPECT_EQ(prepareWorkspace(base.path(), prompter), ws);
    EXPECT_TRUE(prompter.messages.empty());
    // The link itself is replaced by a real folder, and the files reached through it stay
    // untouched.
    EXPECT_FALSE(QFileInfo(ws).isSymLink());
    EXPECT_TRUE(QFileInfo(ws).isDir());
    EXPECT_EQ(testutil::readFile(outside.path() + QStringLiteral("/mine.txt")), "mine");
    EXPECT_EQ(testutil::readFile(outside.path() + QStringLiteral("/sub/deep.txt")), "deep");
}

TEST(Workspace, AWorkspaceAnotherInstanceHoldsIsLeftAloneForASibling)
{
    QTemporaryDir base;
    const QString first = base.path() + QStringLiteral("/Tarvolend");
    testutil::writeFile(first + QStringLiteral("/in-use.tmp"), "busy");
    // Stands in for another running instance.
    QLockFile other(first + u'/' + kLockName);
    // tryLock(0) returns at once; the lock stays held until the unlock below.
    ASSERT_TRUE(other.tryLock(0));
    testutil::writeFile(base.path() + QStringLiteral("/Tarvolend-2/left-over.tmp"), "old");

    ScriptedPrompter prompter;
    const QString second = base.path() + QStringLiteral("/Tarvolend-2");
    // The held workspace is skipped and its in-use file kept; the first sibling, Tarvolend-2, is
    // taken and emptied of its left-over file.
    EXPECT_EQ(prepareWorkspace(base.path(), prompter), second);
    EXPECT_EQ(testutil::readFile(first + QStringLiteral("/in-use.tmp")), "busy");
    EXPECT_EQ(contentOf(second), QStringList());
    // The second preparation of the same run empties the workspace it holds.
    testutil::writeFile(second + QStringLiteral("/scratch.tmp"), "x");
    // This run already holds Tarvolend-2's lock, so preparing again reuses and empties it instead
    // of moving to another sibling.
    EXPECT_EQ(prepareWorkspace(base.path(), prompter), second);
    EXPECT_EQ(contentOf(second), QStringList());

    // Once the other instance has gone, its workspace is free again.
    other.unlock();
    // With the other lock released, the plain Tarvolend folder is chosen again and emptied.
    EXPECT_EQ(prepareWorkspace(base.path(), prompter), first);
    EXPECT_EQ(contentOf(first), QStringList());
    EXPECT_TRUE(prompter.messages.empty());
}

TEST(Workspace, AFileThatWillNotGoLeavesTheWarningAndStartUpGoesOn)
{
    QTemporaryDir base;
    const QString ws = base.path() + QStringLiteral("/Tarvolend");
    testutil::writeFile(ws + QStringLiteral("/held.dat"), "x");
    testutil::writeFile(ws + QStringLiteral("/other.dat"), "y");
    ScriptedPrompter prompter;
    // Stands in for a file another program holds open.
    const FileRemover refuseHeld = [](const QString &path) {
        return path.endsWith(QStringLiteral("held.dat")) ? false : QFile::remove(path);
    };
    // held.dat cannot be removed, so the warning names the workspace, yet the path is still
    // returned and the folder stays in place.
    EXPECT_EQ(prepareWorkspace(base.path(), prompter, refuseHeld), ws);
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning), QStringList{kWarning + ws});
    EXPECT_TRUE(QDir(ws).exists());
}

TEST(Workspace, IsCreatedWhenMissing)
{
    QTemporaryDir base;
    ScriptedPrompter prompter;
    // Both missing levels of the base are created together with the workspace.
    const QString ws = prepareWorkspace(base.path() + QStringLiteral("/new/base"), prompter);
    EXPECT_TRUE(QDir(ws).exists());
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace
