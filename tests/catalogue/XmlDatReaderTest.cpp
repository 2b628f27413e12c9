/*
 * Checks that `XmlDat::parse` turns XML DATs into catalogue games. The inputs are datafile and
 * MAME lists, games nested in folders, hashes and undated files, plus malformed or oversized
 * input. The fixture's `load` resets the catalogue and parses from a memory buffer into `result`.
 * `faults` renders any fault the way the loader reports it, and `games` lists each game with its
 * file names. A fault must always come back as one located message and never as an empty catalogue
 * that loaded.
 */
#include "catalogue/XmlDatReader.h"
#include "base/Progress.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"

#include "common/ScriptedPrompter.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// 1980-01-01 00:00:00: what a file without a date gets.
constexpr quint32 kNoDate = 0x00210000u;

// The fixture shares one catalogue across several `load` calls in a test, so each load must start
// from a clean state.
class XmlDatReader : public ::testing::Test
{
protected:
    // `load` clears earlier messages and games first. It also sets `datPath`, which `faults()`
    // uses to name the file.
    void load(const QByteArray &bytes)
    {
        prompter.messages.clear();
        catalogue.purgeCatalogue();
        catalogue.datPath = u"/dats/set.xml"_s;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        Progress progress(prompter, true, QString());
        // The byte count is passed along with the buffer; the buffer itself is opened read-only.
        result = XmlDat::parse(catalogue, progress, buffer, bytes.size());
    }

    // What the loader tells the user of a fault, in its words: the file,
    // the line, and the reader's own text.
    QStringList faults() const
    {
        if (result.fault.isEmpty())
            return {};
        // A positive line gives "path line N: fault". Otherwise only "path: " precedes the fault,
        // as in the case where no game could be read.
        return {catalogue.datPath + (result.faultLine > 0 ? u" line %1: "_s.arg(result.faultLine) : u": "_s)
                + result.fault};
    }

    // "name: file, file, ..." per game, in catalogue order.
    QStringList games() const
    {
        QStringList list;
        // Ids run from 0 up to `gameCount`, so `games()` lists games in catalogue order.
        for (quint32 id = 0; id < catalogue.gameCount; ++id) {
            const GameRecord *game = catalogue.findGame(qint32(id));
            QStringList files;
            for (const FileRecord &file : game->files)
                files << file.name;
            list << game->name + u": "_s + files.join(u", "_s);
        }
        return list;
    }

    Catalogue catalogue;
    ScriptedPrompter prompter;
    DatReadResult result;
};

// One small rom shared by many games. Its CRC has all eight hex digits, which a rom needs in order
// to load.
const QByteArray kRom = "<rom name=\"a\" size=\"1\" crc=\"0000000a\"/>";

// Folders only group games: every game inside them is read, under its own name.
TEST_F(XmlDatReader, GamesInsideDirElementsAtAnyDepthAreLoaded)
{
    // Games sit at the top level, one and two `dir` levels down and as a `<machine>`. All must
    // appear in document order, each named with ".zip" added.
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Nested</name></header>\n"
                           "<game name=\"Top\">"
                           + kRom
                           + "</game>\n"
                             "<dir name=\"Action\">\n"
                             "  <game name=\"One\">"
                           + kRom
                           + "</game>\n"
                             "  <dir name=\"Platform\">\n"
                             "    <game name=\"Two\"><rom name=\"sub/b\" size=\"2\" crc=\"0000000b\"/></game>\n"
                             "  </dir>\n"
                             "  <machine name=\"Three\">"
                           + kRom
                           + "</machine>\n"
                             "</dir>\n"
                             "<game name=\"Last\">"
                           + kRom + "</game>\n</datafile>\n";
    load(xml);
    EXPECT_EQ(result.status, DatReadResult::Status::Loaded);
    // The rom "sub/b" comes back as `sub\b`: slashes in file names become backslashes.
    EXPECT_EQ(games(), (QStringList{u"Top.zip: a"_s, u"One.zip: a"_s, u"Two.zip: sub\\b"_s, u"Three.zip: a"_s,
                                    u"Last.zip: a"_s}));
    EXPECT_EQ(catalogue.header.name, u"Nested"_s);
    EXPECT_TRUE(faults().isEmpty());
    EXPECT_EQ(result.skippedFiles, 0);

    // The load the program runs gets the same games.
    Catalogue viaReader;
    ScriptedPrompter quiet;
    // `readDatBytes` is expected to recognise the XML from its content and reach the same five
    // games.
    EXPECT_EQ(readDatBytes(viaReader, xml, xml.size(), quiet, true).status, DatReadResult::Status::Loaded);
    EXPECT_EQ(viaReader.gameCount, 5u);
}

