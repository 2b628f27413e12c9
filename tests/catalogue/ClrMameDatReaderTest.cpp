/*
 * Tests the reader for clrmamepro-style text DATs, and the dispatch that tells it apart from our
 * own format and Logiqx XML. Most tests load a file through the fixture, which writes the bytes to
 * a temporary directory and resets the catalogue before each `readDat`. They then compare warnings
 * and a full text `dump` of the catalogue. Other tests call `ClrMameDat::parse` directly on a
 * device that returns only a few bytes per read, to show that buffer refills never change what is
 * parsed. Format recognition and loading from memory are checked on their own.
 */
#include "catalogue/ClrMameDatReader.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"

#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include "base/Progress.h"
#include "base/SilentPrompter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Everything a load fills, as text, so loads of different formats compare whole.
QString dump(const Catalogue &catalogue)
{
    // Zero-pads hexadecimal to a fixed width so that CRCs and DOS date-times compare as exact
    // text; for example, a CRC of 1 at width 8 prints as 00000001.
    auto hex = [](quint64 value, int width) { return QString::number(value, 16).rightJustified(width, u'0'); };
    const DatHeader &h = catalogue.header;
    // The counts line comes first, so a load that drops or merges games fails here even when every
    // printed game looks right.
    QString out = u"games %1 files %2 shared %3 keys %4\n"_s.arg(QString::number(catalogue.gameCount),
                                                                 QString::number(catalogue.fileCount),
                                                                 QString::number(catalogue.sharedKeyCount),
                                                                 QString::number(catalogue.contentKeyCount()));
    out += QStringList{h.name, h.description, h.version, h.date, h.author, h.homepage, h.comment}.join(u'|') + u'\n';
    // Games are listed by id from 0 to gameCount - 1, so the dump also checks that each format
    // keeps the order of the games in the file.
    for (qint32 id = 0; id < qint32(catalogue.gameCount); ++id) {
        const GameRecord *game = catalogue.findGame(id);
        out += u"game [%1] files %2 status %3 total %4\n"_s.arg(
            game->name, QString::number(game->fileCount), hex(game->statusBits, 8), QString::number(game->totalSize));
        for (const FileRecord &file : game->files)
            out += u"  [%1] %2 %3 %4\n"_s.arg(file.name, QString::number(file.size), hex(file.crc, 8),
                                              hex(file.dosDateTime, 8));
    }
    return out;
}

// One small catalogue in the three formats. Names hold spaces, parentheses,
// quotes and folders; one file carries the marker date; two games share a name.
const QByteArray kOurs = "\xEF\xBB\xBFTarvolend (\r\n\tName:Test set\r\n\tDescription: All (the) things\r\n"
                         "\tVersion: 3\r\n\tDate: 2026-12-14\r\n\tAuthor: Curator\r\n\tHomepage: example.org\r\n"
                         "\tComment: no comment\r\n"
                         "\r\ngame (\r\n\tname \"Alpha (1990)(Maker).zip\"\r\n"
                         "\tfile ( name GAME\\GAME.EXE size 1000 date 1994/12/04 12:00:00 crc 89ABCDEF )\r\n"
                         "\tfile ( name READ ME (1).TXT size 12 date 1996/12/24 23:32:00 crc 00000001 )\r\n"
                         "\tfile ( name SAY \"HI\".TXT size 3 date 1990/01/02 03:04:06 crc 0000ABCD )\r\n)\r\n"
                         "\r\ngame (\r\n\tname \"Beta.ZIP\"\r\n"
                         "\tfile ( name B.DAT size 0 date 1980/01/01 00:00:00 crc 00000000 )\r\n)\r\n"
                         "\r\ngame (\r\n\tname \"Beta.ZIP\"\r\n"
                         "\tfile ( name B.DAT size 5 date 1999/09/09 09:09:08 crc 12345678 )\r\n)\r\n"
                         "\r\ngame (\r\n\tname \"Empty.zip\"\r\n)\r\n";

