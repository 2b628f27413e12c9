// The repair journal and undo: what a run records, and how undo takes it
// back, also after a crash or a failed journal write.
#include "repair/RepairJournal.h"
#include "base/OperationError.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "common/FileFaults.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "core/UndoCommand.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace {

using Tree = std::map<QString, QByteArray>;

// Fixture with a temporary folder that holds the collection under coll/ and the journal folder
// beside it. The static helpers make each kind of change the way the repairs do: record it in the
// run first, then make it, then report the outcome to finish.
class RepairJournalTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.path() + QStringLiteral("/coll/") + name; }

    void put(const QString &name, const QByteArray &bytes)
    {
        // Missing parent folders are made first, so nested names such as sub/c.zip work.
        QDir().mkpath(QFileInfo(path(name)).path());
        testutil::writeFile(path(name), bytes);
    }

    // Every file of the collection folder and its bytes.
    Tree tree() const
    {
        Tree files;
        const QString root = m_dir.path() + QStringLiteral("/coll/");
        // Hidden and System files are included, so any leftover a run or an undo makes also shows
        // in a comparison. Keys are paths relative to coll/.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files[file.mid(root.size())] = testutil::readFile(file);
        }
        return files;
    }

    // The changes a repair makes, each journaled as the repairs do.
    static void rewrite(JournalRun &run, const QString &file, const QByteArray &bytes)
    {
        // The rewrite is recorded before the file changes, so the journal can keep the old bytes.
        // finish is told whether the write itself worked.
        JournaledChange change(run, run.recordRewrite(file));
        change.finish(ReplaceFile(file).writeAll(bytes));
    }
    static void move(JournalRun &run, const QString &from, const QString &to)
    {
        JournaledChange change(run, run.recordMove(from, to));
        // The rename's true or false result goes to finish.
        change.finish(QFile::rename(from, to));
    }
    static void create(JournalRun &run, const QString &file, const QByteArray &bytes)
    {
        JournaledChange change(run, run.recordCreate(file));
        // Recorded while the file does not exist yet; undo then removes it.
        change.finish(ReplaceFile(file).writeAll(bytes));
    }
    static void remove(JournalRun &run, const QString &file)
    {
        JournaledChange change(run, run.recordRemove(file));
        // Recorded before the removal, so undo can restore the file.
        change.finish(QFile::remove(file));
    }

    // out is cleared on each call, so a test sees only this undo's report. The result is 0 in the
    // runs fully taken back here and 1 when a file was left alone.
    int undo()
    {
        out.clear();
        QTextStream stream(&out);
        return undoLastRun(journal, stream, prompter);
    }

    QString native(const QString &name) const { return QDir::toNativeSeparators(path(name)); }

    QTemporaryDir m_dir;
    // The journal sits beside coll/, so tree() never sees journal files. It is also on the same
    // file system, which the hard-link test relies on.
    RepairJournal journal{m_dir.path() + QStringLiteral("/journal"), RepairJournal::kDefaultStoreLimit};
    ScriptedPrompter prompter;
    QString out;
};

TEST_F(RepairJournalTest, UndoOfRewriteMoveCreateAndRemoveGivesBackTheTreeByteForByte)
{
    put(QStringLiteral("a.zip"), "old bytes of a");
    put(QStringLiteral("b.zip"), "bytes of b");
    put(QStringLiteral("sub/c.zip"), "bytes of c");
    const Tree before = tree();
    {
        // The block ends the run before undo is called.
        const auto run = journal.beginRun(QStringLiteral("Test Repairs"));
        rewrite(*run, path(QStringLiteral("a.zip")), "new bytes of a, longer");
        move(*run, path(QStringLiteral("b.zip")), path(QStringLiteral("B renamed.zip")));
        create(*run, path(QStringLiteral("new.zip")), "made by the run");
        remove(*run, path(QStringLiteral("sub/c.zip")));
    }
    ASSERT_NE(tree(), before);
    ASSERT_EQ(journal.latestUndoable()->caption, QStringLiteral("Test Repairs"));

    // Undo takes the actions back newest first. The report begins with one "run" line ending in
    // the caption, then has one line per action with native separators: restore, remove, rename
    // from the new name to the old one, restore.
    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(prompter.messages.empty());
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("run\t")) && lines[0].endsWith(QStringLiteral("\tTest Repairs")));
    EXPECT_EQ(lines.mid(1), (QStringList{QStringLiteral("restore\t") + native(QStringLiteral("sub/c.zip")),
                                         QStringLiteral("remove\t") + native(QStringLiteral("new.zip")),
                                         QStringLiteral("rename\t") + native(QStringLiteral("B renamed.zip")) + u'\t'
                                             + native(QStringLiteral("b.zip")),
                                         QStringLiteral("restore\t") + native(QStringLiteral("a.zip"))}));

    // The run is taken back once; then there is nothing left.
    EXPECT_FALSE(journal.latestUndoable());
    // A second undo finds no run, still returns 0 and prints a single line.
    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(out, QStringLiteral("Nothing to undo.\n"));
}

