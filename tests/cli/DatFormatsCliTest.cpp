/*
 * Audits one small collection against the same catalogue written as the program's own DAT, as XML
 * and as clrmamepro text, plain and inside ZIPs. Every form must give exactly the standard output
 * of the program's own format. A -fixdat run on a zipped clrmamepro DAT must write only what is
 * missing and keep its hashes and paths, in either output form. The errors for a cut-off DAT, a
 * DAT with no readable block and a ZIP holding two DATs are also checked. The fixture builds the
 * ZIP folder, and audit() writes each catalogue beside it before running the copied program.
 */
#include "cli/ProgramCopy.h"
#include "common/CliRunner.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One small collection audited against one catalogue written four ways: in
// our format, as XML, as clrmamepro text, and zipped. Every line of the
// audit must come out the same.
class DatFormatsCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exe = copyProgramInto(program.path());
        ASSERT_FALSE(exe.isEmpty());
        zips = data.path() + u"/zips"_s;
        ASSERT_TRUE(QDir().mkpath(zips));
        const quint32 time = 0x1D846000; // 1994/12/04 12:00:00
        // Perfect, missing a file, with a wrong date, and misnamed.
        ASSERT_TRUE(ZipBuilder()
                        .add(u"GAME/GAME.EXE"_s, "alpha", time)
                        .add(u"READ ME (1).TXT"_s, "notes", time)
                        .write(zips + u"/Alpha (1990)(Maker).zip"_s));
        // Beta.zip lacks the B.DAT the catalogues list. Gamma.zip's entry carries a time other
        // than the catalogue's date. Unknown.zip holds D.EXE, which the catalogues list under
        // Delta.
        ASSERT_TRUE(ZipBuilder().add(u"B.EXE"_s, "beta", time).write(zips + u"/Beta.zip"_s));
        ASSERT_TRUE(ZipBuilder().add(u"C.EXE"_s, "gamma", 0x1D856000).write(zips + u"/Gamma.zip"_s));
        ASSERT_TRUE(ZipBuilder().add(u"D.EXE"_s, "delta", time).write(zips + u"/Unknown.zip"_s));
    }

    // Gives lowercase hex with no leading zeros, so callers pad it to eight digits. For example,
    // 0x0A1B2C3D comes out as "a1b2c3d" and rightJustified makes it "0a1b2c3d".
    static QByteArray crc(const QByteArray &content) { return QByteArray::number(ZipBuilder::crc32(content), 16); }

    // The program's own format uses CRLF lines, a Tarvolend header, game names ending in .zip,
    // backslash paths and uppercase CRCs after a fixed date.
    QByteArray ours() const
    {
        const auto line = [](const char *name, const QByteArray &content) {
            return "\tfile ( name " + QByteArray(name) + " size " + QByteArray::number(content.size())
                   + " date 1994/12/04 12:00:00 crc " + crc(content).rightJustified(8, '0').toUpper() + " )\r\n";
        };
        return "Tarvolend (\r\n\tName:Set\r\n\tDescription: d\r\n\tVersion: 1\r\n\tDate: x\r\n\tAuthor: a\r\n"
               "\tHomepage: h\r\n\tComment: c\r\n"
               "\r\ngame (\r\n\tname \"Alpha (1990)(Maker).zip\"\r\n"
               + line("GAME\\GAME.EXE", "alpha") + line("READ ME (1).TXT", "notes") + ")\r\n"
               + "\r\ngame (\r\n\tname \"Beta.zip\"\r\n" + line("B.EXE", "beta") + line("B.DAT", "lost") + ")\r\n"
               + "\r\ngame (\r\n\tname \"Gamma.zip\"\r\n" + line("C.EXE", "gamma") + ")\r\n"
               + "\r\ngame (\r\n\tname \"Delta.zip\"\r\n" + line("D.EXE", "delta") + ")\r\n";
    }

    // The XML form names games without .zip, uses forward slashes in rom paths and keeps CRCs
    // lowercase.
    QByteArray xml() const
    {
        const auto rom = [](const char *name, const QByteArray &content) {
            return "  <rom name=\"" + QByteArray(name) + "\" size=\"" + QByteArray::number(content.size()) + "\" crc=\""
                   + crc(content).rightJustified(8, '0') + "\" date=\"1994/12/04 12:00:00\"/>\n";
        };
        return "<?xml version=\"1.0\"?>\n<datafile>\n <header><name>Set</name></header>\n"
               " <game name=\"Alpha (1990)(Maker)\">\n"
               + rom("GAME/GAME.EXE", "alpha") + rom("READ ME (1).TXT", "notes") + " </game>\n"
               + " <game name=\"Beta\">\n" + rom("B.EXE", "beta") + rom("B.DAT", "lost") + " </game>\n"
               + " <game name=\"Gamma\">\n" + rom("C.EXE", "gamma") + " </game>\n" + " <game name=\"Delta\">\n"
               + rom("D.EXE", "delta") + " </game>\n</datafile>\n";
    }

    QByteArray clrMame() const
    {
        const auto rom = [](const char *name, const QByteArray &content) {
            return "\trom ( name \"" + QByteArray(name) + "\" size " + QByteArray::number(content.size()) + " crc "
                   + crc(content).rightJustified(8, '0') + " date 1994/12/04 12:00:00 )\n";
        };
        // The C++ literal "GAME\\\\GAME.EXE" puts two backslashes into the quoted clrmamepro name.
        // Beta, Gamma and Delta are written unquoted.
        return "clrmamepro (\n\tname Set\n)\n\ngame (\n\tname \"Alpha (1990)(Maker)\"\n"
               + rom("GAME\\\\GAME.EXE", "alpha") + rom("READ ME (1).TXT", "notes") + ")\n\ngame (\n\tname Beta\n"
               + rom("B.EXE", "beta") + rom("B.DAT", "lost") + ")\n\ngame (\n\tname Gamma\n" + rom("C.EXE", "gamma")
               + ")\n\ngame (\n\tname Delta\n" + rom("D.EXE", "delta") + ")\n";
    }

    // Each call writes a new DAT beside the collection and audits the same zips folder with
    // -files, so only the catalogue differs between runs.
    CliResult audit(const QString &datName, const QByteArray &bytes)
    {
        const QString path = data.path() + u'/' + datName;
        testutil::writeFile(path, bytes);
        return runCli(exe, {u"-audit"_s, path, zips, u"-files"_s}, config.path());
    }

    QTemporaryDir program;
    QTemporaryDir data;
    QTemporaryDir config;
    QString exe;
    QString zips;
};