// A MAME list as -listxml writes it: an internal DTD, <machine>s with
// <rom>, <disk> and <sample> side by side, BIOS and device machines.
TEST_F(XmlDatReader, MameListKeepsRomsAndSkipsDisksSamplesAndNodumps)
{
    // Besides roms, the list holds an internal DTD, BIOS sets, chips, disks, samples, device refs
    // and dip switches, none of which may become files.
    const QByteArray xml =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE mame [\n"
        "<!ELEMENT mame (machine+)>\n"
        "\t<!ATTLIST mame build CDATA #IMPLIED>\n"
        "\t<!ATTLIST mame debug (yes|no) \"no\">\n"
        "\t<!ELEMENT machine (description, year?, manufacturer?, biosset*, rom*, disk*, device_ref*, sample*)>\n"
        "\t\t<!ATTLIST machine name CDATA #REQUIRED>\n"
        "\t\t<!ATTLIST machine isbios (yes|no) \"no\">\n"
        "\t\t<!ATTLIST machine isdevice (yes|no) \"no\">\n"
        "\t<!ELEMENT rom EMPTY>\n"
        "\t\t<!ATTLIST rom name CDATA #REQUIRED>\n"
        "\t\t<!ATTLIST rom status (baddump|nodump|good) \"good\">\n"
        "\t<!ELEMENT disk EMPTY>\n"
        "\t<!ELEMENT sample EMPTY>\n"
        "]>\n\n"
        "<mame build=\"0.250\" debug=\"no\" mameconfig=\"10\">\n"
        "\t<machine name=\"neogeo\" isbios=\"yes\">\n"
        "\t\t<description>Neo-Geo</description>\n"
        "\t\t<biosset name=\"euro\" description=\"Europe MVS\" default=\"yes\"/>\n"
        "\t\t<rom name=\"sp-s2.sp1\" bios=\"euro\" size=\"131072\" crc=\"9036d879\" "
        "sha1=\"4f5ed7105b7128794654ce82b51723e16e389543\" region=\"mainbios\" offset=\"0\"/>\n"
        "\t\t<chip type=\"cpu\" tag=\"maincpu\" name=\"68000\" clock=\"12000000\"/>\n"
        "\t</machine>\n"
        "\t<machine name=\"z80\" sourcefile=\"z80.cpp\" isdevice=\"yes\" runnable=\"no\">\n"
        "\t\t<description>Zilog Z80</description>\n"
        "\t</machine>\n"
        "\t<machine name=\"bios_only\" isbios=\"yes\">\n"
        "\t\t<description>No roms at all</description>\n"
        "\t</machine>\n"
        "\t<machine name=\"quiz\" cloneof=\"quizp\" romof=\"quizp\" sampleof=\"quiz\">\n"
        "\t\t<description>Quiz</description>\n"
        "\t\t<rom name=\"q1.bin\" size=\"4096\" crc=\"12345678\" status=\"baddump\"/>\n"
        "\t\t<rom name=\"q2.bin\" size=\"4096\" status=\"nodump\"/>\n"
        "\t\t<disk name=\"quiz\" sha1=\"0123456789012345678901234567890123456789\" region=\"ide\" index=\"0\"/>\n"
        "\t\t<rom name=\"q3.bin\" size=\"8\" crc=\"87654321\"/>\n"
        "\t\t<device_ref name=\"z80\"/>\n"
        "\t\t<sample name=\"buzzer\"/>\n"
        "\t\t<rom name=\"q4.bin\" size=\"16\" status=\"nodump\"/>\n"
        "\t\t<dipswitch name=\"Coinage\"><diplocation name=\"SW1\" number=\"1\"/>"
        "<dipvalue name=\"1C_1C\" value=\"0\"/></dipswitch>\n"
        "\t</machine>\n"
        "</mame>\n";
    load(xml);
    EXPECT_EQ(result.status, DatReadResult::Status::Loaded);
    // Machines with no roms still become games, with an empty file list. The baddump `q1.bin` is
    // kept; the nodump roms `q2` and `q4` are not.
    EXPECT_EQ(games(), (QStringList{u"neogeo.zip: sp-s2.sp1"_s, u"z80.zip: "_s, u"bios_only.zip: "_s,
                                    u"quiz.zip: q1.bin, q3.bin"_s}));
    EXPECT_EQ(catalogue.findGame(3)->files[0].crc, 0x12345678u);
    // The rom carries no date, so it gets `kNoDate`.
    EXPECT_EQ(catalogue.findGame(0)->files[0].dosDateTime, kNoDate);
    // Skipped roms are counted once per load.
    EXPECT_EQ(result.skippedFiles, 2);
    EXPECT_TRUE(faults().isEmpty());
}

// MD5 and SHA-1 ride beside the file, in lower case; a value that is no
// digest is ignored rather than refusing the DAT. A file's missing date is
// remembered, so a fixdat does not invent one.
TEST_F(XmlDatReader, HashesAndMissingDatesAreKeptWithTheFile)
{
    // The md5 is given in mixed case and the sha1 in upper case. The date uses dashes. The third
    // rom's md5 "x" is not a digest.
    load("<datafile><game name=\"G\">"
         "<rom name=\"a\" size=\"1\" crc=\"0000000a\" md5=\"0123456789ABCDEF0123456789abcdef\" "
         "sha1=\"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709\" date=\"1994-12-04 12:00:00\"/>"
         "<rom name=\"b\" size=\"1\" crc=\"0000000b\"/>"
         "<rom name=\"c\" size=\"1\" crc=\"0000000c\" md5=\"x\" sha1=\"0123456789012345678901234567890123456789\"/>"
         "</game></datafile>");
    ASSERT_EQ(result.status, DatReadResult::Status::Loaded);
    EXPECT_EQ(catalogue.fileHashes(0, 0),
              (FileHashes{"0123456789abcdef0123456789abcdef", "da39a3ee5e6b4b0d3255bfef95601890afd80709"}));
    EXPECT_EQ(catalogue.fileHashes(0, 1), FileHashes{});
    // The bad md5 is dropped on its own, and the valid sha1 beside it is still kept.
    EXPECT_EQ(catalogue.fileHashes(0, 2), (FileHashes{{}, "0123456789012345678901234567890123456789"}));
    const FileTable &files = catalogue.findGame(0)->files;
    EXPECT_EQ(files[0].flags & kUndatedFileFlag, 0u);
    // 0x1D846000: the date (1994-1980)<<9 | 12<<5 | 4 is 0x1D84, and the time 12<<11 is 0x6000.
    EXPECT_EQ(files[0].dosDateTime, 0x1D846000u);
    EXPECT_EQ(files[1].flags & kUndatedFileFlag, kUndatedFileFlag);
    EXPECT_EQ(files[1].dosDateTime, kNoDate);
}

// Whatever cannot be read says where and what was expected, and never
// passes for an empty catalogue that loaded.
TEST_F(XmlDatReader, FaultsSayWhereAndWhatWasExpected)
{
    // A thousand unclosed `dir` openings, and a game holding a thousand unclosed elements. Both
    // test that deep nesting ends in a fault rather than a failure of the reader.
    QByteArray deepDirs;
    for (int i = 0; i < 1000; ++i)
        deepDirs += "<dir name=\"d\">";
    QByteArray deepGame = "<datafile><game name=\"Deep\">";
    for (int i = 0; i < 1000; ++i)
        deepGame += "<x>";

    struct Case
    {
        const char *what;
        QByteArray bytes;
        DatReadResult::Status status;
        QString faultyGame;
        quint32 gamesKept;
        QStringList messageParts; // each must be in the one warning
    };
    const QByteArray good = "<datafile><game name=\"A\">" + kRom + "</game>";
    // Each case lists the expected status, which game was named, how many games were kept before
    // the fault, and fragments the single warning must contain.
    const std::vector<Case> cases = {
        {"another root element",
         "<?xml version=\"1.0\"?>\n<softwarelist name=\"x\"/>",
         DatReadResult::Status::NoHeader,
         {},
         0,
         {u"/dats/set.xml line 2: column "_s, u"expected a <datafile> or <mame> element, found <softwarelist>"_s}},
        {"a datafile of something else",
         "<datafile>\n<header/>\n<software name=\"s\"><rom/></software></datafile>",
         DatReadResult::Status::Corrupt,
         {},
         0,
         {u"/dats/set.xml: no <game> or <machine> element could be read (found <software> at line 3"_s}},
        {"a datafile with no games",
         "<datafile><header><name>n</name></header></datafile>",
         DatReadResult::Status::Corrupt,
         {},
         0,
         {u"(found nothing)"_s}},
        {"unterminated element",
         good + "<game name=\"B\"><rom name=\"b\" size=\"1\" crc=\"0000000b\"",
         DatReadResult::Status::Corrupt,
         u"B.zip"_s,
         1,
         {u"/dats/set.xml line 1: column "_s, u"in game \"B.zip\""_s}},
        {"a rom without a CRC",
         good + "<game name=\"B\">\n<rom name=\"b\" size=\"1\"/></game></datafile>",
         DatReadResult::Status::Corrupt,
         u"B.zip"_s,
         1,
         {u" line 2: column "_s, u"expected a crc of 8 hexadecimal digits on <rom> \"b\" in game \"B.zip\""_s}},
        {"dirs nested 1,000 deep, never closed",
         "<datafile>" + deepDirs,
         DatReadResult::Status::Corrupt,
         {},
         0,
         {u"/dats/set.xml line 1: column "_s}},
        {"elements in a game nested 1,000 deep, never closed",
         deepGame,
         DatReadResult::Status::Corrupt,
         u"Deep.zip"_s,
         0,
         {u"in game \"Deep.zip\""_s}},
    };
    for (const Case &c : cases) {
        load(c.bytes);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.faultyGame, c.faultyGame) << c.what;
        EXPECT_EQ(catalogue.gameCount, c.gamesKept) << c.what;
        const QStringList warnings = faults();
        // `faults()` returns at most one line, so a size of one also proves that a fault was
        // recorded.
        ASSERT_EQ(warnings.size(), 1) << c.what;
        for (const QString &part : c.messageParts)
            EXPECT_TRUE(warnings[0].contains(part)) << c.what << ": " << warnings[0].toStdString();
    }

    // Closed again, 1,000 folders deep is just deep.
    QByteArray closed = "<datafile>" + deepDirs + "<game name=\"Deep\">" + kRom + "</game>";
    for (int i = 0; i < 1000; ++i)
        closed += "</dir>";
    // The same depth with every folder closed loads normally.
    load(closed + "</datafile>");
    EXPECT_EQ(result.status, DatReadResult::Status::Loaded);
    EXPECT_EQ(games(), QStringList{u"Deep.zip: a"_s});
}