// The same catalogue as Logiqx XML: names carry no .zip, folders use '/', CRCs are lower case and
// quotes are XML entities, yet the load must dump exactly like kOurs.
const QByteArray kXml = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Test set</name>"
                        "<description>All (the) things</description><version>3</version><date>2026-12-14</date>"
                        "<author>Curator</author><homepage>example.org</homepage><comment>no comment</comment>"
                        "</header>\n"
                        "<game name=\"Alpha (1990)(Maker)\">\n"
                        " <rom name=\"GAME/GAME.EXE\" size=\"1000\" crc=\"89abcdef\" date=\"1994/12/04 12:00:00\"/>\n"
                        " <rom name=\"READ ME (1).TXT\" size=\"12\" crc=\"00000001\" date=\"1996/12/24 23:32:00\"/>\n"
                        " <rom name=\"SAY &quot;HI&quot;.TXT\" size=\"3\" crc=\"0000abcd\" date=\"1990/01/02 "
                        "03:04:06\"/>\n</game>\n"
                        "<game name=\"Beta.ZIP\"><rom name=\"B.DAT\" size=\"0\" crc=\"00000000\" "
                        "date=\"1980/01/01 00:00:00\"/></game>\n"
                        "<game name=\"Beta.ZIP\"><rom name=\"B.DAT\" size=\"5\" crc=\"12345678\" "
                        "date=\"1999/09/09 09:09:08\"/></game>\n"
                        "<game name=\"Empty\"></game>\n</datafile>\n";

// The clrmamepro text form of the same set: backslashes and quotes are escaped inside quoted
// names, some values are unquoted, and one date uses '-' as its separator.
const QByteArray kClrMame = "clrmamepro (\n\tname \"Test set\"\n\tdescription \"All (the) things\"\n\tversion 3\n"
                            "\tdate 2026-12-14\n\tauthor Curator\n\thomepage example.org\n"
                            "\tcomment \"no comment\"\n)\n\n"
                            "game (\n\tname \"Alpha (1990)(Maker)\"\n\tdescription \"Alpha\"\n"
                            "\trom ( name \"GAME\\\\GAME.EXE\" size 1000 crc 89abcdef date \"1994/12/04 12:00:00\" )\n"
                            "\trom ( name \"READ ME (1).TXT\" size 12 crc 00000001 date 1996/12/24 23:32:00 )\n"
                            "\trom ( name \"SAY \\\"HI\\\".TXT\" size 3 crc 0000abcd date 1990-01-02 03:04:06 )\n)\n\n"
                            "game (\n\tname Beta.ZIP\n\trom ( name B.DAT size 0 crc 00000000 date 1980/01/01 "
                            "00:00:00 )\n)\n\n"
                            "game (\n\tname Beta.ZIP\n\trom ( name B.DAT size 5 crc 12345678 date 1999/09/09 "
                            "09:09:08 )\n)\n\n"
                            "game (\n\tname Empty\n)\n";

// Loads every test file through one prompter and one catalogue, so each load must start from a
// fresh state.
class ClrMameDatTest : public ::testing::Test
{
protected:
    DatReadResult loadFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        testutil::writeFile(path, bytes);
        return loadPath(path);
    }
    DatReadResult loadPath(const QString &path)
    {
        // Clears earlier messages and replaces the catalogue, so warnings and counts from a
        // previous loop case cannot leak into the next.
        prompter.messages.clear();
        catalogue = Catalogue();
        catalogue.datPath = path;
        return readDat(catalogue, prompter, true);
    }
    // Only warnings are compared; other message kinds the reader may send are ignored.
    QStringList warnings() const { return prompter.texts(ScriptedPrompter::Kind::Warning); }

    QTemporaryDir dir;
    Catalogue catalogue;
    ScriptedPrompter prompter;
};

