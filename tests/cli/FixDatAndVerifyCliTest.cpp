/*
 * Drives the copied program through its -fixdat and -audit -verify modes and reads the results
 * back. SetUp builds a small DAT and a folder of ZIPs, and a test that needs other inputs writes
 * them over these before it runs. The fixture gives each test a fresh copy of the executable, a
 * data folder holding set.dat and zips, and its own configuration folder. A fixdat is checked
 * either by loading it back into a Catalogue with readDat or by searching its written bytes.
 * Verify output is checked by splitting the tab-separated rows on stdout and by matching the
 * message on stderr.
 */
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"
#include "cli/ProgramCopy.h"
#include "common/CliRunner.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A DAT of three games: one whose ZIP is absent, one whose ZIP lacks a file
// and one perfect; the fixdat must list the first whole and the second's
// missing file, in either format.
class FixDatCli : public ::testing::Test
{
protected:
    // Runs before each test, so every test starts from the same three games: Have.zip complete,
    // Part.zip lacking P.DAT, and Gone.zip absent from the folder.
    void SetUp() override
    {
        // The copy sits in program beside the ignore list that copyProgramInto writes,
        // min_filesize = 0. An empty result means the copy failed, so ASSERT stops the test rather
        // than running an empty path.
        exe = copyProgramInto(program.path());
        ASSERT_FALSE(exe.isEmpty());
        const QString zips = data.path() + u"/zips"_s;
        ASSERT_TRUE(QDir().mkpath(zips));
        const quint32 time = 0x1D846000; // 1994/12/04 12:00:00
        ASSERT_TRUE(
            ZipBuilder().add(u"A.EXE"_s, "alpha", time).add(u"A.DAT"_s, "data", time).write(zips + u"/Have.zip"_s));
        // Part.zip holds P.EXE with the same content the DAT lists, so only P.DAT counts as
        // missing from it.
        ASSERT_TRUE(ZipBuilder().add(u"P.EXE"_s, "partial", time).write(zips + u"/Part.zip"_s));
        // Builds one DAT file line from real content, so its size and CRC agree with what
        // ZipBuilder stores. For example, "lost part" gives size 9 and its CRC as eight upper-case
        // hex digits. The date string matches the time given to the ZIP entries.
        const auto line = [](const char *name, const QByteArray &content) {
            return QStringLiteral("\tfile ( name %1 size %2 date 1994/12/04 12:00:00 crc %3 )\r\n")
                .arg(QString::fromLatin1(name), QString::number(content.size()),
                     QString::asprintf("%08X", ZipBuilder::crc32(content)))
                .toUtf8();
        };
        // A UTF-8 BOM and a header block with CRLF line ends, then Gone, Part and Have in that
        // order. Have lists A.DAT before A.EXE, the reverse of the order inside Have.zip.
        dat = "\xEF\xBB\xBFTarvolend (\r\n\tName:Set\r\n\tDescription: d\r\n\tVersion: 1\r\n\tDate: x\r\n"
              "\tAuthor: a\r\n\tHomepage: h\r\n\tComment: c\r\n"
              "\r\ngame (\r\n\tname \"Gone.zip\"\r\n"
              + line("G.EXE", "gone") + line("G.TXT", "gone text") + ")\r\n\r\ngame (\r\n\tname \"Part.zip\"\r\n"
              + line("P.EXE", "partial") + line("P.DAT", "lost part") + ")\r\n\r\ngame (\r\n\tname \"Have.zip\"\r\n"
              + line("A.DAT", "data") + line("A.EXE", "alpha") + ")\r\n";
        testutil::writeFile(data.path() + u"/set.dat"_s, dat);
    }

    QTemporaryDir program;
    // Holds set.dat and the zips folder; data.path() is built into every argument list.
    QTemporaryDir data;
    // Passed to each runCli call as the configuration folder.
    QTemporaryDir config;
    QString exe;
    // The DAT bytes as written, kept so a test can cut the header out of them and write a DAT of
    // its own.
    QByteArray dat;
};

