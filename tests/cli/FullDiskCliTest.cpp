/*
 * Checks that ZIP edits through ZipEditor, and the -fixdat, -audit -report and -maked@ts outputs,
 * fail on a full disk and leave the earlier file byte for byte unchanged. The failure must come
 * with a message naming the file and the system's no-space text, and with no work file left beside
 * it. One test reports a full disk through FileFaultScope at three points where it can show, so it
 * runs on any machine. The FullDiskCli fixture instead mounts a 64 kB tmpfs, which needs root, and
 * fills it with filler files before each write. Both paths share kZipEdits and the checks in
 * expectEditFailsAndKeepsTheZip.
 */
#include "archive/ZipEditor.h"
#include "base/OperationError.h"
#include "base/ReplaceFile.h"
#include "cli/ProgramCopy.h"
#include "common/CliRunner.h"
#include "common/FileFaults.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The ENOSPC text as systemErrorText gives it, so tests can look for it inside error messages.
const QString kNoSpace = systemErrorText(ENOSPC);

// Bytes deflate cannot shrink, the same on every run.
QByteArray noise(qsizetype size, quint32 seed = 12345)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes) {
        // A linear congruential step with the common rand() constants. The top byte of each state
        // goes out because the low bits of such a generator repeat quickly. A fixed seed yields
        // the same bytes on every run.
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return bytes;
}

QByteArray smallZip()
{
    // Two entries and a ZIP comment, well under 24000 bytes, so the tests treat it as a small ZIP.
    return ZipBuilder()
        .add(u"README.TXT"_s, "read me", 0x28216000u)
        .add(u"GAME.EXE"_s, noise(900), 0x28216000u)
        .setComment("kept")
        .build();
}

// A ZIP of about 30 kB whose rewrite runs out near its end on the disk below.
QByteArray largeZip()
{
    ZipBuilder b;
    // Six incompressible 5000-byte entries with seeds 1 to 6, so no two hold the same data and the
    // file comes to more than 24000 bytes.
    for (int i = 0; i < 6; ++i)
        b.add(u"PART%1.BIN"_s.arg(i), noise(5000, quint32(i + 1)), 0x28216000u);
    return b.build();
}

// The ZIP edits a curator makes, each one close() of the editor.
struct ZipEdit
{
    // Names the edit in failure messages.
    const char *label;
    // Makes the ZIP that the edit starts from.
    std::function<QByteArray()> zip;
    // Changes the open editor; the file is written only at close().
    std::function<void(ZipEditor &)> edit;
};

// Index 0 is README.TXT in smallZip, and index 5 is the last of largeZip's six entries.
const ZipEdit kZipEdits[] = {
    {"delete an entry", smallZip, [](ZipEditor &e) { e.deleteEntries({0}); }},
    {"rename an entry", smallZip, [](ZipEditor &e) { e.renameEntry(0, u"READ.ME"_s); }},
    {"touch an entry", smallZip, [](ZipEditor &e) { e.setEntryDosTime(0, 0x2a216000u); }},
    {"rename in a large ZIP", largeZip, [](ZipEditor &e) { e.renameEntry(5, u"LAST.BIN"_s); }},
};

// No work file is left beside the file.
void expectNoWorkFile(const QString &path)
{
    // Work file names start with a dot and contain .tlw-, so QDir::Hidden is needed to list them,
    // and any match fails the test.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList({u".*.tlw-*"_s}, QDir::Files | QDir::Hidden),
              QStringList());
}

void expectEditFailsAndKeepsTheZip(const ZipEdit &edit, const QString &zip, const QByteArray &before)
{
    // If close() returns instead of throwing, ADD_FAILURE records it, and the byte comparison
    // below still runs.
    ZipEditor editor;
    editor.openForUpdate(zip);
    edit.edit(editor);
    try {
        editor.close();
        ADD_FAILURE() << edit.label << ": the write did not fail";
    } catch (const OperationError &error) {
        EXPECT_TRUE(error.message().contains(zip)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(kNoSpace)) << error.message().toStdString();
    }
    // Compared with the bytes written before the edit, so nothing of the new content may have
    // reached the ZIP.
    EXPECT_TRUE(testutil::sameBytes(before, testutil::readFile(zip))) << edit.label;
}

