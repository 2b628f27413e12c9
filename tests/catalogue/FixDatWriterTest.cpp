#include "catalogue/FixDatWriter.h"
#include "archive/NameHash.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"

#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

FileRecord file(const QString &name, quint32 size, quint32 crc, quint32 dosDateTime)
{
    FileRecord f;
    f.name = name;
    f.size = size;
    f.crc = crc;
    f.dosDateTime = dosDateTime;
    return f;
}

} // namespace

// Whatever the format, reading a fixdat back gives exactly the games and
// files it was given, names with XML's special characters included.
TEST(FixDatWriter, ReadsBackAsTheMissingGamesInBothFormats)
{
    DatHeader header;
    header.name = u"Set <1> & more"_s;
    header.description = u"Missing"_s;
    const std::vector<MissingGame> games = {
        {u"Alpha & \"Omega\".zip"_s,
         {file(u"GAME\\A<1>.EXE"_s, 1000, 0x89abcdef, 0x1D844000), file(u"README.TXT"_s, 12, 1, 0x2198BC00)}},
        {u"Beta.ZIP"_s, {file(u"B.DAT"_s, 0, 0, 0x00210000)}},
    };
    for (const QString &name : {u"fix.dat"_s, u"fix.XML"_s}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        testutil::writeFile(path, formatFixDat(header, games, fixDatFormatFor(path)));
        Catalogue catalogue;
        catalogue.datPath = path;
        ScriptedPrompter prompter;
        ASSERT_EQ(readDat(catalogue, prompter, true).status, DatReadResult::Status::Loaded) << name.toStdString();
        ASSERT_EQ(catalogue.gameCount, 2u) << name.toStdString();
        EXPECT_EQ(catalogue.header.name, header.name);
        for (qint32 id = 0; id < 2; ++id) {
            const GameRecord *game = catalogue.findGame(id);
            // XML names a game without ".zip" and the reader gives it ".zip".
            const QString expected = fixDatFormatFor(path) == DatFormat::Xml && id == 1 ? u"Beta.zip"_s
                                                                                        : games[id].name;
            EXPECT_EQ(game->name, expected);
            ASSERT_EQ(game->files.size(), games[id].files.size());
            for (std::size_t i = 0; i < game->files.size(); ++i) {
                EXPECT_EQ(game->files[i].name, games[id].files[i].name);
                EXPECT_EQ(game->files[i].size, games[id].files[i].size);
                EXPECT_EQ(game->files[i].dosDateTime, games[id].files[i].dosDateTime);
                // An empty file's CRC of 0 is keyed by its name in the catalogue.
                if (games[id].files[i].crc != 0) {
                    EXPECT_EQ(game->files[i].crc, games[id].files[i].crc);
                }
            }
        }
        EXPECT_EQ(catalogue.findGame(0)->statusBits, kMarkerStatusBit);
    }
}

// What peers need from a fixdat: an empty file's CRC is 00000000 (the
// catalogue keys it by its name hash), a game without files is no missing
// game, a date only where the DAT had one, and the hashes the DAT gave. Our
// format always carries a date and has no place for hashes.
TEST(FixDatWriter, WritesWhatPeersAcceptForEmptyFilesFilelessGamesAndMissingDates)
{
    FileRecord empty = file(u"DOCS\\Empty.rom"_s, 0, NameHash(u"DOCS\\Empty.rom"), 0x00210000);
    empty.flags = kUndatedFileFlag;
    FileRecord undated = file(u"U.BIN"_s, 3, 0xabc, 0x00210000);
    undated.flags = kUndatedFileFlag | 0x100; // a verdict bit beside it changes nothing
    const FileHashes hashes{"0123456789abcdef0123456789abcdef", "da39a3ee5e6b4b0d3255bfef95601890afd80709"};
    const std::vector<MissingGame> games = {
        {u"Empty.zip"_s, {empty, undated}, {hashes, {}}},
        {u"Device.zip"_s, {}, {}},
        {u"Dated.zip"_s, {file(u"D.BIN"_s, 4, 0x1234, 0x1D846000)}, {}},
    };
    DatHeader header;
    header.name = u"n"_s;

    const QByteArray xml = formatFixDat(header, games, DatFormat::Xml);
    EXPECT_TRUE(xml.contains("<rom name=\"DOCS/Empty.rom\" size=\"0\" crc=\"00000000\" "
                             "md5=\"0123456789abcdef0123456789abcdef\" "
                             "sha1=\"da39a3ee5e6b4b0d3255bfef95601890afd80709\"/>"))
        << xml.constData();
    EXPECT_TRUE(xml.contains("<rom name=\"U.BIN\" size=\"3\" crc=\"00000abc\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<rom name=\"D.BIN\" size=\"4\" crc=\"00001234\" date=\"1994/12/04 12:00:00\"/>"))
        << xml.constData();
    EXPECT_FALSE(xml.contains("Device"));

    const QByteArray ours = formatFixDat(header, games, DatFormat::Ours);
    const QByteArray blocks = ours.mid(ours.indexOf("\r\ngame ("));
    EXPECT_EQ(blocks, "\r\ngame (\r\n\tname \"Empty.zip\"\r\n"
                      "\tfile ( name DOCS\\Empty.rom size 0 date 1980/01/01 00:00:00 crc 00000000 )\r\n"
                      "\tfile ( name U.BIN size 3 date 1980/01/01 00:00:00 crc 00000ABC )\r\n"
                      ")\r\n"
                      "\r\ngame (\r\n\tname \"Dated.zip\"\r\n"
                      "\tfile ( name D.BIN size 4 date 1994/12/04 12:00:00 crc 00001234 )\r\n"
                      ")\r\n");
}
