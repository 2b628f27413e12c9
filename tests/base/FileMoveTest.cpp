#include "base/FileMove.h"

#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <unistd.h>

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

namespace {

// Every entry under folder, sorted: "name=content" for files, "name->target"
// for links (never followed), folders by their entries. Shows that nothing
// was lost, replaced or left behind.
QStringList contents(const QString &folder, const QString &prefix = {})
{
    QStringList found;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = prefix + entry.fileName();
        if (entry.isSymLink())
            found << name + QStringLiteral("->") + entry.symLinkTarget().section(u'/', -1);
        else if (entry.isDir())
            found << contents(entry.filePath(), name + u'/');
        else
            found << name + u'=' + QString::fromUtf8(testutil::readFile(entry.filePath()));
    }
    return found;
}

struct SameFileCase
{
    const char *label;
    // Besides sub/game.zip holding "game", made first.
    std::function<void(const QDir &)> arrange;
    const char *from;
    const char *to;
    FileMoveResult::Outcome outcome;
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
    if (c.arrange)
        c.arrange(dir);
    const FileMoveResult result =
        moveFileNoReplaceWithReason(dir.filePath(QString::fromUtf8(c.from)), dir.filePath(QString::fromUtf8(c.to)));
    EXPECT_EQ(result.outcome, c.outcome) << result.reason.toStdString();
    EXPECT_EQ(result.error, c.error);
    if (c.error != 0) {
        EXPECT_EQ(result.reason, QStringLiteral("File exists"));
    }
    EXPECT_EQ(contents(dir.path()), c.after);
}

using Outcome = FileMoveResult::Outcome;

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
                                       testutil::writeFile(dir.filePath(QStringLiteral("sub/Game.zip")), "other");
                                   },
                                   "sub/game.zip",
                                   "sub/Game.zip",
                                   Outcome::Failed,
                                   EEXIST,
                                   {QStringLiteral("sub/Game.zip=other"), QStringLiteral("sub/game.zip=game")}},
                      SameFileCase{"a_link_to_the_file_is_not_the_file",
                                   [](const QDir &dir) {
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
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(missing.reason, QStringLiteral("No such file or directory"));
    testutil::writeFile(dir.filePath(QStringLiteral("a")), "a");
    const FileMoveResult noFolder =
        moveFileNoReplaceWithReason(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("gone/b")));
    EXPECT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error, ENOENT);
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("a"))), "a");
}

} // namespace