TEST_F(RepairJournalTest, OldBytesOfARewriteAreKeptAsALinkOnTheSameFileSystem)
{
    put(QStringLiteral("a.zip"), "old");
    struct stat original;
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("a.zip"))).constData(), &original), 0);
    const auto run = journal.beginRun(QStringLiteral("Fix Zipfile"));
    run->recordRewrite(path(QStringLiteral("a.zip")));
    // Only recordRewrite is called and nothing is written. Some file in the journal folder must
    // already share the original's inode and device, which means the old bytes are kept as a hard
    // link rather than as a copy.
    QDirIterator it(journal.folder(), QDir::Files, QDirIterator::Subdirectories);
    bool linked = false;
    while (it.hasNext()) {
        struct stat kept;
        const QString file = it.next();
        linked = linked
                 || (::stat(QFile::encodeName(file).constData(), &kept) == 0 && kept.st_ino == original.st_ino
                     && kept.st_dev == original.st_dev);
    }
    EXPECT_TRUE(linked);
}

// How a file can differ from what the run left behind.
struct LaterChange
{
    // Names the test case in its generated name.
    const char *label;
    // Alters the file at the path after the run has ended.
    void (*change)(const QString &path);
};

// Saves the access and modification times, runs edit, then sets both times back, so the file
// differs from what the run left in content only.
void keepTime(const QString &path, void (*edit)(const QString &))
{
    struct stat st;
    ::stat(QFile::encodeName(path).constData(), &st);
    edit(path);
    // utimensat takes the access time first and the modification time second.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

class ChangedSinceTest : public RepairJournalTest, public ::testing::WithParamInterface<LaterChange>
{
};

// The run rewrites a.zip and moves b.zip to c.zip, and then c.zip is altered in one way. Undo
// restores a.zip, but it must not rename the altered c.zip back; it returns 1 and gives one
// warning.
TEST_P(ChangedSinceTest, FileChangedSinceTheRunIsLeftAloneAndTheOthersRestored)
{
    put(QStringLiteral("a.zip"), "old a");
    put(QStringLiteral("b.zip"), "bytes of b");
    {
        const auto run = journal.beginRun(QStringLiteral("Fix Zipfile"));
        rewrite(*run, path(QStringLiteral("a.zip")), "new a");
        move(*run, path(QStringLiteral("b.zip")), path(QStringLiteral("c.zip")));
    }
    GetParam().change(path(QStringLiteral("c.zip")));
    const QByteArray changed = testutil::readFile(path(QStringLiteral("c.zip")));

    EXPECT_EQ(undo(), 1);
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{QStringLiteral("Left alone, changed since the run: ") + native(QStringLiteral("c.zip"))});
    // a.zip has its old bytes again, c.zip keeps the altered content, and b.zip is not made again.
    EXPECT_EQ(tree(), (Tree{{QStringLiteral("a.zip"), "old a"}, {QStringLiteral("c.zip"), changed}}));
}

// Three ways the file can differ: a new size; the same ten-byte length and times but other bytes;
// or only a new time. Each one must count as a change.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedSinceTest,
    ::testing::Values(LaterChange{"size", [](const QString &p) { testutil::writeFile(p, "bytes of b and more"); }},
                      LaterChange{"bytes_only",
                                  [](const QString &p) {
                                      keepTime(p, [](const QString &q) { testutil::writeFile(q, "BYTES OF B"); });
                                  }},
                      LaterChange{"time_only",
                                  [](const QString &p) {
                                      // Both times are set to one fixed value, while the size and
                                      // bytes stay as the run left them.
                                      const struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
                                      ::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0);
                                  }}),
    [](const auto &info) { return std::string(info.param.label); });

