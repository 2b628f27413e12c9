// Each archive below once got a row verdict from one reader and a file list
// from another that contradicted it. One directory read now decides both.
#include "archive/ZipBytes.h"
#include "audit/AuditFixture.h"
#include "audit/DirectoryPrefetch.h"
#include "base/ColourCell.h"

#include <functional>

using namespace Qt::StringLiterals;
using namespace ZipBytes;

namespace {

// The two files every game archive here holds; the catalogue's GAME.ZIP entry uses the same list,
// so a readable copy scores 100.
const std::vector<FileSpec> kGame = {{u"GAME.EXE"_s, "MZ game"}, {u"README.TXT"_s, "read me"}};

ZipBuilder gameZip()
{
    ZipBuilder zip;
    for (const FileSpec &f : kGame)
        zip.add(f.name, f.data, f.dos);
    return zip;
}

// Finds the last end-of-directory signature in the bytes; tests that change the end record start
// from this offset.
qsizetype endRecordAt(const QByteArray &zip) { return zip.lastIndexOf(QByteArray("PK\x05\x06", 4)); }

// Rewrites the plain end record as a ZIP64 archive writes it: a ZIP64 record
// and locator before it, every plain field at its maximum. stub: bytes in
// front that the archive's own offsets do not count.
QByteArray withZip64(const QByteArray &zip, quint64 recordSize, quint64 stub = 0)
{
    // The plain end record's fields are read from p before the record is rebuilt in front of it.
    const qsizetype end = endRecordAt(zip);
    const char *p = zip.constData() + end;
    QByteArray out = zip.left(end);
    // The offset where the ZIP64 record will start, less the stub, because offsets inside the
    // archive do not count the stub bytes.
    const quint64 recordAt = quint64(out.size()) - stub;
    // ZIP64 end record: signature, then recordSize as given. The fields after the size field take
    // 44 bytes, so the value 40 tests a reader that gets a short size.
    put32(out, kZip64EndSignature);
    put64(out, recordSize);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    // The entry counts come from the plain record's 16-bit total, and the directory size and
    // offset come from its 32-bit fields. The plain copies are set to their maximums below, so a
    // reader must use these values.
    put64(out, le16(p + 10));
    put64(out, le16(p + 10));
    put64(out, le32(p + 12));
    put64(out, le32(p + 16));
    // Locator: signature, disk 0, the ZIP64 record's offset and a total of 1 disk.
    put32(out, kZip64LocatorSignature);
    put32(out, 0);
    put64(out, recordAt);
    put32(out, 1);
    // Plain end record rebuilt with every field at its maximum and no comment.
    put32(out, kEndSignature);
    put16(out, 0xFFFF);
    put16(out, 0xFFFF);
    put16(out, 0xFFFF);
    put16(out, 0xFFFF);
    put32(out, kMax32);
    put32(out, kMax32);
    put16(out, 0);
    return out;
}

// bytes builds the archive when the test runs. readable says whether a single directory read
// should accept it.
struct Case
{
    const char *label;
    std::function<QByteArray()> bytes;
    bool readable;
};

class OneReader : public ::testing::TestWithParam<Case>
{
};

TEST_P(OneReader, RowAndFileListAgree)
{
    AuditFixture f;
    f.addGame(u"GAME.ZIP"_s, kGame);
    // The built bytes replace the GAME.ZIP that addGame set up, so both the scan and the file list
    // read the same changed archive.
    testutil::writeFile(f.folder() + u"/GAME.ZIP"_s, GetParam().bytes());
    f.listAndScanAll();
    // Only row 0 is selected before showZipFiles, so the file list shows that one archive.
    f.zipList.deselectAll();
    f.zipList.select(0);
    f.scan.showZipFiles();
    if (GetParam().readable) {
        // A readable archive must get the fixture's perfect-match text, a score of 100 and both
        // files listed. This is the agreement the suite checks.
        EXPECT_EQ(f.zipList.cell(0, ZipColumn::newFilename), perfectText());
        EXPECT_EQ(f.zipList.cell(0, ZipColumn::score), u"100"_s);
        EXPECT_EQ(f.fileList.rowCount(), 2);
    } else {
        // An unreadable archive gets the fixture's bad-ZIP text and an empty file list, not a
        // verdict from one reader and files from another.
        EXPECT_EQ(f.zipList.cell(0, ZipColumn::newFilename), badZipText());
        EXPECT_EQ(f.fileList.rowCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, OneReader,
    ::testing::Values(
        Case{"four byte stub", [] { return gameZip().setStub("MZ\x90\x00").build(); }, true},
        Case{"512 byte stub", [] { return gameZip().setStub(QByteArray(512, '\xCC')).build(); }, true},
        Case{"extra field alignment padding",
             [] {
                 ZipBuilder zip;
                 for (const FileSpec &s : kGame) {
                     ZipBuilder::Entry e;
                     e.rawName = s.name.toLatin1();
                     e.data = s.data;
                     e.dosDate = quint16(s.dos >> 16);
                     e.dosTime = quint16(s.dos);
                     e.extra = QByteArray("\x35\xD9\x03\x00\x04\x00\x00", 7);
                     zip.add(e);
                 }
                 return zip.build();
             },
             true},
        Case{"bytes between the directory and the end record",
             [] {
                 QByteArray zip = gameZip().build();
                 // Sixteen zero bytes between the central directory and the end record move the
                 // end record away from where the directory's own size and offset say it ends.
                 return zip.insert(endRecordAt(zip), QByteArray(16, '\0'));
             },
             true},
        Case{"archive kept in the comment of another",
             [] { return gameZip().setComment(ZipBuilder().add(u"INNER.TXT"_s, "inner").build()).build(); }, true},
        Case{"bad local header",
             [] {
                 QByteArray zip = gameZip().build();
                 // Changing the first byte breaks the first local header's signature.
                 zip[0] = 'X';
                 return zip;
             },
             false},
        Case{"ZIP64 end record with deferred disk fields", [] { return withZip64(gameZip().build(), 44); }, true},
        Case{"ZIP64 record of size 40", [] { return withZip64(gameZip().build(), 40); }, true},
        Case{"stub before a ZIP64 archive",
             [] { return withZip64(gameZip().setStub(QByteArray(64, 'S')).build(), 44, 64); }, true}),
    [](const ::testing::TestParamInfo<Case> &info) {
        std::string name = info.param.label;
        for (char &c : name)
            if (!std::isalnum(uchar(c)))
                c = '_';
        return name;
    });

TEST(OneReader, HeadersBeyondAShortCountAreListed)
{
    AuditFixture f;
    QByteArray zip = ZipBuilder().add(u"A.TXT"_s, "a").add(u"B.TXT"_s, "b").add(u"C.TXT"_s, "c").build();
    const qsizetype end = endRecordAt(zip);
    // Both end-record entry counts are lowered from 3 to 2, but the directory still holds three
    // headers.
    set16(zip, end + 8, 2);
    set16(zip, end + 10, 2);
    testutil::writeFile(f.folder() + u"/ABC.ZIP"_s, zip);
    f.scan.listZips();
    f.zipList.select(0);
    f.scan.showZipFiles();
    // All three headers are listed, so the reader walks the directory itself, not just as many
    // entries as the count says.
    EXPECT_EQ(f.fileList.rowCount(), 3);
}

TEST(OneReader, RepeatedAndNamelessEntriesGetWarningRows)
{
    AuditFixture f;
    ZipBuilder zip;
    zip.add(u"A.TXT"_s, "1").add(u"A.TXT"_s, "22").add(QString(), "nameless");
    ASSERT_TRUE(zip.write(f.folder() + u"/DUP.ZIP"_s));
    f.scan.listZips();
    f.zipList.select(0);
    f.scan.showZipFiles();
    // Three entries give three rows: two warning rows first, then a single row for A.TXT, because
    // the repeat is merged and the nameless entry gets no row of its own.
    ASSERT_EQ(f.fileList.rowCount(), 3);
    EXPECT_EQ(f.fileList.rowCells(0),
              (QStringList{CellColours::folderWarning.toString(), u"Warning, name stored twice"_s, u"A.TXT"_s,
                           QString(), QString(), QString()}));
    EXPECT_EQ(f.fileList.rowCells(1),
              (QStringList{CellColours::folderWarning.toString(), u"Warning, entries without a name"_s, u"1"_s,
                           QString(), QString(), QString()}));
    // The name column holds the base name without its extension.
    EXPECT_EQ(f.fileList.cell(2, FileColumn::name), u"A"_s);
}

TEST(OneReader, ACancelledScanKeepsTheRowsScannedSoFar)
{
    AuditFixture f;
    f.addGame(u"GAME.ZIP"_s, kGame);
    for (const char *name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"})
        ASSERT_TRUE(gameZip().write(f.folder() + u'/' + QString::fromLatin1(name)));
    // Open, then a text per ZIP: the request comes after the second row.
    f.prompter.cancelAfterUpdates = 2;
    f.listAndScanAll();
    // The rows scanned before the cancel keep their scores.
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::score), u"100"_s);
    EXPECT_EQ(f.zipList.cell(1, ZipColumn::score), u"100"_s);
    // The rows after the cancel stay unscored with the plain colour, with no partial verdict.
    for (int row = 2; row < 4; ++row) {
        EXPECT_EQ(f.zipList.cell(row, ZipColumn::score), QString());
        EXPECT_EQ(f.zipList.cell(row, ZipColumn::colourCell), CellColours::plain.toString());
    }
    // The progress window is closed even though the scan stopped early.
    EXPECT_EQ(f.prompter.openProgressWindows, 0);
}

// Workers read ahead before the catalogue is ready and match once it is; the
// caller matches what is read but not matched yet. Whoever matched a ZIP,
// every one comes back in order with the match a lone matcher makes.
TEST(OneReader, WorkersMatchLikeALoneMatcherWhateverTheWindow)
{
    AuditFixture f;
    f.addGame(u"GAME.ZIP"_s, kGame);
    f.addGame(u"HALF.ZIP"_s, {kGame.front(), {u"OTHER.DAT"_s, "other"}});
    std::vector<QString> names;
    for (int i = 0; i < 24; ++i) {
        const QString name = u"Z%1.ZIP"_s.arg(i, 2, 10, QChar(u'0'));
        // Indices 3, 10 and 17 are not archives. Of the rest, odd ones hold the full game and even
        // ones hold only GAME.EXE, so matches vary across the list.
        if (i % 7 == 3)
            testutil::writeFile(f.folder() + u'/' + name, "not a zip");
        else if (i % 2)
            ASSERT_TRUE(gameZip().write(f.folder() + u'/' + name));
        else
            f.writeZip(name, {kGame.front()});
        names.push_back(name);
    }
    // A separate matcher with its own listing gives the reference result for each ZIP, read one at
    // a time.
    ZipListing lone;
    EntryMatcher matcher(f.catalogue, lone, &f.ignore);
    struct Window
    {
        int workers;
        qsizetype lookahead;
        qsizetype startLookahead;
        qsizetype matchFrom; // the first ZIP taken after matching starts
        bool keysAsRead;     // workers drop each directory once its keys are made
    };
    ZipDirectoryReader reader(f.folder());
    for (const Window w : {Window{1, 1, 1, 0, false}, Window{2, 2, 8, 3, false}, Window{3, 4, 64, 24, false},
                           Window{2, 5, 5, 10, false}, Window{2, 2, 8, 3, true}, Window{1, 3, 30, 30, true}}) {
        // Packs the window into one number for the failure trace, for example Window{2, 2, 8, 3,
        // true} gives 12203.
        SCOPED_TRACE(w.workers * 1000 + w.lookahead * 100 + w.matchFrom + (w.keysAsRead ? 10000 : 0));
        // The last field is the opposite of keysAsRead, so workers keep full directories only when
        // they do not make keys.
        const DirectoryPrefetch::Listing listing{&f.catalogue, &f.ignore, f.folder() + u'/', !w.keysAsRead};
        DirectoryPrefetch prefetch(f.folder(), names, w.workers, w.lookahead, w.startLookahead, listing);
        for (qsizetype i = 0; i < qsizetype(names.size()); ++i) {
            // Matching starts just before ZIP matchFrom is taken, so earlier items come back
            // unmatched. A matchFrom of 24 or 30 never reaches the loop, so matching never starts.
            if (i == w.matchFrom)
                prefetch.startMatching();
            DirectoryPrefetch::Item item = prefetch.take(i);
            const QString path = f.folder() + u'/' + names[size_t(i)];
            const ListingMatch expected = matcher.matchDirectory(path, reader.read(names[size_t(i)]));
            // An item may carry a finished match, only keys, or only the directory. The test
            // matches whatever form came back, so every path must give the lone matcher's answer.
            const ListingMatch got = item.match  ? *item.match
                                     : item.keys ? matcher.matchKeys(*item.keys)
                                                 : matcher.matchDirectory(path, item.directory);
            EXPECT_EQ(got.unreadable, i % 7 == 3) << i;
            EXPECT_EQ(got.gameId, expected.gameId) << i;
            EXPECT_EQ(got.best.matchCount, expected.best.matchCount) << i;
            EXPECT_EQ(got.best.matchedSize, expected.best.matchedSize) << i;
            EXPECT_EQ(got.fileCount, expected.fileCount) << i;
            // Before matching starts no item may come with a match, so the caller matches those
            // itself.
            if (i < w.matchFrom) {
                EXPECT_FALSE(item.match.has_value()) << i;
            }
            // Only a directory that keys stand for is dropped; why one was
            // unreadable is kept either way.
            EXPECT_EQ(item.directory.entries.empty(), w.keysAsRead || i % 7 == 3) << i;
            EXPECT_EQ(item.directory.readable(), i % 7 != 3) << i;
        }
    }
}

} // namespace
