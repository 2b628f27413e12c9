#include "catalogue/Catalogue.h"
#include "archive/NameHash.h"
#include "base/ScanfNumber.h"

#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Adds one game made of (name, size, crc) files the way the reader builds one.
void addGame(Catalogue &catalogue, const QString &name, const std::vector<std::tuple<QString, quint32, quint32>> &files)
{
    std::vector<FileRecord> records;
    for (const auto &[fileName, size, crc] : files) {
        FileRecord record;
        record.name = fileName;
        record.size = size;
        record.crc = crc;
        record.dosDateTime = 0x21000000u;
        records.push_back(record);
    }
    catalogue.addGame(name, records, 0);
}

std::vector<qint32> idsOf(const ContentIndexEntry *entry)
{
    if (!entry)
        return {};
    return std::vector<qint32>(entry->gameIds.begin(), entry->gameIds.end());
}

// The list keeps one id in place and more on the heap: copies and moves of
// either kind keep every id, and leave a moved-from list empty and usable.
TEST(GameIdList, CopiesAndMovesKeepEveryIdInOrder)
{
    for (const int count : {0, 1, 2, 3, 9}) {
        SCOPED_TRACE(count);
        GameIdList list;
        std::vector<qint32> ids;
        for (int i = 0; i < count; ++i) {
            list.append(100 + i);
            ids.push_back(100 + i);
        }
        auto contents = [](const GameIdList &l) { return std::vector<qint32>(l.begin(), l.end()); };
        GameIdList copy(list);
        EXPECT_EQ(contents(copy), ids);
        GameIdList assigned;
        assigned.append(7);
        assigned.append(8);
        assigned = copy;
        EXPECT_EQ(contents(assigned), ids);
        const GameIdList &same = assigned;
        assigned = same;
        EXPECT_EQ(contents(assigned), ids);
        GameIdList moved(std::move(copy));
        EXPECT_EQ(contents(moved), ids);
        EXPECT_TRUE(copy.isEmpty());
        copy.append(5);
        EXPECT_EQ(contents(copy), std::vector<qint32>{5});
        GameIdList target;
        target.append(1);
        target = std::move(moved);
        EXPECT_EQ(contents(target), ids);
        EXPECT_EQ(target.size(), count);
        if (count > 0) {
            EXPECT_EQ(target.front(), 100);
            EXPECT_EQ(target.back(), 100 + count - 1);
        }
    }
}

TEST(CatalogueKeys, EmptyFilesAreKeyedByTheirNameHash)
{
    Catalogue catalogue;
    addGame(catalogue, u"A.ZIP"_s, {{u"EMPTY1.TXT"_s, 0, 0}, {u"EMPTY2.TXT"_s, 0, 0}});
    addGame(catalogue, u"B.ZIP"_s, {{u"empty1.txt"_s, 0, 0}});

    const GameRecord *a = catalogue.findGame(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->files[0].crc, NameHash(u"EMPTY1.TXT"));
    EXPECT_NE(a->files[0].crc, a->files[1].crc);
    // The hash is case-blind, so the lower-case name in B lands on A's key.
    EXPECT_EQ(idsOf(catalogue.findContent(makeContentKey(0, NameHash(u"EMPTY1.TXT")))), (std::vector<qint32>{0, 1}));
    EXPECT_EQ(idsOf(catalogue.findContent(makeContentKey(0, NameHash(u"EMPTY2.TXT")))), (std::vector<qint32>{0}));
    EXPECT_EQ(catalogue.contentKeyCount(), 2);
    EXPECT_EQ(catalogue.sharedKeyCount, 1);
}

TEST(CatalogueKeys, FolderEntryIsStoredWithSizeZeroAndKeyedByName)
{
    Catalogue catalogue;
    addGame(catalogue, u"A.ZIP"_s, {{u"DOCS\\"_s, 512, 0}, {u"DATA.BIN"_s, 100, 0}, {u"CRC\\"_s, 512, 0x1234}});

    const GameRecord *game = catalogue.findGame(0);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->files[0].size, 0u);
    EXPECT_EQ(game->files[0].crc, NameHash(u"DOCS\\"));
    EXPECT_NE(catalogue.findContent(makeContentKey(0, NameHash(u"DOCS\\"))), nullptr);
    // Not a folder entry: crc 0 with a size keeps key (100, 0).
    EXPECT_EQ(game->files[1].crc, 0u);
    EXPECT_NE(catalogue.findContent(makeContentKey(100, 0)), nullptr);
    // A backslash name with a real CRC is an ordinary file.
    EXPECT_EQ(game->files[2].size, 512u);
    EXPECT_NE(catalogue.findContent(makeContentKey(512, 0x1234)), nullptr);
    EXPECT_EQ(catalogue.fileCount, 3);
}

