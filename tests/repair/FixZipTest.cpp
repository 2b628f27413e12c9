/*
 * Checks FixZip and FixSelectedZips against ZIPs written in a temporary folder that an
 * AuditFixture catalogue describes. Each test adds a game with addGame, writes a ZIP with writeZip
 * and runs the repair. It then reads the central directory back through storedEntries to compare
 * entry names, DOS times and stored bytes. The cases cover giving entries the catalogue's case and
 * time, leaving unnamed and folder entries alone, leaving a ZIP that needs nothing untouched, and
 * rejecting a file that is not a ZIP. Through the zip list they also cover moving a fixed ZIP to
 * its game's file name only when that name is free.
 */
#include "repair/FixZip.h"
#include "archive/ZipDirectoryParser.h"
#include "audit/AuditFixture.h"
#include "common/ZipChecks.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

constexpr quint32 kCatalogueTime = 0x1E6772C4u; // 1995-03-07 14:22:08
constexpr quint32 kOtherTime = 0x28216000u;     // 2000-01-01 12:00:00

// What a raw copy has to keep for one entry: its DOS date-time and its compressed bytes exactly as
// they sit in the file, so a recompressed entry would show.
struct Stored
{
    quint32 dosDateTime;
    QByteArray data; // compressed bytes as stored
};

// Maps each central-directory name to its Stored values, slicing the data straight out of the file
// from the record's dataOffset for compressedSize bytes. EXPECT_TRUE is used because a gtest
// ASSERT cannot return from a function that returns a value. A failed parse gives an empty map,
// which the later size or at() checks then catch. A duplicate name keeps only its last record.
std::map<QString, Stored> storedEntries(const QString &zip)
{
    const QByteArray bytes = testutil::readFile(zip);
    ZipDirectoryParser parser;
    EXPECT_TRUE(parser.parse(bytes));
    std::map<QString, Stored> out;
    for (const CentralRecord &r : parser.records())
        out[r.name] = {r.dosDateTime, bytes.mid(qsizetype(r.dataOffset), qsizetype(r.compressedSize))};
    return out;
}

class FixZipTest : public ::testing::Test, protected AuditFixture
{
protected:
    QString zipPath(const QString &name) const { return folder() + u'/' + name; }
    // The catalogue game most tests share: two files, both at kCatalogueTime, under the ZIP name
    // the move tests expect. Returns the id that FixZip takes.
    qint32 addGameOfAll()
    {
        return addGame(QStringLiteral("Game (1995)(Maker).zip"),
                       {{QStringLiteral("README.TXT"), content(1), kCatalogueTime},
                        {QStringLiteral("GAME.EXE"), content(2), kCatalogueTime}});
    }
};

TEST_F(FixZipTest, GivesEveryNamedFileTheCataloguesSpellingAndTime)
{
    const qint32 game = addGameOfAll();
    // The ZIP differs in three ways: readme.txt has the wrong case and time, GAME.EXE already
    // matches, and EXTRA.NFO is not in the catalogue at all.
    writeZip(QStringLiteral("old.zip"), {{QStringLiteral("readme.txt"), content(1), kOtherTime},
                                         {QStringLiteral("GAME.EXE"), content(2), kCatalogueTime},
                                         {QStringLiteral("EXTRA.NFO"), content(3), kOtherTime}});
    const QString zip = zipPath(QStringLiteral("old.zip"));
    // Taken before the fix, so the renamed entry's bytes can be compared with those stored under
    // its old lowercase name.
    const auto before = storedEntries(zip);
    ASSERT_TRUE(FixZip(zip, catalogue, game, prompter, false));

    const auto after = storedEntries(zip);
    ASSERT_EQ(after.size(), 3u);
    ASSERT_TRUE(after.count(QStringLiteral("README.TXT")));
    EXPECT_EQ(after.at(QStringLiteral("README.TXT")).dosDateTime, kCatalogueTime);
    // The entry is renamed and re-timed but keeps the very same compressed bytes.
    EXPECT_EQ(after.at(QStringLiteral("README.TXT")).data, before.at(QStringLiteral("readme.txt")).data);
    // Files the catalogue does not name are left alone.
    EXPECT_EQ(after.at(QStringLiteral("EXTRA.NFO")).dosDateTime, kOtherTime);
    // A routine fix shows no message to the user.
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(testutil::unzipAccepts(zip));
}