TEST_F(ClrMameDatTest, ThreeFormatsAndTheirZipsLoadTheSameCatalogue)
{
    // Our own format is loaded first and its dump becomes the reference that every other form must
    // match exactly.
    ASSERT_EQ(loadFile(u"ours.dat"_s, kOurs).status, DatReadResult::Status::Loaded);
    const QString ours = dump(catalogue);
    ASSERT_EQ(catalogue.gameCount, 4u);
    EXPECT_EQ(catalogue.findGame(0)->files[2].name, u"SAY \"HI\".TXT"_s);
    // The whole status word must equal the marker bit alone, so no other status bit may be set on
    // this game.
    EXPECT_EQ(catalogue.findGame(0)->statusBits, kMarkerStatusBit);

    struct Form
    {
        const char *what;
        QString fileName;
        QByteArray bytes;
    };
    // Covers both plain and zipped inputs; in the second ZIP, the readme, the folder entry and the
    // DIZ must not count as DATs, and the XML is stored deflated.
    const std::vector<Form> forms = {
        {"Logiqx XML", u"set.xml"_s, kXml},
        {"clrmamepro text", u"set.dat"_s, kClrMame},
        {"clrmamepro text with a BOM and CR LF", u"crlf.dat"_s,
         QByteArray("\xEF\xBB\xBF") + QByteArray(kClrMame).replace("\n", "\r\n")},
        {"our format zipped", u"ours.zip"_s, ZipBuilder().add(u"SET.DAT"_s, kOurs).build()},
        {"XML zipped, deflated, beside readmes and a folder", u"xml.zip"_s,
         ZipBuilder()
             .add(u"README.TXT"_s, "read me")
             .addFolder(u"DOCS/"_s)
             .add(u"DOCS/FILE_ID.DIZ"_s, "diz")
             .add(ZipBuilder::deflated("Set.xml", kXml))
             .build()},
    };
    // Each form must load with no warning at all and dump byte for byte like our format. This
    // proves names gain .zip, '/' becomes '\\' and escapes are decoded.
    for (const Form &form : forms) {
        const DatReadResult result = loadFile(form.fileName, form.bytes);
        EXPECT_EQ(result.status, DatReadResult::Status::Loaded) << form.what;
        EXPECT_EQ(warnings(), QStringList()) << form.what;
        EXPECT_EQ(dump(catalogue), ours) << form.what;
    }
}

TEST_F(ClrMameDatTest, ReadsTheShapesRealDatsTake)
{
    // Unquoted values, comments, unknown keys and nested blocks, every block
    // kind, a date without time, hashes, and roms that hold no content to find.
    const QByteArray dat = "// written by hand\n/* a block\n comment */ clrmamepro ( name Set forcemerging full "
                           "extra ( a ( b ) c ) )\n"
                           "emulator ( name x ( y ) )\n"
                           "machine ( name One year 1990 rom ( name A.BIN size 4 crc 0000000a md5 "
                           "0123456789abcdef0123456789ABCDEF sha1 0123456789abcdef0123456789abcdef01234567 "
                           "date 1994/12/04 ) disk ( name hd sha1 0123456789abcdef0123456789abcdef01234567 ) "
                           "sample s1 )\n"
                           "resource ( name Two rom ( name B.BIN size 2 ) rom ( name C.BIN size 2 crc 0000000c "
                           "flags nodump ) rom ( name D.BIN size 2 crc 0000000d flags baddump ) )\n"
                           "set ( name Three.Zip rom ( name \"dir/E (1).BIN\" size 1 crc e ) )\n"
                           "game ( name One ) // a repeated name stays a game of its own\n";
    const DatReadResult result = loadFile(u"shapes.dat"_s, dat);
    EXPECT_EQ(result.status, DatReadResult::Status::Loaded);
    // Two files are skipped: B.BIN has no CRC and C.BIN is flagged nodump. D.BIN is flagged
    // baddump and is still kept.
    EXPECT_EQ(result.skippedFiles, 2);
    EXPECT_EQ(warnings(), QStringList{u"shapes.dat: files left out (no CRC, or marked as never dumped): 2"_s});
    EXPECT_EQ(catalogue.header.name, u"Set"_s);
    // Worked values: 1994/12/04 with no time packs as the DOS date (14<<9 | 12<<5 | 4) = 0x1d84
    // with time 0. A rom without a date gets 0x0021, which is 1980/01/01. "crc e" is padded to
    // 0000000e. Unquoted names without a .zip ending gain ".zip", while "Three.Zip" keeps its own
    // case.
    EXPECT_EQ(dump(catalogue), u"games 4 files 3 shared 0 keys 3\n"
                               "Set||||||\n"
                               "game [One.zip] files 1 status 00000000 total 4\n"
                               "  [A.BIN] 4 0000000a 1d840000\n"
                               "game [Two.zip] files 1 status 00000000 total 2\n"
                               "  [D.BIN] 2 0000000d 00210000\n"
                               "game [Three.Zip] files 1 status 00000000 total 1\n"
                               "  [dir\\E (1).BIN] 1 0000000e 00210000\n"
                               "game [One.zip] files 0 status 00000000 total 0\n"_s);
}