struct RunCase
{
    const char *label;
    std::vector<qint32> gamesAdding; // game id of each addition of one content
    std::vector<qint32> expectedIds;
    qint32 expectedShared;
};

class CatalogueRuns : public ::testing::TestWithParam<RunCase>
{
};

// gameIds records runs of consecutive additions, not distinct games; a bulk
// load must come to the same result as additions one at a time.
TEST_P(CatalogueRuns, GameIdsRecordRunsOfAdditions)
{
    const RunCase &row = GetParam();
    for (const bool bulk : {false, true}) {
        SCOPED_TRACE(bulk ? "bulk" : "one at a time");
        Catalogue catalogue;
        if (bulk)
            catalogue.beginBulkInsert();
        qint32 index = 0;
        for (qint32 id : row.gamesAdding) {
            if (qint32(catalogue.gameCount) != id)
                index = 0;
            catalogue.gameCount = quint32(id);
            catalogue.insertCatalogueFile(u"F%1.BIN"_s.arg(index), 77, 0xCAFEF00Du, 0, index);
            // Unrelated content in between does not break a run.
            catalogue.insertCatalogueFile(u"G%1.BIN"_s.arg(index), 78, quint32(id), 0, index + 1000);
            ++index;
        }
        if (bulk)
            catalogue.endBulkInsert();
        const ContentIndexEntry *entry = catalogue.findContent(makeContentKey(77, 0xCAFEF00Du));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(idsOf(entry), row.expectedIds);
        EXPECT_EQ(entry->otherGameCount, qint32(row.expectedIds.size()) - 1);
        EXPECT_EQ(catalogue.sharedKeyCount, row.expectedShared);
        EXPECT_EQ(catalogue.fileCount, 2 * qint32(row.gamesAdding.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueRuns,
                         ::testing::Values(RunCase{"twiceInOneGame", {4, 4}, {4}, 0},
                                           RunCase{"games3_7_7", {3, 7, 7}, {3, 7}, 1},
                                           RunCase{"threeGames", {0, 1, 2}, {0, 1, 2}, 2},
                                           RunCase{"gameReturnsAfterAnother", {1, 2, 1}, {1, 2, 1}, 2}),
                         [](const auto &info) { return std::string(info.param.label); });

struct CrcTextCase
{
    const char *label;
    const char16_t *text;
    quint32 expected;
};

class CatalogueCrcText : public ::testing::TestWithParam<CrcTextCase>
{
};

TEST_P(CatalogueCrcText, ParsesLikeScanfHex)
{
    EXPECT_EQ(ScanfNumber::parseHex(QStringView(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, CatalogueCrcText,
    ::testing::Values(
        CrcTextCase{"upperCase", u"89ABCDEF", 0x89ABCDEFu}, CrcTextCase{"lowerCase", u"00ab12cd", 0x00AB12CDu},
        CrcTextCase{"leadingSpaceAndPrefix", u"  0x1F", 0x1Fu}, CrcTextCase{"stopsAtNonHex", u"12G45678", 0x12u},
        CrcTextCase{"noDigits", u"zzzzzzzz", 0u}, CrcTextCase{"empty", u"", 0u}, CrcTextCase{"prefixOnly", u"0x", 0u},
        CrcTextCase{"negative", u"-1", 0xFFFFFFFFu}, CrcTextCase{"nineDigitsWrap", u"123456789", 0x23456789u}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(CatalogueIndex, VisitsKeysInAscendingUnsignedOrderAfterEveryChange)
{
    Catalogue catalogue;
    std::mt19937 random(7);
    std::vector<ContentKey> keys;
    // Enough keys to make the table grow several times; sizes with the top bit
    // set must sort after small ones.
    for (int i = 0; i < 5000; ++i) {
        const quint32 size = (i % 3 == 0) ? 0x80000000u + quint32(random() % 1000) : quint32(random() % 1000) + 1;
        const quint32 crc = quint32(random()) | 1u;
        catalogue.insertCatalogueFile(u"F.BIN"_s, size, crc, 0, 0);
        keys.push_back(makeContentKey(size, crc));
        ++catalogue.gameCount;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    auto visitedKeys = [&] {
        std::vector<ContentKey> visited;
        catalogue.forEachContent([&](ContentKey key, const ContentIndexEntry &) { visited.push_back(key); });
        return visited;
    };
    EXPECT_EQ(visitedKeys(), keys);
    EXPECT_EQ(catalogue.contentKeyCount(), qsizetype(keys.size()));
    for (ContentKey key : keys)
        ASSERT_NE(catalogue.findContent(key), nullptr) << key;

    // A key added after a walk shows up in the next one, in place.
    catalogue.insertCatalogueFile(u"NEW.BIN"_s, 1, 1, 0, 0);
    keys.insert(keys.begin(), makeContentKey(1, 1));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(visitedKeys(), keys);
    EXPECT_EQ(catalogue.findContent(makeContentKey(1, 2)), nullptr);
}

// After a load, the scan's add command adds games one at a time on top.
TEST(CatalogueIndex, AdditionsAfterABulkLoadJoinTheLoadedIndex)
{
    Catalogue catalogue;
    catalogue.beginBulkInsert();
    addGame(catalogue, u"A.ZIP"_s, {{u"X.BIN"_s, 5, 0x50u}, {u"Y.BIN"_s, 9, 0x90u}});
    addGame(catalogue, u"B.ZIP"_s, {{u"X.BIN"_s, 5, 0x50u}});
    catalogue.endBulkInsert();
    EXPECT_EQ(catalogue.sharedKeyCount, 1);

    addGame(catalogue, u"C.ZIP"_s, {{u"X.BIN"_s, 5, 0x50u}, {u"Z.BIN"_s, 7, 0x70u}, {u"Z2.BIN"_s, 7, 0x70u}});
    EXPECT_EQ(catalogue.sharedKeyCount, 2);
    EXPECT_EQ(idsOf(catalogue.findContent(makeContentKey(5, 0x50u))), (std::vector<qint32>{0, 1, 2}));
    EXPECT_EQ(idsOf(catalogue.findContent(makeContentKey(7, 0x70u))), (std::vector<qint32>{2}));

    // A second bulk load on top merges with both parts.
    catalogue.beginBulkInsert();
    addGame(catalogue, u"D.ZIP"_s, {{u"Z.BIN"_s, 7, 0x70u}, {u"W.BIN"_s, 1, 0x10u}, {u"V.BIN"_s, 8, 0x80u}});
    catalogue.endBulkInsert();
    EXPECT_EQ(catalogue.sharedKeyCount, 3);
    EXPECT_EQ(idsOf(catalogue.findContent(makeContentKey(7, 0x70u))), (std::vector<qint32>{2, 3}));

    std::vector<ContentKey> visited;
    catalogue.forEachContent([&](ContentKey key, const ContentIndexEntry &) { visited.push_back(key); });
    EXPECT_EQ(visited,
              (std::vector<ContentKey>{makeContentKey(1, 0x10u), makeContentKey(5, 0x50u), makeContentKey(7, 0x70u),
                                       makeContentKey(8, 0x80u), makeContentKey(9, 0x90u)}));
    EXPECT_EQ(catalogue.contentKeyCount(), 5);
}

// The bulk load sorts its additions a byte at a time: keys that differ in
// every byte (sizes with the top bit set among them), content shared by
// games out of order and repeated within one game must come out exactly as
// additions one at a time leave them.
TEST(CatalogueIndex, BulkLoadMatchesOneAtATimeForKeysDifferingInEveryByte)
{
    std::mt19937 random(11);
    struct Addition
    {
        qint32 gameId;
        quint32 size;
        quint32 crc;
    };
    std::vector<Addition> additions;
    for (qint32 game = 0; game < 400; ++game) {
        for (int file = 0; file < 6; ++file) {
            quint32 size = quint32(random());
            quint32 crc = quint32(random()) | 1u;
            // A small pool of common content, drawn by games in any order.
            if (random() % 4 == 0) {
                const quint32 common = quint32(random() % 5);
                size = common % 2 ? 0x80000000u + common : common + 1;
                crc = 0xC0000000u + common;
            }
            additions.push_back({game, size, crc});
        }
    }
    // Content a game holds twice, and games coming back to a key after others.
    additions.push_back({400, 3, 0xC0000002u});
    additions.push_back({400, 3, 0xC0000002u});
    additions.push_back({401, 0x80000001u, 0xC0000001u});

    auto load = [&](bool bulk) {
        auto catalogue = std::make_unique<Catalogue>();
        if (bulk)
            catalogue->beginBulkInsert();
        for (std::size_t i = 0; i < additions.size(); ++i) {
            catalogue->gameCount = quint32(additions[i].gameId);
            catalogue->insertCatalogueFile(u"F.BIN"_s, additions[i].size, additions[i].crc, 0, qint32(i % 6));
        }
        if (bulk)
            catalogue->endBulkInsert();
        return catalogue;
    };
    auto walk = [](const Catalogue &catalogue) {
        std::vector<std::pair<ContentKey, std::vector<qint32>>> entries;
        catalogue.forEachContent([&](ContentKey key, const ContentIndexEntry &entry) {
            entries.emplace_back(key, idsOf(&entry));
            EXPECT_EQ(entry.otherGameCount, qint32(entry.gameIds.size()) - 1);
        });
        return entries;
    };
    const auto single = load(false);
    const auto bulk = load(true);
    EXPECT_EQ(walk(*bulk), walk(*single));
    EXPECT_EQ(bulk->sharedKeyCount, single->sharedKeyCount);
    EXPECT_GT(single->sharedKeyCount, 0);
}

TEST(CatalogueGames, AddressingAnIdCreatesTheRecord)
{
    Catalogue catalogue;
    EXPECT_EQ(catalogue.findGame(0), nullptr);
    EXPECT_EQ(catalogue.findContent(makeContentKey(1, 1)), nullptr);
    catalogue.game(2).name = u"C.ZIP"_s;
    ASSERT_NE(catalogue.findGame(2), nullptr);
    EXPECT_EQ(catalogue.findGame(2)->name, u"C.ZIP"_s);
    EXPECT_EQ(catalogue.findGame(2)->fileCount, 0);
    EXPECT_EQ(catalogue.findGame(3), nullptr);
    EXPECT_EQ(catalogue.findGame(-1), nullptr);
    catalogue.game(-1).name = u"nowhere"_s;
    EXPECT_EQ(catalogue.findGame(-1), nullptr);
}

TEST(CataloguePurge, EmptiesTablesAndCountsButKeepsFlagsAndHeader)
{
    Catalogue catalogue;
    addGame(catalogue, u"A.ZIP"_s, {{u"X.BIN"_s, 5, 0x11111111u}});
    addGame(catalogue, u"B.ZIP"_s, {{u"X.BIN"_s, 5, 0x11111111u}});
    catalogue.header.name = u"Title"_s;

    // Games added before any DAT was loaded (the scan's add command) go too.
    catalogue.purgeCatalogue();
    EXPECT_EQ(catalogue.gameCount, 0u);
    EXPECT_EQ(catalogue.fileCount, 0);
    EXPECT_EQ(catalogue.findGame(0), nullptr);
    EXPECT_EQ(catalogue.contentKeyCount(), 0);
    EXPECT_EQ(catalogue.sharedKeyCount, 1);
    EXPECT_EQ(catalogue.header.name, u"Title"_s);
    EXPECT_FALSE(catalogue.datLoaded);

    catalogue.datLoaded = true;
    addGame(catalogue, u"C.ZIP"_s, {{u"Y.BIN"_s, 6, 0x22222222u}});
    catalogue.purgeCatalogue();
    EXPECT_TRUE(catalogue.datLoaded);
    EXPECT_EQ(catalogue.contentKeyCount(), 0);
    EXPECT_EQ(catalogue.findContent(makeContentKey(6, 0x22222222u)), nullptr);
}

// Hashes are kept beside the games, looked up by (game, file): set in
// order or not, replaced, ignored when no digest, gone with a purge and with
// a faulty entry's leftovers.
TEST(CatalogueHashes, AreKeptByGameAndFileIndex)
{
    Catalogue catalogue;
    const QByteArray md5 = "0123456789abcdef0123456789abcdef";
    const QByteArray sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    EXPECT_FALSE(catalogue.hasFileHashes());
    catalogue.setFileHashes(2, 0, {md5, {}});
    catalogue.setFileHashes(0, 3, {{}, sha1.toUpper()});
    catalogue.setFileHashes(0, 1, {md5, sha1});
    catalogue.setFileHashes(0, 3, {md5, {}});
    catalogue.setFileHashes(1, 0, {"not hex", "0123"});
    catalogue.setFileHashes(-1, 0, {md5, sha1});
    EXPECT_TRUE(catalogue.hasFileHashes());
    EXPECT_EQ(catalogue.fileHashes(0, 1), (FileHashes{md5, sha1}));
    EXPECT_EQ(catalogue.fileHashes(0, 3), (FileHashes{md5, {}}));
    EXPECT_EQ(catalogue.fileHashes(2, 0), (FileHashes{md5, {}}));
    EXPECT_EQ(catalogue.fileHashes(1, 0), FileHashes{});
    EXPECT_EQ(catalogue.fileHashes(0, 2), FileHashes{});
    EXPECT_EQ(catalogue.fileHashes(-1, 0), FileHashes{});

    // Game 0 is added only now: hashes set for its id before were a faulty
    // entry's, as are those of every id above it.
    addGame(catalogue, u"A.zip"_s, {{u"a"_s, 1, 1}});
    EXPECT_FALSE(catalogue.hasFileHashes());
    catalogue.setFileHashes(0, 0, {{}, sha1});
    catalogue.purgeCatalogue();
    EXPECT_EQ(catalogue.fileHashes(0, 0), FileHashes{});
}

// A game keeps the reader's flags of its files and none of the verdict bits.
TEST(CatalogueGames, AddedFilesKeepOnlyReaderFlags)
{
    Catalogue catalogue;
    FileRecord file;
    file.name = u"a"_s;
    file.size = 1;
    file.crc = 1;
    file.flags = kUndatedFileFlag | 0x40 | 0x1;
    catalogue.addGame(u"A.zip"_s, {file}, 0);
    EXPECT_EQ(catalogue.findGame(0)->files[0].flags, kUndatedFileFlag);
}

// A bulk load cuts the games' file tables out of shared blocks: games of
// several blocks and one too big for a block keep their files when copied,
// moved out, grown afterwards, and after the catalogue itself is gone.
TEST(CatalogueGames, FilesLoadedInBulkOutliveTheirCatalogue)
{
    const auto files = [](int count, quint32 seed) {
        std::vector<FileRecord> records(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            records[std::size_t(i)].name = u"F%1"_s.arg(i);
            records[std::size_t(i)].size = seed + quint32(i) + 1; // no empty file: those are keyed by name
            records[std::size_t(i)].crc = seed * 7 + quint32(i);
        }
        return records;
    };
    const auto holds = [](const FileTable &table, int count, quint32 seed) {
        if (table.size() != std::size_t(count))
            return false;
        for (int i = 0; i < count; ++i) {
            const FileRecord &file = table[std::size_t(i)];
            if (file.name != u"F%1"_s.arg(i) || file.size != seed + quint32(i) + 1 || file.crc != seed * 7 + quint32(i))
                return false;
        }
        return true;
    };
    constexpr int kGames = 3000;
    constexpr int kHuge = 10000;
    auto catalogue = std::make_unique<Catalogue>();
    {
        const Catalogue::BulkInsert bulk(*catalogue);
        for (int id = 0; id < kGames; ++id)
            catalogue->addGame(u"G%1.zip"_s, files(20, quint32(id)), 0);
        catalogue->addGame(u"Huge.zip"_s, files(kHuge, 99), 0);
    }
    const GameRecord copied = *catalogue->findGame(1);
    const GameRecord moved = std::move(catalogue->game(kGames - 1));
    FileTable huge = std::move(catalogue->game(kGames).files);
    FileTable grown = std::move(catalogue->game(2).files);
    grown.push_back(files(21, 2).back());
    ASSERT_TRUE(holds(catalogue->findGame(0)->files, 20, 0));
    catalogue.reset();
    EXPECT_TRUE(holds(copied.files, 20, 1));
    EXPECT_TRUE(holds(moved.files, 20, kGames - 1));
    EXPECT_TRUE(holds(huge, kHuge, 99));
    EXPECT_TRUE(holds(grown, 21, 2));
}

} // namespace
