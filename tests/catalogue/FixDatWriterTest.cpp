#include "catalogue/FixDatWriter.h"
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