TEST_F(ClrMameDatTest, TokensAcrossReadBlocksReadWhole)
{
    // Several read blocks' worth, so words, quoted names with escapes and
    // comments fall on every block edge somewhere.
    QByteArray dat = "clrmamepro ( name Big )\n";
    // 40,000 games make more than 3 MiB of text, so the input spans many reader refills.
    constexpr int kGames = 40000;
    for (int i = 0; i < kGames; ++i)
        dat += "game ( name \"G \\\"" + QByteArray::number(i) + "\\\"\" /* c */ rom ( name \"F\\\\"
               + QByteArray::number(i) + "\" size " + QByteArray::number(i) + " crc " + QByteArray::number(i, 16)
               + " date 1994/12/04 12:00:00 ) )\n";
    // Guards the test's premise: if the text were small, a single read would hold it all and no
    // token could fall on a block edge.
    ASSERT_GT(dat.size(), 3 << 20);
    ASSERT_EQ(loadFile(u"big.dat"_s, dat).status, DatReadResult::Status::Loaded);
    ASSERT_EQ(catalogue.gameCount, quint32(kGames));
    for (const int i : {0, 12345, kGames - 1}) {
        const GameRecord *game = catalogue.findGame(i);
        // The file holds "G \"i\"" quoted; its escaped quotes must decode to real quotes, and
        // ".zip" is appended because the name has no extension.
        EXPECT_EQ(game->name, u"G \"%1\".zip"_s.arg(i));
        ASSERT_EQ(game->files.size(), 1u);
        // The file holds F\\i; the escaped backslash decodes to one backslash.
        EXPECT_EQ(game->files[0].name, u"F\\%1"_s.arg(i));
        EXPECT_EQ(game->files[0].size, quint32(i));
        if (i != 0) { // an empty file with CRC 0 is keyed by its name instead
            EXPECT_EQ(game->files[0].crc, quint32(i));
        }
        // 1994/12/04 12:00:00 packs as the date 0x1D84 and the time 12<<11 = 0x6000, giving
        // 0x1D846000.
        EXPECT_EQ(game->files[0].dosDateTime, 0x1D846000u);
    }
}