TEST_F(FixDatCli, ListsMissingGamesAndFilesInBothFormats)
{
    // The output's extension picks the format. The same run is made once for fix.dat and once for
    // fix.xml, and each file must load back to the same two games.
    for (const QString &name : {u"fix.dat"_s, u"fix.xml"_s}) {
        const QString out = data.path() + u'/' + name;
        const CliResult r =
            runCli(exe, {u"-fixdat"_s, data.path() + u"/set.dat"_s, data.path() + u"/zips"_s, out}, config.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // The 2 games are Gone and Part. The 3 files are Gone's two plus Part's P.DAT; Have adds
        // nothing.
        EXPECT_EQ(r.out, "Missing: 2 games, 3 files\n");

        Catalogue fix;
        fix.datPath = out;
        ScriptedPrompter prompter;
        ASSERT_EQ(readDat(fix, prompter, true).status, DatReadResult::Status::Loaded) << name.toStdString();
        ASSERT_EQ(fix.gameCount, 2u);
        // Games keep the DAT's order, Gone before Part, and G.TXT stays second as it was listed.
        EXPECT_EQ(fix.findGame(0)->name, u"Gone.zip"_s);
        ASSERT_EQ(fix.findGame(0)->files.size(), 2u);
        EXPECT_EQ(fix.findGame(0)->files[1].name, u"G.TXT"_s);
        EXPECT_EQ(fix.findGame(1)->name, u"Part.zip"_s);
        ASSERT_EQ(fix.findGame(1)->files.size(), 1u);
        EXPECT_EQ(fix.findGame(1)->files[0].name, u"P.DAT"_s);
        // Size 9 is the length of "lost part", and the DOS time equals the one set on the ZIP
        // entries, so the missing file's size and date come through from the source line.
        EXPECT_EQ(fix.findGame(1)->files[0].size, 9u);
        EXPECT_EQ(fix.findGame(1)->files[0].dosDateTime, 0x1D846000u);
    }
}

// An XML DAT without dates, with an empty file the collection lacks and a
// machine without roms: the fixdat holds what peers accept, in both formats.
TEST_F(FixDatCli, EmptyFilesFilelessGamesAndUndatedXmlGiveWhatPeersAccept)
{
    // QByteArray::number writes the P.EXE CRC in lower-case hex and drops leading zeros, so
    // rightJustified pads it to eight digits. Empty.rom has size 0 and CRC 00000000, and Device
    // has no rom elements.
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<datafile><header><name>Set</name></header>\n"
                           "<game name=\"Part\"><rom name=\"P.EXE\" size=\"7\" crc=\""
                           + QByteArray::number(ZipBuilder::crc32("partial"), 16).rightJustified(8, '0')
                           + "\"/><rom name=\"Empty.rom\" size=\"0\" crc=\"00000000\"/></game>\n"
                             "<machine name=\"Device\"></machine>\n</datafile>\n";
    testutil::writeFile(data.path() + u"/set.xml"_s, xml);
    for (const QString &name : {u"fix.dat"_s, u"fix.xml"_s}) {
        const QString out = data.path() + u'/' + name;
        const CliResult r =
            runCli(exe, {u"-fixdat"_s, data.path() + u"/set.xml"_s, data.path() + u"/zips"_s, out}, config.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // Part.zip from SetUp has a matching P.EXE, so only Empty.rom is missing; the fileless
        // Device adds no game to the count.
        EXPECT_EQ(r.out, "Missing: 1 games, 1 files\n");
        const QByteArray written = testutil::readFile(out);
        // A machine without roms is left out of both formats.
        EXPECT_FALSE(written.contains("Device")) << name.toStdString();
        if (name.endsWith(u".xml"_s)) {
            EXPECT_TRUE(written.contains("<rom name=\"Empty.rom\" size=\"0\" crc=\"00000000\"/>"))
                << written.constData();
        } else {
            // The XML gives no date, so the DAT form writes 1980/01/01 00:00:00 for the file.
            EXPECT_TRUE(written.contains("\tfile ( name Empty.rom size 0 date 1980/01/01 00:00:00 crc 00000000 )\r\n"))
                << written.constData();
        }
    }
}

TEST_F(FixDatCli, BadArgumentsAndAMissingFolderExitWithTwo)
{
    // This run lacks the folder and output arguments, so it stops with the usage text on stderr.
    const CliResult usage = runCli(exe, {u"-fixdat"_s, data.path() + u"/set.dat"_s}, config.path());
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err, "Usage: -fixdat DAT FOLDER OUT [-recurse]\n");
    const QString out = data.path() + u"/fix.dat"_s;
    // A folder that does not exist also gives exit code 2, and no output file is created.
    const CliResult folder =
        runCli(exe, {u"-fixdat"_s, data.path() + u"/set.dat"_s, data.path() + u"/nowhere"_s, out}, config.path());
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(FixDatCli, VerifyMarksTheZipWhoseDataDoNotMatch)
{
    const QString zips = data.path() + u"/zips"_s;
    // Broken.zip is a byte copy of Have.zip with the first 'a' of "alpha" in its bytes made upper
    // case. Its directory still describes A.EXE, but the data no longer match the recorded CRC.
    QByteArray broken = testutil::readFile(zips + u"/Have.zip"_s);
    broken[broken.indexOf("alpha")] = 'A';
    testutil::writeFile(zips + u"/Broken.zip"_s, broken);
    const CliResult r = runCli(exe, {u"-audit"_s, data.path() + u"/set.dat"_s, zips, u"-verify"_s}, config.path());
    // Damage found by -verify shows in the rows and on stderr, while the exit code stays 0.
    EXPECT_EQ(r.exitCode, 0);
    const QList<QByteArray> rows = r.out.trimmed().split('\n');
    // The folder holds three ZIPs. Gone.zip is not in it and gets no row.
    ASSERT_EQ(rows.size(), 3);
    // Rows by name, ignoring case: Broken, Have, Part.
    EXPECT_TRUE(rows[0].startsWith("zip\t0x000080|2\tBroken.zip\t")) << rows[0].constData();
    EXPECT_TRUE(rows[0].endsWith("\tbad"));
    EXPECT_TRUE(rows[1].startsWith("zip\t0x009900|2\tHave.zip\tperfect!\t")) << rows[1].constData();
    EXPECT_TRUE(rows[1].endsWith("\tok"));
    // Part.zip's data are intact, so it verifies ok even though a file is missing from it.
    EXPECT_TRUE(rows[2].endsWith("\tok"));
    // The message names the ZIP's full path and the one entry whose data failed.
    EXPECT_EQ(r.err, "Damaged ZIP file: " + zips.toUtf8() + "/Broken.zip (data do not match the directory: A.EXE)\n");
}

// Nothing could be loaded, so nothing can be said to be missing: the run
// fails and an earlier fixdat stays as it was.
TEST_F(FixDatCli, ADatRefusedAtItsFirstGameFailsAndKeepsTheOldOutput)
{
    // Everything before the first game block, so the new DAT keeps the header and holds only the
    // one game written below.
    const QByteArray header = dat.left(dat.indexOf("\r\ngame ("));
    testutil::writeFile(data.path() + u"/set.dat"_s,
                        header
                            + "\r\ngame (\r\n\tname \"Broken.zip\"\r\n\tfile ( name X size 1 date "
                              "2000/01/01 00:00:00 crc 123 )\r\n)\r\n");
    const QString out = data.path() + u"/fix.dat"_s;
    // A file already at the output path shows that a failed run leaves it byte for byte as it was.
    testutil::writeFile(out, "earlier fixdat");
    const CliResult r =
        runCli(exe, {u"-fixdat"_s, data.path() + u"/set.dat"_s, data.path() + u"/zips"_s, out}, config.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, QByteArray());
    // endsWith leaves room for earlier lines about the refused game; the last line names the DAT's
    // path.
    EXPECT_TRUE(r.err.endsWith("No game could be loaded from " + data.path().toUtf8() + "/set.dat\n"))
        << r.err.constData();
    EXPECT_EQ(testutil::readFile(out), "earlier fixdat");
}

// Each directory record is checked from its own local header: a damaged
// entry cannot hide behind a sound one of the same listing name, nor data
// inside a folder entry.
TEST_F(FixDatCli, VerifyFindsDamageThatANameLookupHides)
{
    const QString zips = data.path() + u"/zips"_s;
    // crc is the true CRC with its lowest bit flipped, and overrideCrc = damaged decides whether
    // the entry uses that wrong value.
    const auto entry = [](const QByteArray &name, const QByteArray &content, bool damaged) {
        ZipBuilder::Entry e;
        e.rawName = name;
        e.data = content;
        e.overrideCrc = damaged;
        e.crc = ZipBuilder::crc32(content) ^ 1u;
        return e;
    };
    // Twice.zip lists A.EXE twice, with the first copy damaged; a check that found entries by name
    // could reach the sound second copy and pass it.
    ASSERT_TRUE(ZipBuilder()
                    .add(entry("A.EXE", "alpha", true))
                    .add(entry("A.EXE", "alpha", false))
                    .add(entry("A.DAT", "data", false))
                    .write(zips + u"/Twice.zip"_s));
    // The two names differ only in slash and backslash, and the forward-slash copy is the damaged
    // one.
    ASSERT_TRUE(ZipBuilder()
                    .add(entry("SUB/A.EXE", "alpha", true))
                    .add(entry("SUB\\A.EXE", "alpha", false))
                    .write(zips + u"/Slashes.zip"_s));
    // A folder entry, SUB/, that still holds data with a wrong CRC.
    ASSERT_TRUE(ZipBuilder()
                    .add(entry("SUB/", "hidden", true))
                    .add(entry("A.EXE", "alpha", false))
                    .write(zips + u"/Folder.zip"_s));
    // The folder also holds Have.zip and Part.zip from SetUp, and neither may appear among the bad
    // rows.
    const CliResult r = runCli(exe, {u"-audit"_s, data.path() + u"/set.dat"_s, zips, u"-verify"_s}, config.path());
    EXPECT_EQ(r.exitCode, 0);
    QStringList bad;
    // Column 2 is the ZIP name and the last column is the verify result, as in the rows checked in
    // the previous test.
    for (const QByteArray &row : r.out.trimmed().split('\n')) {
        const QList<QByteArray> cells = row.split('\t');
        if (cells.last() == "bad")
            bad << QString::fromUtf8(cells[2]);
    }
    // Sorted so the comparison does not depend on row order.
    bad.sort();
    EXPECT_EQ(bad, (QStringList{u"Folder.zip"_s, u"Slashes.zip"_s, u"Twice.zip"_s})) << r.out.constData();
}

} // namespace
