#include "base/Workspace.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kWarning = QStringLiteral("Warning, unable to clean up previous Tarvolend temporary working folder.\r\n");

TEST(Workspace, IsTheBaseWithTheSuffixOnce)
{
    EXPECT_EQ(workspacePath(QStringLiteral("/scratch")), QStringLiteral("/scratch/Tarvolend"));
    EXPECT_EQ(workspacePath(QStringLiteral("/scratch//")), QStringLiteral("/scratch/Tarvolend"));
    EXPECT_EQ(workspacePath(QString()), QDir::tempPath() + QStringLiteral("/Tarvolend"));
}

TEST(Workspace, PreparationEmptiesWhatAnEarlierRunLeft)
{
    QTemporaryDir base;
    const QString ws = base.path() + QStringLiteral("/Tarvolend");
    testutil::writeFile(ws + QStringLiteral("/old.zip"), "x");
    testutil::writeFile(ws + QStringLiteral("/unpack/deep/a.txt"), "y");
    testutil::writeFile(ws + QStringLiteral("/readonly.txt"), "z");
    QFile::setPermissions(ws + QStringLiteral("/readonly.txt"), QFileDevice::ReadOwner);
    QFile::setPermissions(ws + QStringLiteral("/unpack/deep"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A link out of the workspace is removed, never followed.
    QTemporaryDir outside;
    testutil::writeFile(outside.path() + QStringLiteral("/keep.txt"), "keep");
    QFile::link(outside.path(), ws + QStringLiteral("/link"));

    ScriptedPrompter prompter;
    EXPECT_EQ(prepareWorkspace(base.path(), prompter), ws);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(QDir(ws).exists());
    EXPECT_TRUE(QDir(ws).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/keep.txt")));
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
    EXPECT_EQ(prepareWorkspace(base.path(), prompter, refuseHeld), ws);
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning), QStringList{kWarning + ws});
    EXPECT_TRUE(QDir(ws).exists());
}

TEST(Workspace, IsCreatedWhenMissing)
{
    QTemporaryDir base;
    ScriptedPrompter prompter;
    const QString ws = prepareWorkspace(base.path() + QStringLiteral("/new/base"), prompter);
    EXPECT_TRUE(QDir(ws).exists());
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace
