/*
 * Tests for CSADirRead's two-stage walk. CollectFolders gathers a root, and optionally its
 * sub-folders, into folders(). CollectEntries then scans every collected folder for names that
 * match a DOS-style mask and appends FileEntry records to files(); its two flags choose files,
 * folders or both. SortEntries reorders files(), and both lists keep growing across calls until
 * ClearFolders or ClearEntries empties them. The Walker fixture gives each test a fresh temporary
 * folder and a fresh walker.
 */
#include "archive/CSADirRead.h"
#include "base/WorkFiles.h"
#include "common/TestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

class Walker : public ::testing::Test
{
protected:
    // A trailing '/' means "make a folder" and returns its path without the slash. Any other name
    // gets its parent folders made and then the content written. Either way the returned path is
    // what the walker is expected to report.
    QString make(const QString &relative, const QByteArray &content = "x")
    {
        const QString path = dir.filePath(relative);
        if (relative.endsWith(u'/')) {
            EXPECT_TRUE(QDir().mkpath(path));
            return path.chopped(1);
        }
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        testutil::writeFile(path, content);
        return path;
    }

    // The walker's order is kept, so tests comparing whole lists check order as well.
    QStringList paths() const
    {
        QStringList out;
        for (const auto &e : walker.files())
            out << e.path;
        return out;
    }

    QTemporaryDir dir;
    CSADirRead walker;
};

TEST_F(Walker, RootLosesTrailingSeparatorsAndBlanks)
{
    make(u"ZIPS/A.ZIP"_s);
    make(u"ZIPS/SUB/B.ZIP"_s);
    const QString root = dir.filePath(u"ZIPS"_s);
    // Slashes, a backslash and a blank are stripped from the root. The walk is not recursive, so
    // SUB is not collected and neither is B.ZIP.
    ASSERT_TRUE(walker.CollectFolders(root + u"/\\/ "_s, false));
    EXPECT_EQ(walker.root(), root);
    EXPECT_EQ(walker.folders(), QStringList{root});
    ASSERT_TRUE(walker.CollectEntries(u"*.zip"_s, true, false));
    EXPECT_EQ(paths(), QStringList{root + u"/A.ZIP"_s});
}

TEST_F(Walker, SubFoldersComeBeforeTheirParentAndTheRootLast)
{
    // B and A are siblings and their order is left unchecked. Only X before its parent A and the
    // root Z last are pinned.
    const QString z = make(u"Z/"_s);
    const QString b = make(u"Z/B/"_s);
    const QString a = make(u"Z/A/"_s);
    const QString x = make(u"Z/A/X/"_s);
    make(u"Z/A/X/DEEP.ZIP"_s);
    ASSERT_TRUE(walker.CollectFolders(z, true));
    const QStringList f = walker.folders();
    ASSERT_EQ(f.size(), 4);
    EXPECT_TRUE(f.contains(b));
    EXPECT_LT(f.indexOf(x), f.indexOf(a));
    EXPECT_EQ(f.last(), z);
    ASSERT_TRUE(walker.CollectEntries(u"*.ZIP"_s, true, false));
    EXPECT_EQ(paths(), QStringList{x + u"/DEEP.ZIP"_s});
}

TEST_F(Walker, FolderLinkedBackUpTheTreeIsWalkedOnce)
{
    const QString z = make(u"Z/"_s);
    make(u"Z/A/"_s);
    // LOOP points back at Z. Z and A are collected once each, so the count stays at 2 instead of
    // growing without end.
    ASSERT_TRUE(QFile::link(z, dir.filePath(u"Z/A/LOOP"_s)));
    ASSERT_TRUE(walker.CollectFolders(z, true));
    EXPECT_EQ(walker.folders().size(), 2);
}

TEST_F(Walker, LinksAreNeitherEnteredNorCollectedWhenNotFollowed)
{
    QTemporaryDir outside;
    testutil::writeFile(outside.filePath(u"OUT.DAT"_s), "x");
    const QString z = make(u"Z/"_s);
    make(u"Z/IN.DAT"_s);
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(u"Z/EXT"_s)));
    ASSERT_TRUE(QFile::link(outside.filePath(u"OUT.DAT"_s), dir.filePath(u"Z/LINKED.DAT"_s)));

    walker.setFollowLinks(false);
    walker.CollectFolders(z, true);
    EXPECT_EQ(walker.folders(), QStringList{z});
    walker.CollectEntries(u"*.dat"_s, true, true);
    EXPECT_EQ(paths(), QStringList{z + u"/IN.DAT"_s});

    // Followed, as the scans of a collection do.
    CSADirRead following;
    following.CollectFolders(z, true);
    following.CollectEntries(u"*.dat"_s, true, false);
    // Three files: IN.DAT, LINKED.DAT, and OUT.DAT reached through EXT.
    EXPECT_EQ(following.files().size(), 3u);
}

// Folders seen are kept in a set, not a list searched per folder: every one of
// many sibling folders is still collected once. How the walk scales is measured
// by bench/bench_scale, not here.
#ifdef Q_OS_UNIX
TEST_F(Walker, WorkFilesAreNeverListedAndStaleOnesOfOursGo)
{
    // The work file a killed run left (its process is gone, its file untouched
    // for long) and one being written right now: a whole ZIP each.
    const pid_t child = ::fork();
    // The child exits at once and is reaped, so its pid belongs to a finished process and can name
    // a work file whose writer is gone.
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const QString left = make(workfiles::nameFor(u"GAME.ZIP"_s, child, u"aaaaaa"));
    const QString current = make(workfiles::nameFor(u"OTHER.ZIP"_s, ::getpid(), u"bbbbbb"));
    // Access and modification times are set an hour back for the dead process's file only. The
    // file with this process's pid keeps a fresh time.
    const struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(left).constData(), old), 0);
    const QString zip = make(u"GAME.ZIP"_s);

    for (const bool details : {true, false}) {
        // Both lists are emptied so the second pass starts clean. Otherwise GAME.ZIP would be
        // listed twice.
        walker.ClearFolders();
        walker.ClearEntries();
        walker.setDetails(details);
        walker.CollectFolders(dir.path(), true);
        // "*.*" matches every name, yet only the plain ZIP comes back, whether or not details are
        // gathered.
        ASSERT_TRUE(walker.CollectEntries(u"*.*"_s, true, false));
        EXPECT_EQ(paths(), QStringList{zip});
    }
    // The walk deleted the stale work file of the dead process, and the one belonging to this live
    // process survives.
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(current));
}
#endif

TEST(WalkerScale, ManyFoldersAreEachCollectedOnce)
{
    constexpr int kFolders = 2000;
    QTemporaryDir dir;
    const QString z = dir.filePath(u"Z"_s);
    ASSERT_TRUE(QDir().mkpath(z));
    for (int i = 0; i < kFolders; ++i)
        ASSERT_TRUE(QDir().mkdir(z + u'/' + QString::number(i)));
    CSADirRead walker;
    walker.CollectFolders(z, true);
    // 2000 sibling folders plus the root give 2001.
    EXPECT_EQ(walker.folders().size(), kFolders + 1);
}

TEST_F(Walker, ListsGrowUntilCleared)
{
    const QString one = make(u"ONE/"_s);
    const QString two = make(u"TWO/"_s);
    make(u"ONE/1.ZIP"_s);
    make(u"TWO/2.ZIP"_s);
    walker.CollectFolders(one, true);
    walker.CollectFolders(two, true);
    // A second CollectFolders appends instead of replacing, in call order.
    EXPECT_EQ(walker.folders(), (QStringList{one, two}));
    walker.CollectEntries(u"*.zip"_s, true, false);
    walker.CollectEntries(u"*.zip"_s, true, false);
    // Each CollectEntries rescans both folders: 2 folders × 1 ZIP × 2 calls = 4 entries.
    EXPECT_EQ(paths().size(), 4);
    walker.ClearEntries();
    walker.ClearFolders();
    EXPECT_TRUE(walker.files().empty());
    EXPECT_TRUE(walker.folders().isEmpty());
}

TEST_F(Walker, MaskPicksFilesAndFoldersAsAsked)
{
    const QString root = make(u"R/"_s);
    make(u"R/GAME.ZIP"_s);
    make(u"R/game.zip"_s);
    make(u"R/GAME.ZIPX"_s);
    make(u"R/README"_s);
    make(u"R/FOLDER.ZIP/"_s);
#ifdef Q_OS_UNIX
    // A FIFO named like a ZIP must not be collected as a file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + u"/PIPE.ZIP"_s).constData(), 0600), 0);
#endif
    walker.CollectFolders(root, false);
    walker.CollectEntries(u"*.zip"_s, true, false);
    walker.SortEntries(CSADirRead::SortOrder::ByPath);
    QStringList zips = paths();
    // Path order folds case, so GAME.ZIP and game.zip tie. A plain sort removes the dependence on
    // which one comes first.
    zips.sort();
    EXPECT_EQ(zips, (QStringList{root + u"/GAME.ZIP"_s, root + u"/game.zip"_s}));

    walker.ClearEntries();
    walker.CollectEntries(u"*.zip"_s, false, true);
    // With folders only, just the FOLDER.ZIP folder matches.
    EXPECT_EQ(paths(), QStringList{root + u"/FOLDER.ZIP"_s});

    walker.ClearEntries();
    walker.CollectEntries(u"*.*"_s, true, true);
    // The five are GAME.ZIP, game.zip, GAME.ZIPX, README and FOLDER.ZIP; the FIFO stays out.
    EXPECT_EQ(paths().size(), 5); // README has no dot and still matches
}

TEST(WalkerMask, MatchesLikeTheDosShell)
{
    struct Row
    {
        const char *name;
        const char *mask;
        bool match;
    };
    // Matching ignores case, beyond ASCII too; '?' takes exactly one character; "*.*" and
    // "README.*" also match names without a dot. "*" matches an empty name, while an empty mask
    // matches nothing.
    const std::vector<Row> rows = {
        {"GAME.ZIP", "*.zip", true},
        {"game.Zip", "*.ZIP", true},
        {"GAME.ZIPX", "*.zip", false},
        {"README", "*.*", true},
        {"README", "README.*", true},
        {"README", "*.txt", false},
        {"A1.DAT", "A?.DAT", true},
        {"A12.DAT", "A?.DAT", false},
        {"ABC", "*B*", true},
        {"\u00C4RGER.ZIP", "\u00E4*", true},
        {"", "*", true},
        {"X", "", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.name) + " ~ " + r.mask);
        EXPECT_EQ(CSADirRead::matchesMask(QString::fromUtf8(r.name), QString::fromUtf8(r.mask)), r.match);
    }
}

