/*
 * Tests readDat and readDatBytes by writing DAT bytes to a temporary file and loading them into a
 * Catalogue. A ScriptedPrompter records the warnings and the progress steps. The helpers build
 * text in the writer's own layout: header lines, then blocks that each open with "\ngame (\n".
 * asWritten then turns that text into CR LF with a UTF-8 BOM. dump renders the whole loaded state
 * as text, so two loads of the same data in different encodings, or in the XML form, can be
 * compared in one assertion.
 */
#include "catalogue/DatReader.h"
#include "archive/NameHash.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatBlocks.h"

#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Same DOS packing as the field tests. Seconds are stored halved, so an odd second reads back one
// lower.
constexpr quint32 dos(int year, int month, int day, int hour, int minute, int second)
{
    return quint32(((year - 1980) << 9) | (month << 5) | day) << 16
           | quint32((hour << 11) | (minute << 5) | (second / 2));
}

// The exact text the reader warns with when it finds no header word.
const QString kWeird = u"This .dat file is weird.  Couldn't locate header information."_s;
// The reader appends the faulty game's name straight after the trailing CR of this text.
const QString kCorrupt = u"This .dat file is perhaps corrupt.  Didn't find correct entry data for\r"_s;

// DAT text as the writers produce it, with LF line ends (asWritten adds BOM and CR LF).
QString writerHeader()
{
    // Header lines in writer order. HeaderIsReadByLinePosition shows that fields are taken by line
    // position, so this order decides which value lands in which field.
    return u"Tarvolend (\n\tName:Test set\n\tDescription: All the things\n\tVersion: 3\n"
           "\tDate: Monday, December 14, 2026@14:55\n\tAuthor: Curator\n\tHomepage: example.org\n"
           "\tComment: no comment\n"_s;
}

QString fileLine(const QString &name, const QString &size, const QString &date, const QString &crc)
{
    // Every field is passed as text, so tests can also write malformed sizes, dates and CRCs.
    return u"\tfile ( name %1 size %2 date %3 crc %4 )\n"_s.arg(name, size, date, crc);
}

QString gameBlock(const QString &name, const QStringList &fileLines)
{
    // Each block opens with a newline and "game (" on its own line, followed by the quoted name
    // line and the file lines, and closes with ")".
    return u"\ngame (\n\tname \""_s + name + u"\"\n"_s + fileLines.join(QString()) + u")\n"_s;
}

QByteArray asWritten(const QString &lfText)
{
    // The replacement must run on LF-only text. Text that already held CR LF would become CR CR
    // LF.
    QString crlf = lfText;
    crlf.replace(u"\n"_s, u"\r\n"_s);
    return QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
}

// Everything the reader fills, as text, so two loads can be compared whole.
QString dump(const Catalogue &catalogue)
{
    // Zero-padded hex, so dumps compare character by character. For example, 0xABCD at width 8
    // gives "0000abcd".
    auto hex = [](quint64 value, int width) { return QString::number(value, 16).rightJustified(width, u'0'); };
    QString out = u"games %1 files %2 shared %3 keys %4 loaded %5\n"_s.arg(QString::number(catalogue.gameCount),
                                                                           QString::number(catalogue.fileCount),
                                                                           QString::number(catalogue.sharedKeyCount),
                                                                           QString::number(catalogue.contentKeyCount()),
                                                                           QString::number(catalogue.datLoaded));
    const DatHeader &h = catalogue.header;
    out += QStringList{h.name, h.description, h.version, h.date, h.author, h.homepage, h.comment}.join(u'|') + u'\n';
    // Walks ids 0 to gameCount-1 through findGame, so the dump relies on game ids being dense from
    // zero.
    for (qint32 id = 0; id < qint32(catalogue.gameCount); ++id) {
        const GameRecord *game = catalogue.findGame(id);
        out += u"game %1 [%2] files %3 status %4 total %5\n"_s.arg(QString::number(id), game->name,
                                                                   QString::number(game->fileCount),
                                                                   hex(game->statusBits, 8),
                                                                   QString::number(game->totalSize));
        for (const FileRecord &file : game->files)
            out += u"  [%1] %2 %3 %4\n"_s.arg(file.name, QString::number(file.size), hex(file.crc, 8),
                                              hex(file.dosDateTime, 8));
    }
    // Content keys are listed in the order forEachContent yields them, so two dumps match only if
    // that order matches too.
    catalogue.forEachContent([&](ContentKey key, const ContentIndexEntry &entry) {
        QStringList ids;
        for (qint32 id : entry.gameIds)
            ids << QString::number(id);
        out += u"key %1 other %2 ids %3\n"_s.arg(hex(key, 16), QString::number(entry.otherGameCount), ids.join(u','));
    });
    return out;
}