TEST_F(ClrMameDatTest, FaultsSayFileLineAndWhatWasExpected)
{
    const QByteArray good = "clrmamepro ( name Set )\ngame ( name Good rom ( name g size 1 crc 1 ) )\n";
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString warning;
        // Games read before the fault stay in the catalogue; only the faulty game and everything
        // after it are lost.
        quint32 gamesKept;
    };
    // In the nesting case, 2,000 '(' with each "((" replaced by "( " gives 1,000 "( " openings,
    // far past the limit of 64. The 100 MiB cases exceed the 65,536-byte value limit, and that
    // limit is enforced for both quoted and unquoted values.
    const std::vector<Case> cases = {
        {"rom never closed", good + "game ( name Bad\n rom ( name b size 1 crc 2\n",
         u"bad.dat line 4: expected ')' to close rom opened on line 4"_s, 1},
        {"game never closed", good + "game ( name Bad\n rom ( name b size 1 crc 2 )\n\n",
         u"bad.dat line 4: expected ')' to close game opened on line 3"_s, 1},
        {"quote left open", good + "game ( name \"Bad\n)\n", u"bad.dat line 3: expected '\"' to close a quoted value"_s,
         1},
        {"comment left open", good + "/* game ( name X )\n", u"bad.dat line 3: expected \"*/\" to close a comment"_s,
         1},
        {"a word where a block belongs", good + "game name Bad\n", u"bad.dat line 3: expected '(' after game"_s, 1},
        {"a block without a name", good + "( name X )\n", u"bad.dat line 3: expected a block name such as game"_s, 1},
        {"a key without a value", good + "game ( name Bad rom ( name b size ) )\n",
         u"bad.dat line 3: expected a value after size in rom"_s, 1},
        {"a CRC that is not hexadecimal", good + "game ( name Bad rom ( name b size 1 crc 1234567g ) )\n",
         u"bad.dat line 3: expected a CRC of 8 hexadecimal digits in rom"_s, 1},
        {"a CRC too long", good + "game ( name Bad rom ( name b size 1 crc 123456789 ) )\n",
         u"bad.dat line 3: expected a CRC of 8 hexadecimal digits in rom"_s, 1},
        {"a size that is no number", good + "game ( name Bad rom ( name b size many crc 1 ) )\n",
         u"bad.dat line 3: expected a decimal size in rom"_s, 1},
        {"a short MD5", good + "game ( name Bad rom ( name b size 1 crc 1 md5 abc ) )\n",
         u"bad.dat line 3: expected an MD5 of 32 hexadecimal digits in rom"_s, 1},
        {"a SHA-1 with a stray letter",
         good + "game ( name Bad rom ( name b size 1 crc 1 sha1 0123456789abcdef0123456789abcdef0123456x ) )\n",
         u"bad.dat line 3: expected a SHA-1 of 40 hexadecimal digits in rom"_s, 1},
        {"a rom without a size", good + "game ( name Bad\nrom ( name b crc 1 ) )\n",
         u"bad.dat line 4: expected a size in rom"_s, 1},
        {"a rom without a name", good + "game ( name Bad rom ( size 1 crc 1 ) )\n",
         u"bad.dat line 3: expected a name in rom"_s, 1},
        {"a game without a name", good + "game ( rom ( name b size 1 crc 1 ) )\n",
         u"bad.dat line 3: expected a name in game"_s, 1},
        {"a stray parenthesis in a game", good + "game ( name Bad ( x ) )\n",
         u"bad.dat line 3: expected a key before '(' in game"_s, 1},
        {"a 100 MB name", good + "game ( name \"" + QByteArray(100 << 20, 'n') + "\" )\n",
         u"bad.dat line 3: expected a value of at most 65536 bytes"_s, 1},
        {"a 100 MB word", good + "game ( name " + QByteArray(100 << 20, 'n') + " )\n",
         u"bad.dat line 3: expected a value of at most 65536 bytes"_s, 1},
        {"blocks nested 1,000 deep", good + "game ( name Bad x " + QByteArray(1000 * 2, '(').replace("((", "( "),
         u"bad.dat line 3: expected at most 64 nested blocks"_s, 1},
        {"the first game faulty", "clrmamepro ( name Set )\ngame ( name A rom ( name a size 1 crc 1 ) ",
         u"bad.dat line 2: expected ')' to close game opened on line 2"_s, 0},
        {"a header and nothing else", "clrmamepro ( name Set )\n",
         u"bad.dat: no game, machine, resource or set block could be read (found nothing)"_s, 0},
        {"only blocks of other kinds",
         "clrmamepro ( name Set )\nemulator ( name e )\nsoftware ( name s rom ( name a "
         "size 1 crc 1 ) )\n",
         u"bad.dat: no game, machine, resource or set block could be read (found emulator at line 2)"_s, 0},
    };
    // Every fault yields Corrupt with a non-empty fault text and exactly two warnings: the located
    // message first, then the general corrupt-file advice.
    for (const Case &c : cases) {
        const DatReadResult result = loadFile(u"bad.dat"_s, c.bytes);
        EXPECT_EQ(result.status, DatReadResult::Status::Corrupt) << c.what;
        EXPECT_FALSE(result.fault.isEmpty()) << c.what;
        // Where it stopped, then the words every format shares.
        ASSERT_EQ(warnings().size(), 2) << c.what;
        EXPECT_EQ(warnings().front(), c.warning) << c.what;
        EXPECT_TRUE(warnings().back().startsWith(u"This .dat file is perhaps corrupt."_s)) << c.what;
        EXPECT_EQ(catalogue.gameCount, c.gamesKept) << c.what;
    }
}