TEST_F(Walker, EntryCarriesAttributesTimesAndSize)
{
    const QString root = make(u"R/"_s);
    const QString plain = make(u"R/PLAIN.BIN"_s, QByteArray(1234, 'p'));
    const QString locked = make(u"R/LOCKED.BIN"_s);
    make(u"R/.hidden"_s);
    make(u"R/SUB/"_s);
    // Without write permission the file should carry kReadOnly next to kArchive.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    walker.CollectFolders(root, false);
    // Mask "*" with files and folders gives four entries: PLAIN.BIN, LOCKED.BIN, .hidden and SUB.
    walker.CollectEntries(u"*"_s, true, true);
    std::map<QString, CSADirRead::FileEntry> byName;
    for (const auto &e : walker.files())
        byName[QFileInfo(e.path).fileName()] = e;
    ASSERT_EQ(byName.size(), 4u);
    EXPECT_EQ(byName[u"PLAIN.BIN"_s].attributes, CSADirRead::kArchive);
    EXPECT_EQ(byName[u"PLAIN.BIN"_s].size, 1234u);
    // 2001-02-03 04:05:06 UTC in 100-ns units since 1601.
    EXPECT_EQ(byName[u"PLAIN.BIN"_s].lastWritten, 126256467060000000ULL);
    EXPECT_NE(byName[u"PLAIN.BIN"_s].created, 0u);
    EXPECT_EQ(byName[u"LOCKED.BIN"_s].attributes, CSADirRead::kArchive | CSADirRead::kReadOnly);
    // A leading dot is what makes a name hidden here.
    EXPECT_EQ(byName[u".hidden"_s].attributes, CSADirRead::kArchive | CSADirRead::kHidden);
    EXPECT_TRUE(byName[u"SUB"_s].isFolder);
    // A folder carries kFolder alone, without kArchive, and its size reads 0.
    EXPECT_EQ(byName[u"SUB"_s].attributes, CSADirRead::kFolder);
    EXPECT_EQ(byName[u"SUB"_s].size, 0u);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(Walker, SortsByPathOrByAge)
{
    const QString root = make(u"R/"_s);
    const QStringList names{u"b.zip"_s, u"A.zip"_s, u"C.zip"_s};
    const int years[] = {2005, 2010, 2000};
    for (int i = 0; i < 3; ++i) {
        QFile f(make(u"R/"_s + names[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(years[i], 1, 1), QTime(0, 0), Qt::UTC),
                                  QFileDevice::FileModificationTime));
    }
    walker.CollectFolders(root, false);
    walker.CollectEntries(u"*.zip"_s, true, false);
    const auto p = [&](const char *n) { return root + u'/' + QString::fromUtf8(n); };

    walker.SortEntries(CSADirRead::SortOrder::ByPath);
    // Path order ignores case: A, b, C.
    EXPECT_EQ(paths(), (QStringList{p("A.zip"), p("b.zip"), p("C.zip")}));
    walker.SortEntries(CSADirRead::SortOrder::OldestFirst);
    // By modification year: C (2000), b (2005), A (2010); NewestFirst reverses this.
    EXPECT_EQ(paths(), (QStringList{p("C.zip"), p("b.zip"), p("A.zip")}));
    walker.SortEntries(CSADirRead::SortOrder::NewestFirst);
    EXPECT_EQ(paths(), (QStringList{p("A.zip"), p("b.zip"), p("C.zip")}));
}

// Each path's key is cut from one folded string: keys of every length,
// beyond ASCII and in sub-folders, still order as the paths folded one by one.
TEST_F(Walker, PathOrderIsThePathsFoldedOneByOne)
{
    const QString root = make(u"R/"_s);
    // Folding maps Straße to strasse, which sorts before strasse2 because '.' is below '2'. Σ and
    // σ fold alike, and "Sub/" sorts before "sub2/" because '/' is below '2'.
    for (const QString &name : {u"b.zip"_s, u"\u00C4pfel.zip"_s, u"\u00E4rger.zip"_s, u"Stra\u00DFe.zip"_s,
                                u"strasse2.zip"_s, u"\u03A3igma.zip"_s, u"\u03C3o.zip"_s, u"Sub/z.zip"_s,
                                u"sub2/A.zip"_s, u"Sub/\u00C9t\u00E9.zip"_s, u"x.zip"_s})
        make(u"R/"_s + name);
    walker.CollectFolders(root, true);
    walker.CollectEntries(u"*.zip"_s, true, false);
    QStringList expected = paths();
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return a.toCaseFolded() < b.toCaseFolded(); });
    walker.SortEntries(CSADirRead::SortOrder::ByPath);
    EXPECT_EQ(paths(), expected);
    // The walk is recursive, so all 11 names, including those in Sub and sub2, are found.
    EXPECT_EQ(paths().size(), 11);
}

} // namespace