TEST_F(DatFormatsCli, TheSameCatalogueAuditsTheSameInEveryFormAndZipped)
{
    const CliResult reference = audit(u"set.dat"_s, ours());
    ASSERT_EQ(reference.exitCode, 0) << reference.err.constData();
    EXPECT_EQ(reference.err, QByteArray());
    // The collection is matched at all: a perfect game, a missing file, a misnamed ZIP.
    EXPECT_TRUE(reference.out.contains("Alpha (1990)(Maker).zip\tperfect!\t100")) << reference.out.constData();
    EXPECT_TRUE(reference.out.contains("Unknown.zip\tDelta.zip\t100")) << reference.out.constData();

    struct Form
    {
        const char *what;
        QString name;
        QByteArray bytes;
    };
    // The zipped forms vary what surrounds the DAT: a lone entry, a README.TXT ahead of the XML
    // file, and a deflated uppercase SET.DAT. Each must still be found and read.
    const std::vector<Form> forms = {
        {"XML", u"set.xml"_s, xml()},
        {"clrmamepro", u"cmp.dat"_s, clrMame()},
        {"ours zipped", u"ours.zip"_s, ZipBuilder().add(u"set.dat"_s, ours()).build()},
        {"XML zipped", u"xml.zip"_s, ZipBuilder().add(u"README.TXT"_s, "hi").add(u"set.xml"_s, xml()).build()},
        {"clrmamepro zipped", u"cmp.zip"_s, ZipBuilder().add(ZipBuilder::deflated("SET.DAT", clrMame())).build()},
    };
    for (const Form &form : forms) {
        const CliResult r = audit(form.name, form.bytes);
        EXPECT_EQ(r.exitCode, 0) << form.what << r.err.constData();
        EXPECT_EQ(r.err, QByteArray()) << form.what;
        // Standard output must match the reference byte for byte, so every row and file line is
        // the same whatever form the catalogue came in.
        EXPECT_EQ(r.out, reference.out) << form.what;
    }
}