// The same edits through the system-call seam: on every machine.
TEST(FullDiskInProcess, ZipEditsKeepTheOldZipWhereverTheDiskSaysItIsFull)
{
    // Each edit is tried at each of the three points where a full disk can show: during write, at
    // sync and close, or only at close.
    for (const ZipEdit &edit : kZipEdits) {
        for (const FullDiskShows shows :
             {FullDiskShows::AtWrite, FullDiskShows::AtSyncAndClose, FullDiskShows::AtCloseOnly}) {
            // A fresh folder and ZIP for each case, so a work file left by one case cannot change
            // another case's result.
            QTemporaryDir dir;
            const QString zip = dir.filePath(u"GAME.ZIP"_s);
            const QByteArray before = edit.zip();
            testutil::writeFile(zip, before);
            // Room for all of the new ZIP but its last 12 kB (or half of a small one).
            const qint64 room = before.size() > 24000 ? before.size() - 12000 : before.size() / 2;
            // Declared in the loop body, so it lives for one case only.
            const FileFaultScope full(diskFullAfter(room, shows));
            expectEditFailsAndKeepsTheZip(edit, zip, before);
            expectNoWorkFile(zip);
        }
    }
}

// A real full disk: a 64 kB memory file system mounted for the test, which
// needs root (or leave to mount). Unmounted whatever happens.
class FullDiskCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Mounting needs root; without it the fixture skips, and TearDown finds mounted false.
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        ASSERT_TRUE(mountPoint.isValid());
        // A tmpfs of at most 64 kB is mounted on the temporary folder, and a failed mount skips
        // the test with the system's error text.
        if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << systemErrorText(errno).toStdString();
        // Set only after a successful mount, so TearDown unmounts nothing it did not mount.
        mounted = true;
        disk = mountPoint.path();

        exe = copyProgramInto(program.path());
        ASSERT_FALSE(exe.isEmpty());
        // The ZIPs and DAT live in data on the normal disk, and only the outputs under test go to
        // the small one.
        zips = data.path() + u"/zips"_s;
        // A DAT that lists games the folder lacks, so the fixdat and report have much to say.
        QByteArray dat = "\xEF\xBB\xBFTarvolend (\r\n\tName:Set\r\n\tDescription: d\r\n\tVersion: 1\r\n\tDate: x\r\n"
                         "\tAuthor: a\r\n\tHomepage: h\r\n\tComment: c\r\n";
        for (int i = 0; i < 400; ++i)
            dat += QStringLiteral("\r\ngame (\r\n\tname \"Missing%1.zip\"\r\n\tfile ( name M%1.EXE size 5 date "
                                  "1994/12/04 12:00:00 crc 12345678 )\r\n)\r\n")
                       .arg(i)
                       .toUtf8();
        testutil::writeFile(data.path() + u"/set.dat"_s, dat);
        // Have.zip is not among the DAT's games, so all 400 of them are missing.
        ASSERT_TRUE(ZipBuilder().add(u"A.EXE"_s, "alpha", 0x1D846000u).write(zips + u"/Have.zip"_s));
    }

    void TearDown() override
    {
        if (mounted) {
            // MNT_DETACH unmounts even if a file there is still held. TearDown runs before the
            // members are destroyed, so mountPoint then removes a plain folder.
            EXPECT_EQ(::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH), 0);
        }
    }

    // Fills the disk in 4 kB files, then frees free bytes again.
    void fill(qint64 free = 0)
    {
        QDir().mkpath(disk + u"/filler"_s);
        const QByteArray block(4096, 'f');
        for (int i = 0;; ++i) {
            QFile f(disk + u"/filler/%1"_s.arg(i));
            // Stops at the first file that cannot be opened, written in full or flushed, and
            // deletes that partial file, so each remaining filler file is a whole 4096-byte block.
            if (!f.open(QIODevice::WriteOnly) || f.write(block) != block.size() || !f.flush()) {
                f.remove();
                break;
            }
        }
        // Then deletes files from filler/0 upward until free bytes are returned. For example,
        // fill(4096) removes one file, fill(18000) removes five (20480 bytes), and fill() removes
        // none.
        for (int i = 0; free > 0 && QFile::remove(disk + u"/filler/%1"_s.arg(i)); ++i)
            free -= 4096;
    }

    CliResult run(const QStringList &args) { return runCli(exe, args, config.path()); }

    // The checks shared by the command-line runs: a non-zero exit, stderr naming the path and the
    // no-space text, the old bytes kept, and no work file left.
    void expectRefusedAndKept(const CliResult &r, const QString &path, const QByteArray &before)
    {
        EXPECT_NE(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.err.contains(path.toUtf8())) << r.err.constData();
        EXPECT_TRUE(r.err.contains(kNoSpace.toUtf8())) << r.err.constData();
        EXPECT_TRUE(testutil::sameBytes(before, testutil::readFile(path)));
        expectNoWorkFile(path);
    }

    QTemporaryDir mountPoint;
    bool mounted = false;
    QString disk;
    QTemporaryDir program;
    QTemporaryDir data;
    QTemporaryDir config;
    QString exe;
    QString zips;
};