class DatReaderTest : public ::testing::Test
{
protected:
    // Each call overwrites the same test.dat, points the catalogue at it and keeps the result for
    // the assertions.
    void load(const QByteArray &bytes, bool quiet = false)
    {
        testutil::writeFile(datPath(), bytes);
        catalogue.datPath = datPath();
        result = readDat(catalogue, prompter, quiet);
    }
    QString datPath() const { return dir.filePath(u"test.dat"_s); }
    // The prompter keeps messages across loads, so tests that load more than once clear them
    // first.
    QStringList warnings() const { return prompter.texts(ScriptedPrompter::Kind::Warning); }

    QTemporaryDir dir;
    Catalogue catalogue;
    ScriptedPrompter prompter;
    DatReadResult result;
};

TEST_F(DatReaderTest, LoadsWhatTheWriterWrites)
{
    // GAME.EXE has the same size and CRC in two games, which is the one shared key. EMPTY.ZIP has
    // no file lines at all.
    const QString text =
        writerHeader()
        + gameBlock(u"FIRST.ZIP"_s,
                    {fileLine(u"GAME.EXE"_s, u"1000"_s, u"1994/12/04 12:00:00"_s, u"89ABCDEF"_s),
                     fileLine(u"DOCS\\"_s, u"0"_s, u"1994/12/04 12:00:02"_s, u"00000000"_s),
                     fileLine(u"DOCS\\READ ME.TXT"_s, u"20"_s, u"1994/12/05 01:02:04"_s, u"0000abcd"_s)})
        + gameBlock(u"SECOND GAME.ZIP"_s, {fileLine(u"GAME.EXE"_s, u"1000"_s, u"1995/01/01 00:00:00"_s, u"89ABCDEF"_s)})
        + gameBlock(u"EMPTY.ZIP"_s, {});
    load(asWritten(text));

    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(result.status, DatReadResult::Status::Loaded);
    EXPECT_TRUE(catalogue.datLoaded);
    EXPECT_EQ(catalogue.header.name, u"Test set"_s);
    EXPECT_EQ(catalogue.header.description, u"All the things"_s);
    EXPECT_EQ(catalogue.header.date, u"Monday, December 14, 2026@14:55"_s);
    EXPECT_EQ(catalogue.header.comment, u"no comment"_s);
    ASSERT_EQ(catalogue.gameCount, 3u);
    EXPECT_EQ(catalogue.fileCount, 4);
    EXPECT_EQ(catalogue.sharedKeyCount, 1);

    const GameRecord &first = *catalogue.findGame(0);
    EXPECT_EQ(first.name, u"FIRST.ZIP"_s);
    EXPECT_EQ(first.fileCount, 3);
    EXPECT_EQ(first.statusBits, 0u);
    // The total is 1000 + 0 + 20 = 1020 over the three files.
    EXPECT_EQ(first.totalSize, 1020u);
    ASSERT_EQ(first.files.size(), 3u);
    EXPECT_EQ(first.files[0].crc, 0x89ABCDEFu);
    EXPECT_EQ(first.files[0].dosDateTime, dos(1994, 12, 4, 12, 0, 0));
    // The directory entry "DOCS\" has CRC 00000000 and gets the NameHash of its name in its place.
    EXPECT_EQ(first.files[1].crc, NameHash(u"DOCS\\"));
    EXPECT_EQ(first.files[2].name, u"DOCS\\READ ME.TXT"_s);
    // Lower-case hex "0000abcd" is read as 0xABCD.
    EXPECT_EQ(first.files[2].crc, 0xABCDu);
    EXPECT_EQ(first.files[2].dosDateTime, dos(1994, 12, 5, 1, 2, 4));

    EXPECT_EQ(catalogue.findGame(1)->name, u"SECOND GAME.ZIP"_s);
    const ContentIndexEntry *shared = catalogue.findContent(makeContentKey(1000, 0x89ABCDEFu));
    ASSERT_NE(shared, nullptr);
    // The shared key lists its games in load order.
    EXPECT_EQ(std::vector<qint32>(shared->gameIds.begin(), shared->gameIds.end()), (std::vector<qint32>{0, 1}));

    EXPECT_EQ(catalogue.findGame(2)->name, u"EMPTY.ZIP"_s);
    EXPECT_EQ(catalogue.findGame(2)->fileCount, 0);
    EXPECT_TRUE(catalogue.findGame(2)->files.empty());
}

struct EncodingCase
{
    const char *label;
    QByteArray (*encode)(const QString &lfText);
};

