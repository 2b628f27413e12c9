/*
 * Checks that both scan pipeline forms, threaded and sequential, hand out for every ZIP the same
 * keys and match results that a separate EntryMatcher computes on its own. Each form is run with
 * and without kept directories. The parameterised test starts matching partway through the list,
 * so it can also check that nothing taken before that point carries a match. A second test builds
 * a sequential pipeline with no listing and expects only the raw directory back.
 */
#include "audit/AuditFixture.h"
#include "audit/DirectoryPrefetch.h"
#include "audit/ScanPipelineFactory.h"

using namespace Qt::StringLiterals;

namespace {

// A two-file game; full copies and first-file-only copies of it give the ZIPs below different
// match counts.
const std::vector<FileSpec> kGame = {{u"GAME.EXE"_s, "MZ game"}, {u"README.TXT"_s, "read me"}};

struct PipelineCase
{
    const char *label;
    ScanPipeline::Kind kind;
    bool keepDirectories;
};

class ScanPipelines : public ::testing::TestWithParam<PipelineCase>
{
};

// Both forms hand out the same items: every ZIP in order, keyed as read,
// matched once matching is on (the threaded form may leave a ZIP read before
// that to the caller), unreadable ones saying why.
TEST_P(ScanPipelines, HandOutWhatALoneMatcherFinds)
{
    const PipelineCase &c = GetParam();
    AuditFixture f;
    f.addGame(u"GAME.ZIP"_s, kGame);
    std::vector<QString> names;
    // Of the nine ZIPs, indexes 2 and 6 (i % 4 == 2) are plain text and must read as unreadable,
    // odd indexes hold both game files, and the rest hold only GAME.EXE.
    for (int i = 0; i < 9; ++i) {
        const QString name = u"Z%1.ZIP"_s.arg(i);
        if (i % 4 == 2)
            testutil::writeFile(f.folder() + u'/' + name, "not a zip");
        else
            f.writeZip(name, i % 2 ? kGame : std::vector<FileSpec>{kGame.front()});
        names.push_back(name);
    }
    const qsizetype matchFrom = 4;
    const ScanPipeline::Listing listing{&f.catalogue, &f.ignore, f.folder() + u'/', c.keepDirectories};
    const std::unique_ptr<ScanPipeline> pipeline = makeScanPipeline(c.kind, f.folder(), names, 4096, listing);
    ASSERT_EQ(pipeline->size(), qsizetype(names.size()));

    // An independent matcher and reader compute the expected result for each ZIP, so the pipeline
    // is checked against direct calls rather than fixed numbers.
    ZipListing lone;
    EntryMatcher matcher(f.catalogue, lone, &f.ignore);
    ZipDirectoryReader reader(f.folder());
    for (qsizetype i = 0; i < qsizetype(names.size()); ++i) {
        if (i == matchFrom)
            pipeline->startMatching();
        ScanPipeline::Item item = pipeline->take(i);
        const QString path = f.folder() + u'/' + names[size_t(i)];
        const ListingMatch expected = matcher.matchDirectory(path, reader.read(names[size_t(i)]));
        ASSERT_TRUE(item.keys.has_value()) << i;
        EXPECT_EQ(item.match.has_value() && i < matchFrom, false) << i;
        if (c.kind == ScanPipeline::Kind::Sequential) {
            EXPECT_EQ(item.match.has_value(), i >= matchFrom) << i;
        }
        // Items handed out without a match are finished here from their keys, so early ZIPs from
        // the threaded form are still compared.
        const ListingMatch got = item.match ? *item.match : matcher.matchKeys(*item.keys);
        EXPECT_EQ(got.unreadable, i % 4 == 2) << i;
        EXPECT_EQ(got.gameId, expected.gameId) << i;
        EXPECT_EQ(got.best.matchCount, expected.best.matchCount) << i;
        EXPECT_EQ(got.fileCount, expected.fileCount) << i;
        EXPECT_EQ(item.directory.entries.empty(), !c.keepDirectories || i % 4 == 2) << i;
        EXPECT_EQ(item.directory.readable(), i % 4 != 2) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ScanPipelines,
                         ::testing::Values(PipelineCase{"threaded", ScanPipeline::Kind::Threaded, true},
                                           PipelineCase{"threaded_keys_only", ScanPipeline::Kind::Threaded, false},
                                           PipelineCase{"sequential", ScanPipeline::Kind::Sequential, true},
                                           PipelineCase{"sequential_keys_only", ScanPipeline::Kind::Sequential, false}),
                         [](const auto &info) { return std::string(info.param.label); });

// Without a listing nothing is keyed or matched: the caller gets directories.
TEST(SequentialPipeline, WithoutAListingHandsOutDirectoriesOnly)
{
    AuditFixture f;
    f.writeZip(u"A.ZIP"_s, kGame);
    SequentialPipeline pipeline(f.folder(), {u"A.ZIP"_s});
    pipeline.startMatching();
    const ScanPipeline::Item item = pipeline.take(0);
    // The two entries are kGame's two files, read straight from A.ZIP.
    EXPECT_EQ(item.directory.entries.size(), kGame.size());
    EXPECT_FALSE(item.keys.has_value());
    EXPECT_FALSE(item.match.has_value());
}

} // namespace