// A zipped clrmamepro DAT with hashes, no dates, an empty file and a machine
// without roms: the fixdat says what the DAT said, in the form OUT asks for.
TEST_F(DatFormatsCli, FixdatOfAZippedClrMameDatKeepsWhatItSaid)
{
    const QByteArray md5 = "0123456789abcdef0123456789abcdef";
    const QByteArray sha1 = "0123456789abcdef0123456789abcdef01234567";
    // The MD5 goes into the DAT in uppercase while the SHA-1 stays lowercase, yet the XML fixdat
    // is expected to carry both in lowercase.
    const QByteArray dat = "clrmamepro ( name Set )\n"
                           "game ( name Beta\n\trom ( name B.EXE size 4 crc "
                           + crc("beta").rightJustified(8, '0') + " )\n\trom ( name B.DAT size 4 crc "
                           + crc("lost").rightJustified(8, '0') + " md5 " + md5.toUpper() + " sha1 " + sha1
                           + " )\n\trom ( name \"DOCS\\\\Empty.rom\" size 0 crc 00000000 )\n)\n"
                             "machine ( name Device description \"a device\" )\n";
    const QString zipped = data.path() + u"/cmp.zip"_s;
    ASSERT_TRUE(ZipBuilder().add(ZipBuilder::deflated("SET.DAT", dat)).write(zipped));
    const QByteArray lost = crc("lost").rightJustified(8, '0');
    struct Form
    {
        QString out;
        std::vector<QByteArray> roms; // the missing game's files, as written
    };
    // Both outputs come from the same zipped DAT. The XML form uses forward slashes and lowercase
    // hashes. The program's own form uses backslashes, an uppercase CRC, and the 1980/01/01
    // 00:00:00 date where the DAT gave none.
    const std::vector<Form> forms = {
        {u"fix.xml"_s,
         {"<rom name=\"B.DAT\" size=\"4\" crc=\"" + lost + "\" md5=\"" + md5 + "\" sha1=\"" + sha1 + "\"/>",
          "<rom name=\"DOCS/Empty.rom\" size=\"0\" crc=\"00000000\"/>"}},
        {u"fix.dat"_s,
         {"\tfile ( name B.DAT size 4 date 1980/01/01 00:00:00 crc " + lost.toUpper() + " )\r\n",
          "\tfile ( name DOCS\\Empty.rom size 0 date 1980/01/01 00:00:00 crc 00000000 )\r\n"}},
    };
    for (const Form &form : forms) {
        const QString out = data.path() + u'/' + form.out;
        const CliResult r = runCli(exe, {u"-fixdat"_s, zipped, zips, out}, config.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // Only Beta has roms, and its ZIP holds B.EXE, so one game is missing with two files:
        // B.DAT and the empty file under DOCS.
        EXPECT_EQ(r.out, "Missing: 1 games, 2 files\n") << qPrintable(form.out);
        const QByteArray written = testutil::readFile(out);
        for (const QByteArray &rom : form.roms)
            EXPECT_TRUE(written.contains(rom)) << rom.constData() << " in\n" << written.constData();
        // The rom-less machine block and the file already present must both stay out of the
        // fixdat.
        EXPECT_FALSE(written.contains("Device")) << written.constData();
        EXPECT_FALSE(written.contains("B.EXE")) << written.constData();
    }
}

TEST_F(DatFormatsCli, UnreadableDatsSayWhereAndFailTheRun)
{
    const CliResult cut =
        audit(u"cut.dat"_s, "clrmamepro ( name Set )\ngame ( name Alpha\n\trom ( name A size 5 crc 1");
    EXPECT_NE(cut.exitCode, 0);
    EXPECT_TRUE(cut.err.contains("cut.dat line 3: expected ')' to close rom opened on line 3")) << cut.err.constData();

    // Nothing it could read is no catalogue: the run fails instead of auditing against nothing.
    const CliResult empty = audit(u"empty.dat"_s, "clrmamepro ( name Set )\nemulator ( name e )\n");
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.err.contains("empty.dat: no game, machine, resource or set block could be read (found "
                                   "emulator at line 2)"))
        << empty.err.constData();

    // A ZIP with two DAT entries fails the run with exit code 2, and the message lists both entry
    // names.
    const CliResult two = audit(u"two.zip"_s, ZipBuilder().add(u"A.DAT"_s, ours()).add(u"B.DAT"_s, ours()).build());
    EXPECT_EQ(two.exitCode, 2);
    EXPECT_TRUE(two.err.contains("two.zip: this ZIP holds 2 DAT files (A.DAT, B.DAT)")) << two.err.constData();
}

} // namespace