class DatReaderEncoding : public DatReaderTest, public ::testing::WithParamInterface<EncodingCase>
{
};

// Line ends, byte-order marks and slash style do not change what is loaded.
TEST_P(DatReaderEncoding, LoadsTheSameCatalogue)
{
    // Non-ASCII names check that the decoding is the same across encodings. EMPTY.TXT carries the
    // marker date.
    const QString text =
        writerHeader()
        + gameBlock(u"SPÄß GAME.ZIP"_s, {fileLine(u"ÜBER.TXT"_s, u"12"_s, u"1994/12/04 12:00:00"_s, u"0000ABCD"_s),
                                         fileLine(u"EMPTY.TXT"_s, u"0"_s, u"1996/12/24 23:32:00"_s, u"00000000"_s)})
        + gameBlock(u"B.ZIP"_s, {fileLine(u"X"_s, u"7"_s, u"2001/02/03 04:05:06"_s, u"deadbeef"_s)});
    load(asWritten(text));
    const QString expected = dump(catalogue);
    ASSERT_TRUE(warnings().isEmpty());
    ASSERT_EQ(catalogue.gameCount, 2u);

    // A second, fresh catalogue loads the re-encoded bytes quietly. The prompter is shared, so its
    // warnings cover both loads.
    Catalogue other;
    other.datPath = datPath();
    testutil::writeFile(datPath(), GetParam().encode(text));
    readDat(other, prompter, true);
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(dump(other), expected);
}