TEST_F(FixZipTest, ATimeOnlyOrCaseOnlyDifferenceChangesOnlyThat)
{
    const qint32 game = addGameOfAll();
    writeZip(QStringLiteral("g.zip"), {{QStringLiteral("README.TXT"), content(1), kCatalogueTime},
                                       {QStringLiteral("game.exe"), content(2), kCatalogueTime}});
    const QString zip = zipPath(QStringLiteral("g.zip"));
    QByteArray expected = testutil::readFile(zip);
    ASSERT_TRUE(FixZip(zip, catalogue, game, prompter, false));
    // The new name has the same length as the old one, so the expected file is the old bytes with
    // every copy of the name replaced (the local header and the central record). Any other change,
    // such as a new time or moved data, would fail sameBytes.
    expected.replace("game.exe", "GAME.EXE");
    EXPECT_TRUE(testutil::sameBytes(expected, testutil::readFile(zip)));

    writeZip(QStringLiteral("t.zip"), {{QStringLiteral("README.TXT"), content(1), kOtherTime},
                                       {QStringLiteral("GAME.EXE"), content(2), kCatalogueTime}});
    const QString timed = zipPath(QStringLiteral("t.zip"));
    const QByteArray before = testutil::readFile(timed);
    ASSERT_TRUE(FixZip(timed, catalogue, game, prompter, false));
    const QByteArray after = testutil::readFile(timed);
    // A time-only fix must keep the size, so the loop below can compare the two files position by
    // position.
    ASSERT_EQ(after.size(), before.size());
    int differing = 0;
    for (qsizetype i = 0; i < after.size(); ++i)
        differing += after[i] != before[i];
    EXPECT_LE(differing, 8); // the DOS time and date in the two headers of one entry
    EXPECT_EQ(storedEntries(timed).at(QStringLiteral("README.TXT")).dosDateTime, kCatalogueTime);
}

