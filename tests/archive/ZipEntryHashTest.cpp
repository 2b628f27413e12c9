/*
 * Tests ZipEntryHasher, which opens an archive once and then returns the SHA-1 of an entry's
 * uncompressed bytes, looked up by its listing name. Folders, missing names and every name of a
 * refused archive give an empty string. open must come first: it rejects entries whose data
 * overlap and content declared beyond a bound, and keeps the cause in refusal(). The progress
 * callback is set before open and reports bytes hashed so far against the total for the archive.
 */
#include "archive/ZipEntryHash.h"

#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QString kOneSha1 = u"67725c09bc145e469ec5a11876aac1dc69f66ef6"_s; // "one\r\n"

// Writes value little-endian into the four bytes starting at at, the byte order ZIP headers use;
// bytes must already hold at + 4 bytes.
void setLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

class Hasher : public ::testing::Test
{
protected:
    // Saves bytes under name in the fixture's temporary folder and returns the path; the folder
    // goes away with the fixture.
    QString write(const QByteArray &bytes, const QString &name = u"a.zip"_s)
    {
        const QString path = dir.filePath(name);
        testutil::writeFile(path, bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(Hasher, HashesEntriesByTheirListingNames)
{
    const QString zip = write(ZipBuilder().add(u"GAME/ONE.TXT"_s, "one\r\n").addFolder(u"GAME/EMPTY/"_s).build());
    ZipEntryHasher hasher;
    ASSERT_TRUE(hasher.open(zip));
    EXPECT_EQ(hasher.sha1(u"GAME\\ONE.TXT"_s), kOneSha1);
    EXPECT_EQ(hasher.sha1(u"GAME/ONE.TXT"_s), kOneSha1);
    EXPECT_EQ(hasher.sha1(u"GAME\\EMPTY\\"_s), QString());
    EXPECT_EQ(hasher.sha1(u"GAME\\MISSING.TXT"_s), QString());
    EXPECT_EQ(HashZipEntrySha1(zip, u"GAME\\ONE.TXT"_s), kOneSha1);
}

TEST_F(Hasher, EntriesWhoseDataOverlapAreRefused)
{
    // The second directory entry points at the first entry's local header:
    // the same bytes would be inflated twice (and, repeated, many times).
    QByteArray bytes = ZipBuilder().add(u"A.TXT"_s, "aaaa").add(u"B.TXT"_s, "aaaa").build();
    // Finds the second central directory record by starting the signature search four bytes past
    // the first. Offset 42 of a central record holds its local header offset, so writing 0 makes
    // B.TXT point at A.TXT's local header at the start of the file.
    const qsizetype second = bytes.indexOf("PK\x01\x02", bytes.indexOf("PK\x01\x02") + 4);
    ASSERT_GT(second, 0);
    setLe32(bytes, second + 42, 0);
    ZipEntryHasher hasher;
    EXPECT_FALSE(hasher.open(write(bytes)));
    EXPECT_EQ(hasher.refusal(), u"entries whose data overlap"_s);
    // A refused archive answers no name, even one whose own entry is sound.
    EXPECT_EQ(hasher.sha1(u"A.TXT"_s), QString());
}

TEST_F(Hasher, DeclaredContentBeyondTheBoundIsRefused)
{
    // A few bytes that claim four gigabytes, as a deflated run of zeros can.
    ZipBuilder::Entry bomb;
    bomb.rawName = "ZEROS.BIN";
    bomb.data = "tiny";
    bomb.overrideSize = true;
    bomb.size = 0xFFFFFFF0u;
    ZipEntryHasher hasher;
    EXPECT_FALSE(hasher.open(write(ZipBuilder().add(bomb).build())));
    // The declared 0xFFFFFFF0 appears in decimal in the message; the bound after "more than" is
    // left unpinned.
    EXPECT_TRUE(hasher.refusal().startsWith(u"entries declaring 4294967280 bytes, more than "_s))
        << hasher.refusal().toStdString();
}

TEST_F(Hasher, ProgressCountsTheBytesHashed)
{
    const QString zip = write(ZipBuilder().add(u"ONE.TXT"_s, "one\r\n").add(u"TWO.TXT"_s, "two").build());
    ZipEntryHasher hasher;
    std::vector<std::pair<quint64, quint64>> seen;
    hasher.progress = [&](quint64 done, quint64 total) { seen.emplace_back(done, total); };
    ASSERT_TRUE(hasher.open(zip));
    hasher.sha1(u"ONE.TXT"_s);
    hasher.sha1(u"TWO.TXT"_s);
    // ONE.TXT holds 5 bytes and TWO.TXT 3, so total is 8 from the first report and done goes 5,
    // then 8: one report per hashed entry.
    EXPECT_EQ(seen, (std::vector<std::pair<quint64, quint64>>{{5, 8}, {8, 8}}));
}

// Entries are found through an index, not a search through all names; how
// hashing scales is measured by bench/bench_scale, not here.
TEST_F(Hasher, EveryEntryOfALargeArchiveIsHashed)
{
    constexpr int kEntries = 3000;
    ZipBuilder builder;
    QStringList names;
    for (int i = 0; i < kEntries; ++i) {
        names << u"F%1.TXT"_s.arg(QString::number(i));
        builder.add(names.last(), "one\r\n");
    }
    const QString zip = write(builder.build());
    ZipEntryHasher hasher;
    ASSERT_TRUE(hasher.open(zip));
    int hashed = 0;
    for (const QString &name : names)
        hashed += hasher.sha1(name) == kOneSha1;
    EXPECT_EQ(hashed, kEntries);
}

} // namespace