TEST_F(ClrMameDatTest, ZipsWithoutOneClearDatAreRefusedByName)
{
    struct Case
    {
        const char *what;
        ZipBuilder zip;
        QString why;
    };
    std::vector<Case> cases;
    // Refused ZIPs give OpenFailed and a single warning that starts with the ZIP's path; nothing
    // is loaded. A ZIP with other files beside its one DAT is refused like a game archive, and
    // those other files are named in the warning.
    cases.push_back({"no DAT", ZipBuilder().add(u"README.TXT"_s, "hi"), u"this ZIP holds no .dat or .xml file"_s});
    cases.push_back({"two DATs", ZipBuilder().add(u"A.DAT"_s, kClrMame).add(u"sub/B.xml"_s, kXml),
                     u"this ZIP holds 2 DAT files (A.DAT, sub/B.xml); unpack the one to load"_s});
    cases.push_back({"a DAT inside a game", ZipBuilder().add(u"GAME.EXE"_s, "MZ").add(u"SETUP.DAT"_s, kClrMame),
                     u"this ZIP holds other files beside its DAT (GAME.EXE)"_s});
    // All cases write to the same path, which works because each write replaces the file before it
    // is loaded.
    for (const Case &c : cases) {
        const QString path = dir.filePath(u"dats.zip"_s);
        ASSERT_TRUE(c.zip.write(path));
        const DatReadResult result = loadPath(path);
        EXPECT_EQ(result.status, DatReadResult::Status::OpenFailed) << c.what;
        EXPECT_FALSE(result.usable()) << c.what;
        EXPECT_EQ(warnings(), QStringList{path + u": "_s + c.why}) << c.what;
        EXPECT_EQ(catalogue.gameCount, 0u) << c.what;
    }

    // A self-extracting ZIP is a ZIP: its DAT is read behind the stub.
    const QString stubbed = dir.filePath(u"stubbed.zip"_s);
    // 300 bytes of 'M' stand before the ZIP data, so the reader must find the archive behind a
    // leading stub rather than at offset 0.
    ASSERT_TRUE(ZipBuilder().setStub(QByteArray(300, 'M')).add(u"set.dat"_s, kClrMame).write(stubbed));
    EXPECT_TRUE(loadPath(stubbed).usable());
    EXPECT_TRUE(warnings().isEmpty()) << qPrintable(warnings().join(u'\n'));
    EXPECT_GT(catalogue.gameCount, 0u);

    // A DAT whose data do not match its entry's CRC is not read half-way.
    ZipBuilder::Entry damaged;
    damaged.rawName = "SET.DAT";
    damaged.data = kClrMame;
    // The stored CRC is forced to 1 so it cannot match the data. The reader must check it and
    // refuse the whole entry rather than parse the damaged bytes.
    damaged.overrideCrc = true;
    damaged.crc = 1;
    const QString path = dir.filePath(u"damaged.zip"_s);
    ASSERT_TRUE(ZipBuilder().add(damaged).write(path));
    EXPECT_EQ(loadPath(path).status, DatReadResult::Status::OpenFailed);
    EXPECT_EQ(warnings(),
              QStringList{path
                          + u": SET.DAT cannot be read from this ZIP (damaged, or stored in a way we cannot "
                            "unpack)"_s});
}

TEST(ClrMameDatRecognition, TellsTheFormatFromItsFirstBlock)
{
    struct Case
    {
        const char *head;
        bool clrMame;
    };
    // Recognition looks at the head alone. A clrmamepro block, or a game, machine, resource or set
    // block holding a rom, means clrmamepro. Games with no rom, with file lines, our header, XML,
    // unknown block names, a keyword without '(' and empty input do not. A BOM and comments may
    // come before the first block.
    const std::vector<Case> cases = {
        {"clrmamepro (\n\tname x", true},
        {"\xEF\xBB\xBF  // note\n/* c */ game( name x rom ( name a )", true},
        {"machine ( name m rom(", true},
        {"resource\n( name r\n\trom\n(", true},
        {"set ( name x rom ( name a", true},
        {"game (\n\tname \"X.ZIP\"\n)\n", false},
        {"game ( name x )", false},
        {"Tarvolend (\n\tName:x", false},
        {"game (\n\tname \"G.zip\"\n\tfile ( name A size 1 date 1994/12/04 12:00:00 crc 00000001 )", false},
        {"<?xml version=\"1.0\"?>", false},
        {"games ( name x", false},
        {"clrmamepro name", false},
        {"", false},
    };
    // QByteArrayView over a C string excludes the terminating NUL, so the empty case passes zero
    // bytes.
    for (const Case &c : cases)
        EXPECT_EQ(ClrMameDat::looksLikeClrMame(QByteArrayView(c.head)), c.clrMame) << c.head;
}