TEST_F(FixZipTest, InsideACommonFolderTheEntriesAreFoundAndStayThere)
{
    const qint32 game = addGameOfAll();
    // Every entry sits under GAME/, including a folder entry with no data. Catalogue names must
    // therefore match after that shared prefix, and the renamed entry keeps the prefix.
    writeZip(QStringLiteral("buried.zip"), {{QStringLiteral("GAME/"), {}, kOtherTime},
                                            {QStringLiteral("GAME/readme.txt"), content(1), kOtherTime},
                                            {QStringLiteral("GAME/GAME.EXE"), content(2), kCatalogueTime}});
    const QString zip = zipPath(QStringLiteral("buried.zip"));
    ASSERT_TRUE(FixZip(zip, catalogue, game, prompter, false));
    const auto after = storedEntries(zip);
    ASSERT_TRUE(after.count(QStringLiteral("GAME/README.TXT")));
    EXPECT_EQ(after.at(QStringLiteral("GAME/README.TXT")).dosDateTime, kCatalogueTime);
    // The folder entry is not a catalogue file, so its time is left as it was.
    EXPECT_EQ(after.at(QStringLiteral("GAME/")).dosDateTime, kOtherTime);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(FixZipTest, AZipThatNeedsNothingIsNotRewrittenAndAnUnreadableOneFails)
{
    const qint32 game = addGameOfAll();
    writeZip(QStringLiteral("fine.zip"), {{QStringLiteral("README.TXT"), content(1), kCatalogueTime},
                                          {QStringLiteral("GAME.EXE"), content(2), kCatalogueTime}});
    const QString zip = zipPath(QStringLiteral("fine.zip"));
    // The file's modification time is set back first, so any rewrite, even one with identical
    // bytes, would show as a newer time.
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // setFileTime needs an open handle; the handle is closed at the end of the block, before
        // FixZip runs.
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Nothing needs fixing: FixZip still reports success and leaves the file's time untouched.
    EXPECT_TRUE(FixZip(zip, catalogue, game, prompter, false));
    EXPECT_EQ(QFileInfo(zip).lastModified(), old);

    testutil::writeFile(zipPath(QStringLiteral("bad.zip")), "not a zip");
    // A file that does not parse as a ZIP makes FixZip return false.
    EXPECT_FALSE(FixZip(zipPath(QStringLiteral("bad.zip")), catalogue, game, prompter, false));
}

TEST_F(FixZipTest, FixingSelectedRowsMovesTheZipToTheGamesNameAndScansAgain)
{
    addGameOfAll();
    // A second game, of which partial.zip holds only one of the two files.
    addGame(QStringLiteral("Other (1996)(Maker).zip"),
            {{QStringLiteral("A.EXE"), content(4)}, {QStringLiteral("B.DAT"), content(5)}});
    writeZip(QStringLiteral("old.zip"), {{QStringLiteral("readme.txt"), content(1), kOtherTime},
                                         {QStringLiteral("GAME.EXE"), content(2), kCatalogueTime},
                                         {QStringLiteral("EXTRA.NFO"), content(3)}});
    // Lacks B.DAT: scores below 100 and stays as it is.
    writeZip(QStringLiteral("partial.zip"), {{QStringLiteral("a.exe"), content(4)}});
    const QByteArray partialBefore = testutil::readFile(zipPath(QStringLiteral("partial.zip")));
    // The scan lists the folder's ZIPs into zipList, and selectAll makes FixSelectedZips visit
    // every row, partial.zip included.
    scan.listZips();
    zipList.selectAll();

    FixSelectedZips(scan, catalogue, prompter, false);

    EXPECT_FALSE(QFileInfo::exists(zipPath(QStringLiteral("old.zip"))));
    EXPECT_TRUE(QFileInfo::exists(zipPath(QStringLiteral("Game (1995)(Maker).zip"))));
    // Row 0 shows the new file name, so the row was updated after the move.
    EXPECT_EQ(zipList.cell(0, ZipColumn::filename), QStringLiteral("Game (1995)(Maker).zip"));
    // Scanned again: all game files and one extra.
    EXPECT_GE(zipList.cell(0, ZipColumn::score).toInt(), 100);
    EXPECT_EQ(testutil::readFile(zipPath(QStringLiteral("partial.zip"))), partialBefore);
    // The prompter logs each progress-window call as "verb|title|text": the run first opens the
    // scanning window, and a show entry names each ZIP while it is fixed.
    EXPECT_EQ(prompter.progressLog.first(), QStringLiteral("open|Scanning file...|"));
    EXPECT_TRUE(prompter.progressLog.contains(QStringLiteral("show|Fixing file...|")
                                              + zipPath(QStringLiteral("old.zip"))));
    // Every progress window that was opened has been closed again.
    EXPECT_EQ(prompter.openProgressWindows, 0);
}

TEST_F(FixZipTest, AZipIsNeverMovedOverAnotherFile)
{
    addGameOfAll();
    writeZip(QStringLiteral("old.zip"), {{QStringLiteral("README.TXT"), content(1), kCatalogueTime},
                                         {QStringLiteral("GAME.EXE"), content(2), kCatalogueTime}});
    // The game's file name is already taken by an unrelated file.
    testutil::writeFile(zipPath(QStringLiteral("Game (1995)(Maker).zip")), "someone else's file");
    scan.listZips();
    zipList.selectAll();
    FixSelectedZips(scan, catalogue, prompter, false);
    // The other file keeps its bytes and old.zip keeps its name: the move is skipped rather than
    // made over it.
    EXPECT_EQ(testutil::readFile(zipPath(QStringLiteral("Game (1995)(Maker).zip"))), QByteArray("someone else's file"));
    EXPECT_TRUE(QFileInfo::exists(zipPath(QStringLiteral("old.zip"))));
}

} // namespace