// After the run, new files appear under the names the move and the removal freed. Undo must
// overwrite neither one; it warns about each and leaves the folder exactly as it found it.
TEST_F(RepairJournalTest, UndoNeverReplacesAFileMadeSince)
{
    put(QStringLiteral("b.zip"), "bytes of b");
    put(QStringLiteral("c.zip"), "bytes of c");
    {
        const auto run = journal.beginRun(QStringLiteral("Delete"));
        move(*run, path(QStringLiteral("b.zip")), path(QStringLiteral("b2.zip")));
        remove(*run, path(QStringLiteral("c.zip")));
    }
    put(QStringLiteral("b.zip"), "a new b");
    put(QStringLiteral("c.zip"), "a new c");
    const Tree before = tree();

    EXPECT_EQ(undo(), 1);
    EXPECT_EQ(tree(), before);
    // The warnings come newest action first: the removal of c.zip before the move of b.zip.
    EXPECT_EQ(
        prompter.texts(ScriptedPrompter::Kind::Warning),
        (QStringList{QStringLiteral("Not restored, a file is already there: ") + native(QStringLiteral("c.zip")),
                     QStringLiteral("Not restored, a file is already there: ") + native(QStringLiteral("b.zip"))}));
}

// Simulates a crash. One move is done and finished. One is recorded and made by hand without
// finish. One is recorded but never made, and one rewrite is recorded but never made. Undo renames
// back the two moves that show on disk, skips the one whose new name does not exist, and writes no
// restore line for the rewrite that never happened.
TEST_F(RepairJournalTest, RunCutShortUndoesWhatWasDoneAndWhatShows)
{
    for (const char *name : {"a.zip", "b.zip", "c.zip", "d.zip"})
        put(QString::fromLatin1(name), QByteArray("bytes of ") + name);
    const Tree before = tree();
    {
        // A crash: actions recorded, some made, none of the last three marked.
        const auto run = journal.beginRun(QStringLiteral("-fix"));
        move(*run, path(QStringLiteral("a.zip")), path(QStringLiteral("a2.zip")));
        run->recordMove(path(QStringLiteral("b.zip")), path(QStringLiteral("b2.zip")));
        QFile::rename(path(QStringLiteral("b.zip")), path(QStringLiteral("b2.zip")));
        run->recordMove(path(QStringLiteral("c.zip")), path(QStringLiteral("c2.zip")));
        run->recordRewrite(path(QStringLiteral("d.zip")));
    }
    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(tree(), before);
    // Two rename lines: a2.zip back to a.zip, and b2.zip back to b.zip.
    EXPECT_EQ(out.count(QStringLiteral("\nrename\t")), 2);
    EXPECT_EQ(out.count(QStringLiteral("\nrestore\t")), 0);
}

TEST_F(RepairJournalTest, FailedJournalWriteStopsTheChangeAndUndoRestoresWhatWasDone)
{
    for (const char *name : {"a.zip", "b.zip", "c.zip"})
        put(QString::fromLatin1(name), QByteArray("bytes of ") + name);
    const Tree before = tree();
    {
        const auto run = journal.beginRun(QStringLiteral("-fix"));
        move(*run, path(QStringLiteral("a.zip")), path(QStringLiteral("a2.zip")));
        {
            // The disk fills during the next record: half the line goes out, then nothing.
            bool full = false;
            // The hook sees every file step. For writes to journal.tsv, the first call halves the
            // byte count and reports success, which leaves a half-written line, and every later
            // call fails with ENOSPC. Other files and steps are left alone.
            FileFaultScope faults([&full](const QString &file, FileStep step, qint64 &bytes) {
                if (!file.endsWith(QStringLiteral("journal.tsv")) || step != FileStep::Write)
                    return 0;
                if (full)
                    return ENOSPC;
                full = true;
                // bytes is passed by reference, so halving it shortens the write.
                bytes /= 2;
                return 0;
            });
            // Recording b.zip's move throws OperationError, so the rename is never made and b.zip
            // stays where it was.
            EXPECT_THROW(move(*run, path(QStringLiteral("b.zip")), path(QStringLiteral("b2.zip"))), OperationError);
        }
        // Once the scope ends the faults are gone, and the same run records and makes one more
        // move. Undo still finds both finished moves despite the broken record between them, as
        // the two rename lines show.
        move(*run, path(QStringLiteral("c.zip")), path(QStringLiteral("c2.zip")));
    }
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("b.zip"))));
    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(out.count(QStringLiteral("\nrename\t")), 2);
}

