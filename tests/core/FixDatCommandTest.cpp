/*
 * Runs the fix-DAT command end to end on one ZIP folder and one XML DAT, then checks the
 * missing-files count it prints and the DAT of missing files it writes. The DAT is written twice,
 * once to an .xml path and once to a .dat path, and the checks show XML in the first case and the
 * CRLF text format in the second. SetUp writes the ZIP and the DAT once, and each call to run
 * builds a fresh session so the two runs share no state.
 */
#include "core/FixDatCommand.h"

#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "core/CurationSession.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An XML DAT without dates, as most shared DATs are: a game whose ZIP lacks
// its empty file, a machine with no roms (a device), and a game with no ZIP.
class FixDatCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session in run is built on program's folder, so this file has to be in place before
        // the first run.
        testutil::writeFile(program.path() + u"/TLignore.ini"_s, "min_filesize = 0\r\n");
        // The ZIP folder is created up front, so it exists whatever ZIPs are written into it; the
        // Gone game has no ZIP at all.
        ASSERT_TRUE(QDir().mkpath(zips()));
        // R.TXT is there under its name with other content: still missing, still undated.
        ASSERT_TRUE(ZipBuilder()
                        .add(u"P.EXE"_s, "partial", 0x1D846000)
                        .add(u"R.TXT"_s, "wrong", 0x1D846000)
                        .write(zips() + u"/Part.zip"_s));
        // CRCs come from the same helper that builds the ZIP and are padded to eight hex digits,
        // so a seven-digit value such as abcdef1 becomes 0abcdef1. P.EXE's size of 7 is the length
        // of "partial". R.TXT expects "right", which is also five bytes, so the ZIP's "wrong"
        // matches it in size but not in CRC.
        const QByteArray xml =
            "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Set</name></header>\n"
            "<game name=\"Part\">\n"
            "  <rom name=\"P.EXE\" size=\"7\" crc=\""
            + QByteArray::number(ZipBuilder::crc32("partial"), 16).rightJustified(8, '0')
            + "\"/>\n"
              "  <rom name=\"R.TXT\" size=\"5\" crc=\""
            + QByteArray::number(ZipBuilder::crc32("right"), 16).rightJustified(8, '0')
            + "\"/>\n"
              "  <rom name=\"DOCS/Empty.rom\" size=\"0\" crc=\"00000000\" "
              "sha1=\"da39a3ee5e6b4b0d3255bfef95601890afd80709\"/>\n"
              "</game>\n"
              "<machine name=\"Device\" isdevice=\"yes\"><description>A device</description></machine>\n"
              "<game name=\"Gone\"><rom name=\"G.EXE\" size=\"4\" crc=\"12345678\"/></game>\n"
              "</datafile>\n";
        testutil::writeFile(datPath(), xml);
    }

    QString zips() const { return data.path() + u"/zips"_s; }
    QString datPath() const { return data.path() + u"/set.xml"_s; }

    // Each call builds its own session, so a second run never sees what the first one loaded or
    // counted.
    int run(const QString &out)
    {
        output.clear();
        QTextStream stream(&output);
        CurationSession session(program.path(), prompter);
        session.flags().quietMode = true;
        return runFixDat(session, {datPath(), zips(), out, false}, stream);
    }

    QTemporaryDir program;
    QTemporaryDir data;
    ScriptedPrompter prompter;
    QString output;
};

TEST_F(FixDatCommand, EmptyFilesFilelessGamesAndMissingDatesComeOutAsPeersExpect)
{
    const QString xmlOut = data.path() + u"/fix.xml"_s;
    // Missing are Part and Gone (2 games) and R.TXT, DOCS/Empty.rom and G.EXE (3 files).
    ASSERT_EQ(run(xmlOut), 0);
    // The device is neither listed nor counted.
    EXPECT_EQ(output, u"Missing: 2 games, 3 files\n"_s);
    const QByteArray xml = testutil::readFile(xmlOut);
    EXPECT_TRUE(xml.contains("<rom name=\"DOCS/Empty.rom\" size=\"0\" crc=\"00000000\" "
                             "sha1=\"da39a3ee5e6b4b0d3255bfef95601890afd80709\"/>"))
        << xml.constData();
    EXPECT_TRUE(xml.contains("<rom name=\"G.EXE\" size=\"4\" crc=\"12345678\"/>")) << xml.constData();
    // Only the prefix is checked, because the CRC written is the DAT's value for "right", not that
    // of the ZIP's entry.
    EXPECT_TRUE(xml.contains("<rom name=\"R.TXT\" size=\"5\" crc=\"")) << xml.constData();
    EXPECT_FALSE(xml.contains("Device"));
    // The input DAT gave no dates, and the XML output adds none.
    EXPECT_FALSE(xml.contains(" date=\""));

    const QString ourOut = data.path() + u"/fix.dat"_s;
    ASSERT_EQ(run(ourOut), 0);
    EXPECT_EQ(output, u"Missing: 2 games, 3 files\n"_s);
    const QByteArray ours = testutil::readFile(ourOut);
    // In the text format the undated empty file gets a fixed date, and its folder is separated by
    // a backslash.
    EXPECT_TRUE(ours.contains("\tfile ( name DOCS\\Empty.rom size 0 date 1980/01/01 00:00:00 crc 00000000 )\r\n"))
        << ours.constData();
    EXPECT_FALSE(ours.contains("Device"));
    // The text format carries no SHA-1, even for the file whose SHA-1 the input gave.
    EXPECT_FALSE(ours.contains("sha1"));
}

} // namespace
