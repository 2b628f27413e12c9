/*
 * Runs the -makedat and -maked@ts modes of a fresh copy of the executable against two ZIPs and
 * compares the written DAT and PAT files byte for byte. A.zip holds one file and E.zip holds none.
 * Each test writes its own job file beside the copy, since a relative configuration name is looked
 * up there, and builds its paths from d, the data folder as UTF-8. The last two tests check that a
 * bad configuration or a missing source stops the run with exit code 2 and a message, leaving
 * files untouched.
 */
#include "common/CliRunner.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The UTF-8 byte order mark that each expected DAT and PAT here starts with.
const QByteArray kBom = "\xEF\xBB\xBF";

// The configuration is named relative to the program, so each test runs its
// own copy of the executable with the configuration beside it.
class MakeDatCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exe = program.path() + u"/tarvolend"_s;
        // A plain copy, without the TLignore.ini that copyProgramInto writes.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLEND_EXE), exe));
        QFile(exe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        d = data.path().toUtf8();
        // ONE.TXT holds 5 bytes ending in CRLF. It is added without a time and appears as
        // 2000/01/01 12:00:00 in the expected DAT lines.
        ASSERT_TRUE(ZipBuilder().add(u"ONE.TXT"_s, "one\r\n").write(data.path() + u"/zips/A.zip"_s));
        // An archive with no entries, which still gets a game block with no file lines.
        ASSERT_TRUE(ZipBuilder().write(data.path() + u"/zips/E.zip"_s));
        QDir().mkpath(data.path() + u"/dats"_s);
    }

    QTemporaryDir program;
    QTemporaryDir data;
    QTemporaryDir config;
    QString exe;
    QByteArray d;
};

TEST_F(MakeDatCli, MakeDatBuildsEachTargetQuietly)
{
    // tempdat names the output folder and target the DAT's file name, and paths names the folder
    // to scan.
    testutil::writeFile(program.path() + u"/jobs.cfg"_s, "<tempdat>\n" + d
                                                             + "/dats\n</tempdat>\n<target>games.dat</target>\n<paths>"
                                                             + d + "/zips</paths>\n");
    const CliResult r = runCli(exe, {u"-makedat"_s, u"-quietmode"_s, u"jobs.cfg"_s}, config.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QByteArray()); // quiet: the empty E.zip is not reported
    // A comes before E, and the empty E.zip keeps a game block with no file lines.
    EXPECT_TRUE(testutil::sameBytes(kBom
                                        + "\r\ngame (\r\n\tname \"A.zip\"\r\n"
                                          "\tfile ( name ONE.TXT size 5 date 2000/01/01 12:00:00 crc 1DDE0929 )\r\n"
                                          ")\r\n\r\ngame (\r\n\tname \"E.zip\"\r\n)\r\n",
                                    testutil::readFile(data.path() + u"/dats/games.dat"_s)));
    // The PAT beside the target holds only the BOM.
    EXPECT_EQ(testutil::readFile(data.path() + u"/dats/games.pat"_s), kBom);
}

TEST_F(MakeDatCli, MakeDatsMirrorsTheTreeWithPatNamesBelowTheCollection)
{
    {
        // Kept in its own block so QSettings writes the file before the run reads it;
        // collectionPath ends with a slash.
        QSettings store(config.path() + u"/Tarvolend.conf"_s, QSettings::IniFormat);
        store.setValue(u"collectionPath"_s, data.path() + u'/');
    }
    testutil::writeFile(program.path() + u"/mirror.cfg"_s, "<datPath>\n" + d + "/dats\n</datPath>\n<sourcePath>\n" + d
                                                               + "/zips\n</sourcePath>\n<logFile>\n</logFile>\n");
    const CliResult r = runCli(exe, {u"-maked@ts"_s, u"mirror.cfg"_s}, config.path());
    EXPECT_EQ(r.exitCode, 0);
    // Each ZIP gets its own DAT in dats, named after the ZIP.
    EXPECT_EQ(testutil::readFile(data.path() + u"/dats/A.dat"_s),
              kBom
                  + "\r\ngame (\r\n\tname \"A.zip\"\r\n"
                    "\tfile ( name ONE.TXT size 5 date 2000/01/01 12:00:00 crc 1DDE0929 )\r\n)\r\n");
    // The PAT names the game by its path below collectionPath, zips/A.zip, and writes the CRC in
    // lower case with a SHA-1 added.
    EXPECT_EQ(testutil::readFile(data.path() + u"/dats/A.pat"_s),
              kBom
                  + "\r\ngame (\r\n\tname \"zips/A.zip\"\r\n"
                    "\tfile ( name ONE.TXT size 5 date 2000/01/01 12:00:00 crc 1dde0929"
                    " sha1 67725c09bc145e469ec5a11876aac1dc69f66ef6 )\r\n)\r\n");
    EXPECT_EQ(testutil::readFile(data.path() + u"/dats/E.dat"_s), kBom + "\r\ngame (\r\n\tname \"E.zip\"\r\n)\r\n");
}

TEST_F(MakeDatCli, ARelativeConfigurationOutsideTheProgramFolderIsReported)
{
    // Beside the user, not beside the program.
    testutil::writeFile(data.path() + u"/jobs.cfg"_s,
                        "<target>" + d + "/dats/games.dat</target>\n<paths>" + d + "/zips</paths>\n");
    for (const QString &mode : {u"-makedat"_s, u"-maked@ts"_s}) {
        const CliResult r = runCli(exe, {mode, u"jobs.cfg"_s}, config.path(), data.path());
        EXPECT_EQ(r.exitCode, 2) << mode.toStdString();
        // The message gives the path tried in the program folder and the reason, separated by
        // CRLF, and both modes give the same text.
        EXPECT_EQ(QString::fromUtf8(r.err), u"Configuration file not found: "_s + program.path()
                                                + u"/jobs.cfg\r\nA relative name is taken "
                                                  u"from the program's folder, "_s
                                                + program.path() + u"; give the full path of a file elsewhere.\n"_s)
            << mode.toStdString();
    }
    // The run stops before writing, even though the target is an absolute path.
    EXPECT_FALSE(QFile::exists(data.path() + u"/dats/games.dat"_s));
}

TEST_F(MakeDatCli, MakeDatsWithAMissingSourceDeletesNothingAndFails)
{
    // A DAT already in the output folder, which must survive a run whose source is missing.
    testutil::writeFile(data.path() + u"/dats/A.dat"_s, "mine");
    testutil::writeFile(program.path() + u"/mirror.cfg"_s,
                        "<datPath>\n" + d + "/dats\n</datPath>\n<sourcePath>\n" + d + "/unmounted\n</sourcePath>\n");
    const CliResult r = runCli(exe, {u"-maked@ts"_s, u"mirror.cfg"_s}, config.path());
    EXPECT_EQ(r.exitCode, 2);
    // The folder named in the message carries a trailing slash, and the second line says nothing
    // was built or deleted.
    EXPECT_EQ(QString::fromUtf8(r.err),
              u"Source folder not found: "_s + data.path() + u"/unmounted/\r\nNothing was built or deleted.\n"_s);
    EXPECT_EQ(testutil::readFile(data.path() + u"/dats/A.dat"_s), "mine");
}

} // namespace