// A journal on another file system keeps copies, not links: written whole
// or not at all, and a copy the disk cannot take stops the rewrite.
TEST_F(RepairJournalTest, CopyIntoAStoreOnAnotherFileSystemIsWholeOrStopsTheChange)
{
    // QTemporaryDir fills in the XXXXXX; the folder under /dev/shm is only used when it lies on
    // another device than the collection.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tarvolend-journal-XXXXXX"));
    struct stat collection
    {
    }, store{};
    put(QStringLiteral("a.zip"), "old bytes of a");
    put(QStringLiteral("b.zip"), "old bytes of b");
    // Skips unless the folder was made, both stat calls work and the device numbers differ.
    if (!elsewhere.isValid() || ::stat(QFile::encodeName(path(QStringLiteral("a.zip"))).constData(), &collection) != 0
        || ::stat(QFile::encodeName(elsewhere.path()).constData(), &store) != 0 || collection.st_dev == store.st_dev)
        GTEST_SKIP() << "no second file system for the journal";
    RepairJournal far(elsewhere.path() + QStringLiteral("/journal"), RepairJournal::kDefaultStoreLimit);
    const Tree before = tree();
    {
        const auto run = far.beginRun(QStringLiteral("Fix Zipfile"));
        // a.zip's old bytes are copied into the far store without trouble.
        rewrite(*run, path(QStringLiteral("a.zip")), "new bytes of a");
        // The store's disk fills while b.zip is copied in.
        FileFaultScope faults([](const QString &file, FileStep step, qint64 &) {
            // Every write to a path containing /store/ fails with ENOSPC, so only copying into the
            // store is hit.
            return file.contains(QStringLiteral("/store/")) && step == FileStep::Write ? ENOSPC : 0;
        });
        // Recording b.zip's rewrite throws, so the rewrite never happens and b.zip keeps its
        // bytes.
        EXPECT_THROW(run->recordRewrite(path(QStringLiteral("b.zip"))), OperationError);
    }
    EXPECT_EQ(testutil::readFile(path(QStringLiteral("b.zip"))), QByteArray("old bytes of b"));
    // No partial copy is left in the store.
    QDirIterator it(elsewhere.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(it.next().contains(QStringLiteral(".tlw-")));

    out.clear();
    QTextStream stream(&out);
    // Undo on the far journal brings back a.zip from its copy; the failed record leaves nothing to
    // take back.
    EXPECT_EQ(undoLastRun(far, stream, prompter), 0);
    EXPECT_EQ(tree(), before);
}

TEST_F(RepairJournalTest, StoreOverItsLimitDropsTheOldestRunsWithALogLine)
{
    // Each run below keeps one 60-byte file. Two runs' worth, 120, is already over the limit of
    // 100, so each new run drops older runs until only the newest remains.
    journal.setStoreLimit(100);
    for (const char *name : {"a.zip", "b.zip", "c.zip"}) {
        put(QString::fromLatin1(name), QByteArray(60, 'x'));
        const auto run = journal.beginRun(QStringLiteral("Delete ") + QString::fromLatin1(name));
        remove(*run, path(QString::fromLatin1(name)));
    }
    const std::vector<JournalRunSummary> runs = journal.undoableRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().caption, QStringLiteral("Delete c.zip"));
    const QString log = QString::fromUtf8(testutil::readFile(journal.logPath()));
    // One log line for each dropped run.
    EXPECT_EQ(log.count(u'\n'), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("dropped the run \"Delete a.zip\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("dropped the run \"Delete b.zip\"")));

    // Only the newest removal can still be undone: c.zip comes back, while a.zip and b.zip are
    // gone for good.
    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(tree(), (Tree{{QStringLiteral("c.zip"), QByteArray(60, 'x')}}));
}

TEST_F(RepairJournalTest, ListShowsUndoableRunsNewestFirst)
{
    put(QStringLiteral("a.zip"), "a");
    {
        const auto run = journal.beginRun(QStringLiteral("Rename Manually"));
        move(*run, path(QStringLiteral("a.zip")), path(QStringLiteral("b.zip")));
    }
    {
        // A command that changed nothing leaves no run.
        const auto run = journal.beginRun(QStringLiteral("Forget"));
    }
    {
        const auto run = journal.beginRun(QStringLiteral("Move Home"));
        move(*run, path(QStringLiteral("b.zip")), path(QStringLiteral("c.zip")));
    }
    QString listed;
    QTextStream stream(&listed);
    // listRuns prints one line per undoable run, newest first, ending in the caption and the
    // number of actions, here 1 each.
    EXPECT_EQ(listRuns(journal, stream), 0);
    // QTextStream buffers, so it is flushed before listed is read.
    stream.flush();
    const QStringList lines = listed.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("run\t")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tMove Home\t1")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tRename Manually\t1")));

    // A journal with an empty folder path lists no runs and gives the same "Nothing to undo."
    // line.
    RepairJournal off{QString(), RepairJournal::kDefaultStoreLimit};
    listed.clear();
    EXPECT_EQ(listRuns(off, stream), 0);
    stream.flush();
    EXPECT_EQ(listed, QStringLiteral("Nothing to undo.\n"));
}

} // namespace