TEST_F(FullDiskCli, ZipEditsKeepTheOldZip)
{
    for (const ZipEdit &edit : kZipEdits) {
        const QString folder = disk + u"/zips"_s;
        // Clears the ZIP folder and the filler left by the previous edit, so each edit starts on
        // an empty disk. QDir reports success when a folder is already gone, so the first pass
        // also gets through.
        ASSERT_TRUE(QDir(folder).removeRecursively() && QDir(disk + u"/filler"_s).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString zip = folder + u"/GAME.ZIP"_s;
        const QByteArray before = edit.zip();
        testutil::writeFile(zip, before);
        // Leaves free 12000 bytes less than the large ZIP's size, about 18 kB for 30 kB, and
        // nothing for the small one, so the rewrite runs out partway.
        fill(before.size() > 24000 ? before.size() - 12000 : 0);
        expectEditFailsAndKeepsTheZip(edit, zip, before);
        expectNoWorkFile(zip);
    }
}

TEST_F(FullDiskCli, FixDatAndReportKeepTheOldFileAndExitNonZero)
{
    const QString fixDat = disk + u"/fix/fix.dat"_s;
    const QString report = disk + u"/report/report.txt"_s;
    QDir().mkpath(disk + u"/fix"_s);
    QDir().mkpath(disk + u"/report"_s);
    // The old outputs are written before the disk is filled, so each run has a file to replace and
    // no room to replace it.
    testutil::writeFile(fixDat, "the old fixdat");
    testutil::writeFile(report, "the old report");
    fill();
    expectRefusedAndKept(run({u"-fixdat"_s, data.path() + u"/set.dat"_s, zips, fixDat}), fixDat, "the old fixdat");
    expectRefusedAndKept(run({u"-audit"_s, data.path() + u"/set.dat"_s, zips, u"-report"_s, report}), report,
                         "the old report");
}

TEST_F(FullDiskCli, MakeDatsKeepsTheOldDatAndExitsNonZero)
{
    const QString dats = disk + u"/dats"_s;
    QDir().mkpath(dats);
    // A DAT block of about 14 kB.
    ZipBuilder many;
    for (int i = 0; i < 200; ++i)
        many.add(u"FILE%1.TXT"_s.arg(i), "x", 0x1D846000u);
    // Overwrites SetUp's Have.zip with 200 one-byte entries; zips stays on the normal disk.
    ASSERT_TRUE(many.write(zips + u"/Have.zip"_s));
    const QByteArray d = data.path().toUtf8();
    // mirror.cfg beside the copied program sends the DATs to the tmpfs and reads the sources from
    // data/zips, with an empty logFile.
    testutil::writeFile(program.path() + u"/mirror.cfg"_s, "<datPath>\n" + disk.toUtf8()
                                                               + "/dats\n</datPath>\n"
                                                                 "<sourcePath>\n"
                                                               + d
                                                               + "/zips\n</sourcePath>\n"
                                                                 "<logFile>\n</logFile>\n");
    const QString dat = dats + u"/Have.dat"_s;
    testutil::writeFile(dat, "the old dat");
    // The ZIP is newer than its DAT: the run rebuilds it.
    QFile zip(zips + u"/Have.zip"_s);
    ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
    // A day in the future keeps the ZIP newer than the DAT just written.
    ASSERT_TRUE(zip.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    zip.close();
    // Room for small files (a lock, the header), none for the DAT.
    fill(4096);
    const CliResult r = run({u"-maked@ts"_s, u"mirror.cfg"_s});
    expectRefusedAndKept(r, dat, "the old dat");
}

} // namespace