// No ZIP can hold a name that long; the message does not repeat it whole.
TEST_F(XmlDatReader, AHundredMegabyteNameIsRefused)
{
    const QByteArray huge(100 * 1024 * 1024, 'n');
    // The first game must load before the oversized rom name in the second game is rejected.
    load("<datafile><game name=\"A\">" + kRom + "</game><game name=\"B\"><rom name=\"" + huge
         + "\" size=\"1\" crc=\"0000000b\"/></game></datafile>");
    EXPECT_EQ(result.status, DatReadResult::Status::Corrupt);
    EXPECT_EQ(result.faultyGame, u"B.zip"_s);
    EXPECT_EQ(catalogue.gameCount, 1u);
    const QStringList warnings = faults();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(u"expected a <rom> name of at most 65535 characters in game \"B.zip\""_s))
        << warnings[0].left(300).toStdString();
    // The warning does not quote the 100 MiB name and stays under 300 characters.
    EXPECT_LT(warnings[0].size(), 300);

    load("<datafile><game name=\"" + huge + "\">" + kRom + "</game></datafile>");
    EXPECT_EQ(result.status, DatReadResult::Status::Corrupt);
    // When the game name itself is huge, the reported game name is shortened to under 100
    // characters, and no game is kept.
    EXPECT_LT(result.faultyGame.size(), 100);
    EXPECT_EQ(catalogue.gameCount, 0u);
}

} // namespace