INSTANTIATE_TEST_SUITE_P(
    DatReader, DatReaderEncoding,
    ::testing::Values(EncodingCase{"lfWithoutBom", [](const QString &t) { return t.toUtf8(); }},
                      EncodingCase{"lfWithUtf8Bom",
                                   [](const QString &t) { return QByteArray("\xEF\xBB\xBF") + t.toUtf8(); }},
                      EncodingCase{"crlfUtf16LeBom",
                                   [](const QString &t) {
                                       QString crlf = t;
                                       crlf.replace(u"\n"_s, u"\r\n"_s);
                                       // UTF-16LE text behind an FF FE byte-order mark.
                                       QStringEncoder encoder(QStringEncoder::Utf16LE);
                                       return QByteArray("\xFF\xFE", 2) + QByteArray(encoder(crlf));
                                   }},
                      EncodingCase{"backslashDates",
                                   [](const QString &t) {
                                       QString text = t;
                                       // Only these date strings are rewritten, so the names keep
                                       // their characters.
                                       for (const QString &d : {u"1994/12/04"_s, u"1996/12/24"_s, u"2001/02/03"_s})
                                           text.replace(d, QString(d).replace(u'/', u'\\'));
                                       return asWritten(text);
                                   }}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(DatReaderTest, MarkerDateFlagsItsEntryOnly)
{
    // PLAIN's date is two seconds past the marker and stays unflagged. In MARKED, only the second
    // file carries the marker, and that is enough to set the game's status bit.
    load(asWritten(writerHeader()
                   + gameBlock(u"PLAIN.ZIP"_s, {fileLine(u"A"_s, u"1"_s, u"1996/12/24 23:32:02"_s, u"00000001"_s)})
                   + gameBlock(u"MARKED.ZIP"_s, {fileLine(u"B"_s, u"2"_s, u"1994/01/01 00:00:00"_s, u"00000002"_s),
                                                 fileLine(u"C"_s, u"3"_s, u"1996/12/24 23:32:00"_s, u"00000003"_s)})));
    ASSERT_EQ(catalogue.gameCount, 2u);
    EXPECT_EQ(catalogue.findGame(0)->statusBits, 0u);
    EXPECT_EQ(catalogue.findGame(1)->statusBits, kMarkerStatusBit);
    EXPECT_EQ(catalogue.findGame(1)->files[1].dosDateTime, kMarkerDate);
}

struct CorruptCase
{
    const char *label;
    const char16_t *badLine;
};

class DatReaderCorrupt : public DatReaderTest, public ::testing::WithParamInterface<CorruptCase>
{
};

// A faulty file line stops the load; the entries before it stay, the faulty
// one leaves nothing behind (not even its good lines in the content index).
TEST_P(DatReaderCorrupt, StopsAtTheFaultyEntry)
{
    // The bad line is the second file line of the middle block, after one good line.
    load(asWritten(writerHeader()
                   + gameBlock(u"GOOD.ZIP"_s, {fileLine(u"A"_s, u"1"_s, u"1994/01/01 00:00:00"_s, u"00000001"_s)})
                   + gameBlock(u"BAD ONE.ZIP"_s, {fileLine(u"B"_s, u"2"_s, u"1994/01/01 00:00:00"_s, u"00000002"_s),
                                                  QString::fromUtf16(GetParam().badLine)})
                   + gameBlock(u"AFTER.ZIP"_s, {fileLine(u"C"_s, u"3"_s, u"1994/01/01 00:00:00"_s, u"00000003"_s)})));

    EXPECT_EQ(warnings(), QStringList{kCorrupt + u"BAD ONE.ZIP"_s});
    EXPECT_EQ(result.status, DatReadResult::Status::Corrupt);
    EXPECT_EQ(result.faultyGame, u"BAD ONE.ZIP"_s);
    // A Corrupt load keeps the games read before the faulty one, so the result is still usable.
    EXPECT_TRUE(result.usable());
    EXPECT_TRUE(catalogue.datLoaded);
    ASSERT_EQ(catalogue.gameCount, 1u);
    EXPECT_EQ(catalogue.findGame(0)->name, u"GOOD.ZIP"_s);
    EXPECT_EQ(catalogue.findGame(1), nullptr);
    EXPECT_EQ(catalogue.fileCount, 1);
    EXPECT_EQ(catalogue.contentKeyCount(), 1);
    // File B's key, size 2 and CRC 2, is absent even though its line was good.
    EXPECT_EQ(catalogue.findContent(makeContentKey(2, 2)), nullptr);
}

// Short CRC, extra hash after the CRC, non-decimal size, and a line that never closes.
INSTANTIATE_TEST_SUITE_P(
    DatReader, DatReaderCorrupt,
    ::testing::Values(
        CorruptCase{"sevenCharacterCrc", u"\tfile ( name X size 5 date 1994/01/01 00:00:00 crc 1234567 )\n"},
        CorruptCase{"sha1AfterCrc", u"\tfile ( name X size 5 date 1994/01/01 00:00:00 crc 12345678 sha1 "
                                    u"da39a3ee5e6b4b0d3255bfef95601890afd80709 )\n"},
        CorruptCase{"sizeNotDecimal", u"\tfile ( name X size five date 1994/01/01 00:00:00 crc 12345678 )\n"},
        // The last block: the searches run to the end of the file and fail.
        CorruptCase{"noCloseAnywhere", u"\tfile ( name X size 5 date 1994/01/01 00:00:00 crc 12345678\n"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(DatReaderTest, MissingKeywordsInTheLastBlockAreCorrupt)
{
    // The keyword searches span the block, so a gap only shows in the last block.
    for (const QString &bad :
         {u"\tfile ( name X date 1994/01/01 00:00:00 crc 12345678 )\n"_s, u"\tfile ( name X size 5 crc 12345678 )\n"_s,
          u"\tfile ( name X size 5 date 1994/01/01 00:00:00 )\n"_s}) {
        // Without this, warnings from earlier iterations would stay in the list compared below.
        prompter.messages.clear();
        load(asWritten(writerHeader()
                       + gameBlock(u"GOOD.ZIP"_s, {fileLine(u"A"_s, u"1"_s, u"1994/01/01 00:00:00"_s, u"00000001"_s)})
                       + gameBlock(u"LAST.ZIP"_s, {bad})));
        EXPECT_EQ(warnings(), QStringList{kCorrupt + u"LAST.ZIP"_s}) << bad.toStdString();
        EXPECT_EQ(catalogue.gameCount, 1u);
    }
}

TEST_F(DatReaderTest, HeaderIsReadByLinePosition)
{
    // Each field comes from its fixed line with its own label removed. Every "Name:" on the second
    // line goes, which leaves "A B". The third-line slot and later ones keep a line holding
    // another label whole, so version reads "Date: 2020" and author is left empty.
    load(asWritten(u"Tarvolend (\n\tName:A Name:B\n\tDescription: d\n\tDate: 2020\n\tAuthor: me\n"_s
                   + gameBlock(u"G.ZIP"_s, {})));
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(catalogue.header.name, u"A B"_s);
    EXPECT_EQ(catalogue.header.version, u"Date: 2020"_s);
    EXPECT_EQ(catalogue.header.date, u"Author: me"_s);
    EXPECT_EQ(catalogue.header.author, QString());
    EXPECT_EQ(catalogue.header.comment, QString());
    EXPECT_EQ(catalogue.gameCount, 1u);
}

TEST_F(DatReaderTest, GameInHeaderCommentStartsTheFirstBlock)
{
    // The first block is found at the first "game (" anywhere. That cuts the comment down to "see"
    // and yields a nameless game with no files before REAL.ZIP.
    load(asWritten(u"Tarvolend (\n\tName:n\n\tDescription: d\n\tVersion: v\n\tDate: t\n\tAuthor: a\n\tHomepage: h\n"
                   "\tComment: see game (x) here\n"_s
                   + gameBlock(u"REAL.ZIP"_s, {fileLine(u"A"_s, u"1"_s, u"1994/01/01 00:00:00"_s, u"00000001"_s)})));
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(catalogue.header.comment, u"see"_s);
    ASSERT_EQ(catalogue.gameCount, 2u);
    EXPECT_EQ(catalogue.findGame(0)->name, QString());
    EXPECT_EQ(catalogue.findGame(0)->fileCount, 0);
    EXPECT_EQ(catalogue.findGame(1)->name, u"REAL.ZIP"_s);
}

TEST_F(DatReaderTest, HeaderWithoutGamesGivesNoEntry)
{
    load(asWritten(writerHeader()));
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(catalogue.header.name, u"Test set"_s);
    EXPECT_EQ(catalogue.gameCount, 0u);
    EXPECT_TRUE(catalogue.datLoaded);
}

TEST_F(DatReaderTest, OddNamesAreReadWhole)
{
    // LF file: a lone CR is part of the name; no closing quote gives an empty name.
    load((writerHeader()
          + gameBlock(u"SPACES IN NAME.ZIP"_s,
                      {fileLine(u"READ ME.TXT"_s, u"1"_s, u"1994/01/01 00:00:00"_s, u"00000001"_s),
                       fileLine(u"A\rB"_s, u"2"_s, u"1994/01/01 00:00:00"_s, u"00000002"_s)})
          + u"\ngame (\n\tname NOQUOTE\n\tfile ( name Q size 3 date 1994/01/01 00:00:00 crc 00000003 )\n)\n"_s
          + u"game (\n"_s)
             .toUtf8());
    EXPECT_TRUE(warnings().isEmpty());
    ASSERT_EQ(catalogue.gameCount, 3u);
    EXPECT_EQ(catalogue.findGame(0)->files[0].name, u"READ ME.TXT"_s);
    EXPECT_EQ(catalogue.findGame(0)->files[1].name, u"A\rB"_s);
    EXPECT_EQ(catalogue.findGame(1)->name, QString());
    EXPECT_EQ(catalogue.findGame(1)->fileCount, 1);
    // A block shorter than the name line: empty name, no files.
    EXPECT_EQ(catalogue.findGame(2)->name, QString());
    EXPECT_EQ(catalogue.findGame(2)->fileCount, 0);
}

TEST_F(DatReaderTest, NamesHoldingTheFieldWordsReadBackWhole)
{
    // Fields are found from the line's end; "READ size ME.TXT" once stopped
    // the load at its game and lost every game after it.
    load(asWritten(writerHeader()
                   + gameBlock(u"SAY \"HI\".ZIP"_s,
                               {fileLine(u"READ size ME.TXT"_s, u"1"_s, u"1994/01/01 00:00:00"_s, u"00000001"_s),
                                fileLine(u"A size 9 date 1990/01/01 00:00:00 crc 99999999 ) B"_s, u"2"_s,
                                         u"1994/01/01 00:00:00"_s, u"00000002"_s)})
                   + gameBlock(u"AFTER.ZIP"_s, {fileLine(u"C"_s, u"3"_s, u"1994/01/01 00:00:00"_s, u"00000003"_s)})));
    EXPECT_TRUE(warnings().isEmpty());
    ASSERT_EQ(catalogue.gameCount, 2u);
    EXPECT_EQ(catalogue.findGame(0)->name, u"SAY \"HI\".ZIP"_s);
    ASSERT_EQ(catalogue.findGame(0)->fileCount, 2);
    EXPECT_EQ(catalogue.findGame(0)->files[0].name, u"READ size ME.TXT"_s);
    EXPECT_EQ(catalogue.findGame(0)->files[0].size, 1u);
    EXPECT_EQ(catalogue.findGame(0)->files[1].name, u"A size 9 date 1990/01/01 00:00:00 crc 99999999 ) B"_s);
    EXPECT_EQ(catalogue.findGame(0)->files[1].crc, 2u);
    EXPECT_EQ(catalogue.findGame(0)->files[1].dosDateTime, dos(1994, 1, 1, 0, 0, 0));
    EXPECT_EQ(catalogue.findGame(1)->name, u"AFTER.ZIP"_s);
}

TEST_F(DatReaderTest, FileWithoutHeaderWordIsWeird)
{
    // Empty bytes, a lone BOM, text without the header word, and the header word split by a space
    // all count as no header.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("hello"),
                                    asWritten(u"Tarvo lend (\n"_s + gameBlock(u"G.ZIP"_s, {}))}) {
        prompter.messages.clear();
        Catalogue fresh;
        // A preset name shows that a load finding no header leaves the header untouched, while
        // datLoaded is still set.
        fresh.header.name = u"kept"_s;
        testutil::writeFile(datPath(), bytes);
        fresh.datPath = datPath();
        const DatReadResult weird = readDat(fresh, prompter, false);
        EXPECT_EQ(warnings(), QStringList{kWeird}) << bytes.toStdString();
        EXPECT_EQ(weird.status, DatReadResult::Status::NoHeader);
        EXPECT_FALSE(weird.usable());
        EXPECT_TRUE(fresh.datLoaded);
        EXPECT_EQ(fresh.gameCount, 0u);
        EXPECT_EQ(fresh.header.name, u"kept"_s);
    }
}

TEST_F(DatReaderTest, MissingFileLeavesTheCatalogueEmpty)
{
    // A missing file gives OpenFailed. The warning has a CR LF before the advice, and datLoaded
    // stays false.
    const QString missing = dir.filePath(u"nope.dat"_s);
    catalogue.datPath = missing;
    EXPECT_EQ(readDat(catalogue, prompter, false).status, DatReadResult::Status::OpenFailed);
    const QString message = u"Failed to open dat file:"_s + missing
                            + u"\r\nGo to settings to browse to your .dat file."_s;
    EXPECT_EQ(warnings(), QStringList{message});
    EXPECT_FALSE(catalogue.datLoaded);

    // After a good load: the purge still empties it and datLoaded stays set.
    load(asWritten(writerHeader()
                   + gameBlock(u"G.ZIP"_s, {fileLine(u"A"_s, u"1"_s, u"1994/01/01 00:00:00"_s, u"00000001"_s)})));
    ASSERT_EQ(catalogue.gameCount, 1u);

    // Neither a folder nor a FIFO (which would block the read) is a DAT.
    QStringList notFiles{dir.path()};
#ifdef Q_OS_UNIX
    notFiles << dir.filePath(u"pipe.dat"_s);
    // A FIFO with owner read and write permissions, made just for this check.
    ASSERT_EQ(::mkfifo(QFile::encodeName(notFiles.last()).constData(), 0600), 0);
#endif
    for (const QString &path : notFiles) {
        prompter.messages.clear();
        catalogue.datPath = path;
        readDat(catalogue, prompter, true);
        EXPECT_EQ(warnings(), QStringList{u"Failed to open dat file:"_s + path
                                          + u"\r\nGo to settings to browse to your .dat file."_s});
        EXPECT_TRUE(catalogue.datLoaded);
        EXPECT_EQ(catalogue.gameCount, 0u);
        EXPECT_EQ(catalogue.fileCount, 0);
        EXPECT_EQ(catalogue.contentKeyCount(), 0);
    }
}

TEST_F(DatReaderTest, ReloadReplacesThePreviousCatalogue)
{
    load(asWritten(writerHeader()
                   + gameBlock(u"OLD1.ZIP"_s, {fileLine(u"A"_s, u"1"_s, u"1994/01/01 00:00:00"_s, u"00000001"_s)})
                   + gameBlock(u"OLD2.ZIP"_s, {fileLine(u"A"_s, u"1"_s, u"1994/01/01 00:00:00"_s, u"00000001"_s)})));
    ASSERT_EQ(catalogue.sharedKeyCount, 1);
    // The second header has no Description line, so the reload clears the old description to
    // empty.
    load(asWritten(u"Tarvolend (\n\tName:new\n"_s
                   + gameBlock(u"NEW.ZIP"_s, {fileLine(u"B"_s, u"2"_s, u"1994/01/01 00:00:00"_s, u"00000002"_s)})));
    EXPECT_EQ(catalogue.gameCount, 1u);
    EXPECT_EQ(catalogue.findGame(0)->name, u"NEW.ZIP"_s);
    EXPECT_EQ(catalogue.findGame(1), nullptr);
    EXPECT_EQ(catalogue.sharedKeyCount, 0);
    EXPECT_EQ(catalogue.findContent(makeContentKey(1, 1)), nullptr);
    EXPECT_EQ(catalogue.header.name, u"new"_s);
    EXPECT_EQ(catalogue.header.description, QString());
}

TEST_F(DatReaderTest, ProgressReportsSizeAndEveryTenPercent)
{
    // 1000 small games make a file large enough to step through every ten-percent report.
    QString text = u"Tarvolend (\n"_s;
    for (int i = 0; i < 1000; ++i)
        text += gameBlock(u"G%1.ZIP"_s.arg(i, 4, 10, QChar(u'0')),
                          {fileLine(u"F.BIN"_s, u"1"_s, u"1994/01/01 00:00:00"_s, u"%1"_s.arg(i, 8, 16, QChar(u'0')))});
    const QByteArray bytes = text.toUtf8();
    load(bytes);
    ASSERT_EQ(catalogue.gameCount, 1000u);

    // The log runs in this order: open, the purge step, a blank step, the byte count, then 00% to
    // 90% in steps of ten, then close.
    QStringList expected{u"open|Loading .dat file...|"_s,
                         u"show|Loading .dat file...|Purging any previous dat entries..."_s,
                         u"show|Loading .dat file...|"_s, u"show|Parsing .dat file...|%1"_s.arg(bytes.size())};
    for (int percent = 0; percent <= 90; percent += 10)
        expected << u"show|Parsing .dat file...|%1% Complete"_s.arg(percent, 2, 10, QChar(u'0'));
    expected << u"close"_s;
    EXPECT_EQ(prompter.progressLog, expected);
    EXPECT_EQ(prompter.openProgressWindows, 0);
}

TEST_F(DatReaderTest, ProgressOnFailuresAndInQuietMode)
{
    // "hello" has no header word, so no percentage steps follow the byte-count step, which reads
    // "05" for these five bytes.
    load("hello");
    EXPECT_EQ(prompter.progressLog,
              (QStringList{u"open|Loading .dat file...|"_s,
                           u"show|Loading .dat file...|Purging any previous dat entries..."_s,
                           u"show|Loading .dat file...|"_s, u"show|Parsing .dat file...|05"_s, u"close"_s}));

    // Quiet mode shows no progress at all, but message boxes still appear.
    prompter.progressLog.clear();
    prompter.messages.clear();
    // Quiet mode still warns.
    load("hello", true);
    EXPECT_TRUE(prompter.progressLog.isEmpty());
    EXPECT_EQ(warnings(), QStringList{kWeird});
    catalogue.datPath = dir.filePath(u"missing.dat"_s);
    // The missing-file load adds the second warning, still without any progress steps.
    readDat(catalogue, prompter, true);
    EXPECT_TRUE(prompter.progressLog.isEmpty());
    EXPECT_EQ(warnings().size(), 2);
}

TEST_F(DatReaderTest, BytesEntryPointCutsTextToTheReportedSize)
{
    // The file system said 40 bytes: the rest of the buffer is not read.
    const QByteArray bytes = (writerHeader() + gameBlock(u"G.ZIP"_s, {})).toUtf8();
    // Eleven bytes is exactly "Tarvolend (", so the header word is found but no name line or game
    // follows, and no warning is raised.
    readDatBytes(catalogue, bytes, 11, prompter, true);
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(catalogue.gameCount, 0u);
    EXPECT_EQ(catalogue.header.name, QString());
    // Each CR LF becomes LF and a lone CR stays. So "\r\r\n" becomes "\r\n", and "b\rc" is
    // unchanged. The size 100 is larger than the input.
    EXPECT_EQ(decodeDatText(QByteArray("a\r\r\nb\rc\r\n"), 100), u"a\r\nb\rc\n"_s);
}

} // namespace

// The same catalogue in our format and in the XML format peers write.
TEST_F(DatReaderTest, XmlDatLoadsIntoTheSameCatalogueAsOurFormat)
{
    // Our-format reference for the XML below. The XML has game names without ".zip", "/"
    // separators, dash dates, and a rom with no date, each expected to map onto these values. The
    // Beta file's 1980/01/01 00:00:00 date stands for the dateless rom.
    const QString text =
        writerHeader()
        + gameBlock(u"Alpha & Omega.zip"_s,
                    {fileLine(u"GAME\\GAME.EXE"_s, u"1000"_s, u"1994/12/04 12:00:00"_s, u"89ABCDEF"_s),
                     fileLine(u"README.TXT"_s, u"12"_s, u"1996/12/24 23:32:00"_s, u"00000001"_s)})
        + gameBlock(u"Beta.zip"_s, {fileLine(u"B.DAT"_s, u"0"_s, u"1980/01/01 00:00:00"_s, u"00000000"_s)})
        + gameBlock(u"Gamma.ZIP"_s, {});
    load(asWritten(text));
    ASSERT_EQ(result.status, DatReadResult::Status::Loaded);
    const QString ours = dump(catalogue);

    // A BOM, a doctype, entities, CDATA, <machine>, a name already ending in
    // ".ZIP", "/" separators, a file without a date, and elements we skip.
    const QByteArray xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" \"datafile.dtd\">\n"
        "<datafile>\n"
        "  <header>\n"
        "    <name>Test set</name>\n"
        "    <description><![CDATA[All the things]]></description>\n"
        "    <version>3</version>\n"
        "    <date>Monday, December 14, 2026@14:55</date>\n"
        "    <author>Curator</author>\n"
        "    <homepage>example.org</homepage>\n"
        "    <comment>no comment</comment>\n"
        "    <clrmamepro forcepacking=\"zip\"/>\n"
        "  </header>\n"
        "  <game name=\"Alpha &amp; Omega\">\n"
        "    <description>Alpha</description>\n"
        "    <rom name=\"GAME/GAME.EXE\" size=\"1000\" crc=\"89abcdef\" date=\"1994-12-04 12:00:00\"/>\n"
        "    <rom name=\"README.TXT\" size=\"12\" crc=\"00000001\" md5=\"x\" sha1=\"y\" date=\"1996/12/24 "
        "23:32:00\"/>\n"
        "    <rom name=\"LOST.BIN\" size=\"5\" status=\"nodump\"/>\n"
        "  </game>\n"
        "  <machine name=\"Beta\"><rom name=\"B.DAT\" size=\"0\" crc=\"00000000\"/></machine>\n"
        "  <game name=\"Gamma.ZIP\"></game>\n"
        "</datafile>\n";
    // Clears the first load's messages, so only the XML load's warning is compared.
    prompter.messages.clear();
    load(xml);
    ASSERT_EQ(result.status, DatReadResult::Status::Loaded);
    // The one rom nobody could dump is counted.
    EXPECT_EQ(warnings(), QStringList{u"test.dat: files left out (no CRC, or marked as never dumped): 1"_s});
    EXPECT_EQ(dump(catalogue), ours);
    // README.TXT carries the marker date, so game 0 is flagged in the XML load as well.
    EXPECT_EQ(catalogue.findGame(0)->statusBits, kMarkerStatusBit);
}

TEST_F(DatReaderTest, FaultyXmlDatsUseTheReadersMessages)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        DatReadResult::Status status;
        QString warning;
        quint32 gamesKept;
    };
    const QByteArray good = "<datafile><game name=\"A\"><rom name=\"a\" size=\"1\" crc=\"0000000a\"/></game>";
    // "good" holds one valid game and never closes datafile. Cases that append a bad game B keep
    // one game and name it "B.zip". In the entity bomb, each level repeats the one before ten
    // times, so e grows to 100000 characters. That load stops as Corrupt with no game name and no
    // games kept.
    const std::vector<Case> cases = {
        {"another root element", "<?xml version=\"1.0\"?><html><body/></html>", DatReadResult::Status::NoHeader, kWeird,
         0},
        {"not even XML after the angle bracket", "<<<", DatReadResult::Status::NoHeader, kWeird, 0},
        {"cut in the middle of a game", good + "<game name=\"B\"><rom name=\"b\" si", DatReadResult::Status::Corrupt,
         kCorrupt + u"B.zip"_s, 1},
        {"file without a CRC", good + "<game name=\"B\"><rom name=\"b\" size=\"1\"/></game></datafile>",
         DatReadResult::Status::Corrupt, kCorrupt + u"B.zip"_s, 1},
        {"CRC not of 8 hex digits", good + "<game name=\"B\"><rom name=\"b\" size=\"1\" crc=\"1234567g\"/></game>",
         DatReadResult::Status::Corrupt, kCorrupt + u"B.zip"_s, 1},
        {"size not a number", good + "<game name=\"B\"><rom name=\"b\" size=\"many\" crc=\"12345678\"/></game>",
         DatReadResult::Status::Corrupt, kCorrupt + u"B.zip"_s, 1},
        {"mismatched tags", good + "<game name=\"B\"></machine>", DatReadResult::Status::Corrupt, kCorrupt + u"B.zip"_s,
         1},
        {"an entity bomb",
         "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
         "<datafile><game name=\"&e;\"></game></datafile>",
         DatReadResult::Status::Corrupt, kCorrupt, 0},
    };
    for (const Case &c : cases) {
        prompter.messages.clear();
        load(c.bytes);
        EXPECT_EQ(result.status, c.status) << c.what;
        // Where the reader stopped, then the general words.
        ASSERT_EQ(warnings().size(), 2) << c.what;
        EXPECT_TRUE(warnings().front().startsWith(u"test.dat"_s)) << c.what;
        EXPECT_EQ(warnings().back(), c.warning) << c.what;
        EXPECT_EQ(catalogue.gameCount, c.gamesKept) << c.what;
        EXPECT_TRUE(catalogue.datLoaded) << c.what;
    }
}