// Hands out at most step bytes per read, so the reader's refills fall inside
// every kind of token, escape, comment and split date.
class TrickleDevice : public QBuffer
{
public:
    // Unbuffered is set so that QIODevice's own buffer does not gather larger reads; every read
    // then reaches readData and its step limit.
    TrickleDevice(const QByteArray &bytes, qint64 step) : m_step(step)
    {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    // Caps each read at m_step bytes and never returns more than the caller asked for.
    qint64 readData(char *data, qint64 maxSize) override { return QBuffer::readData(data, qMin(maxSize, m_step)); }

private:
    qint64 m_step;
};

// Parses through a trickling device and prints status, fault line, fault text, faulty game and
// skipped count ahead of the dump, so one string comparison covers the whole result.
QString parsedWithReadsOf(const QByteArray &bytes, qint64 step)
{
    Catalogue catalogue;
    SilentPrompter prompter;
    Progress progress(prompter, true, QString());
    TrickleDevice device(bytes, step);
    // Calls the parser directly with the byte count as the expected size, bypassing file opening
    // and format detection.
    const DatReadResult result = ClrMameDat::parse(catalogue, progress, device, bytes.size());
    return u"status %1 line %2 fault %3 game %4 skipped %5\n"_s.arg(QString::number(int(result.status)),
                                                                    QString::number(result.faultLine), result.fault,
                                                                    result.faultyGame,
                                                                    QString::number(result.skippedFiles))
           + dump(catalogue);
}

TEST(ClrMameDatReads, ShortReadsGiveWhatOneReadGives)
{
    std::vector<QByteArray> dats = {
        kClrMame,
        "// only a comment, no line break",
        "clrmamepro ( name Set ) /**//**/ /* x\n*/ game ( name \"A \\\"B\\\\\" rom ( name \"F\\\\G\" size 1 "
        "crc 1 date 1994/12/04\t\t12:00:00 ) rom ( name H size 2 crc 2 date 1994-12-04 ) )",
        "game ( name A rom ( name a size 1 crc 1 date 1994/12/04 12:00",
        "game ( name A rom ( name a size 1 crc 1 ) ) /* never closed *",
        "game ( name \"never closed ) )",
    };
    // Fuzz seeds whose names start with clrmame_ add real-world shapes to the six inline cases.
    const QDir seeds(QStringLiteral(TARVOLEND_SOURCE_DIR "/tests/fuzz/seeds-dat"));
    for (const QString &name : seeds.entryList({u"clrmame_*"_s}, QDir::Files)) {
        QFile seed(seeds.filePath(name));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly)) << qPrintable(name);
        dats.push_back(seed.readAll());
    }
    // More than six entries proves at least one seed file was found, so a wrong seed path cannot
    // pass silently.
    ASSERT_GT(dats.size(), 6u);
    for (const QByteArray &dat : dats) {
        // A step one byte larger than the data lets a single read return everything; that result
        // is the reference for the short reads.
        const QString whole = parsedWithReadsOf(dat, dat.size() + 1);
        for (const qint64 step : {1, 2, 3, 5, 8, 13})
            EXPECT_EQ(parsedWithReadsOf(dat, step), whole) << dat.left(60).constData() << " in reads of " << step;
    }
}

TEST(ClrMameDatBytes, ReadDatBytesRecognisesTheFormat)
{
    Catalogue catalogue;
    ScriptedPrompter prompter;
    // Loads from memory with no file name, so the clrmamepro form must be recognised from the
    // bytes alone.
    const DatReadResult result = readDatBytes(catalogue, kClrMame, kClrMame.size(), prompter, true);
    EXPECT_EQ(result.status, DatReadResult::Status::Loaded);
    EXPECT_EQ(catalogue.gameCount, 4u);
    EXPECT_EQ(catalogue.header.description, u"All (the) things"_s);
}

} // namespace
