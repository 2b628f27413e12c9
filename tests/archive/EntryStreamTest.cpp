/*
 * Tests EntryStream, which reads one entry's data through a device, given the entry's parsed
 * central record. It also tests the readers built on that same path. A table of in-memory archives
 * from ZipBuilder runs each archive through drain(). Each archive has one change to its flags,
 * method, size or CRC. A row expects either the exact content or a named outcome with a "name:
 * reason" error. Other tests read in uneven pieces, cut the archive short, and interleave two
 * streams on one shared QBuffer. The last tests open fixture archives from disk through
 * EntryArchive, verifyZip, extractZipEntryToFile, ZipEntryReader and HashZipEntrySha1, and each
 * must give the same decoded bytes and verdicts.
 */
#include "archive/EntryStream.h"
#include "archive/EntryArchive.h"
#include "archive/EntryExtraction.h"
#include "archive/ZipDirectoryParser.h"
#include "archive/ZipEntryHash.h"
#include "archive/ZipEntryReader.h"
#include "archive/ZipReader.h"
#include "archive/ZipVerify.h"

#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The 42-byte sentence repeated 50 times makes 2100 bytes, which deflate shrinks well and which
// take several reads to come out.
const QByteArray kText = QByteArray("Nine bright shiners, eight April rainers. ").repeated(50);

// Only the raw name, data and deflate choice are set, so every other field keeps ZipBuilder's
// default and each table row changes just what it tests.
ZipBuilder::Entry entry(const QByteArray &name, const QByteArray &data, bool deflate)
{
    ZipBuilder::Entry e;
    e.rawName = name;
    e.data = data;
    e.deflate = deflate;
    return e;
}

// An archive's bytes, the records parsed from them, and a device to read entries from.
struct Archive
{
    // bytes is declared before device, so the QBuffer gets the address of an already built array.
    // The parse runs in the body, after every member exists. The device is opened so streams can
    // read at once.
    explicit Archive(const QByteArray &zip) : bytes(zip), device(&bytes)
    {
        parsed = parser.parse(bytes);
        device.open(QIODevice::ReadOnly);
    }
    // Returns a reference into the parser's records, so it stays valid only while this Archive
    // lives.
    const CentralRecord &record(size_t i) const { return parser.records().at(i); }

    QByteArray bytes;
    QBuffer device;
    ZipDirectoryParser parser;
    bool parsed = false;
};

// One table row. make runs inside the test body, so each row builds its own fresh archive.
struct StreamCase
{
    const char *label;
    std::function<QByteArray()> make; // an archive whose first entry is read
    QByteArray content;               // expected when the outcome is Ok
    EntryOutcome outcome;
    const char *reason; // part of errorString() when not Ok
};

// Lets gtest print a failing row by its label instead of the raw bytes of the struct.
void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.label; }

class EntryStreamCases : public ::testing::TestWithParam<StreamCase>
{
};

// drain() hands each decoded piece to the callback and returns the final outcome. The test checks
// that outcome() remembers the same value. A good entry must leave the stream atEnd(). A failing
// one must prefix its reason with the entry name and ": ".
TEST_P(EntryStreamCases, DecodesOrSaysWhyNot)
{
    const StreamCase &c = GetParam();
    Archive zip(c.make());
    ASSERT_TRUE(zip.parsed);
    EntryStream stream(zip.device, zip.record(0));
    QByteArray got;
    const EntryOutcome outcome = stream.drain([&](const char *data, qint64 n) { got.append(data, n); });
    EXPECT_EQ(outcome, c.outcome) << stream.errorString().toStdString();
    EXPECT_EQ(stream.outcome(), c.outcome);
    if (c.outcome == EntryOutcome::Ok) {
        EXPECT_EQ(got, c.content);
        EXPECT_TRUE(stream.atEnd());
    } else {
        EXPECT_TRUE(stream.errorString().startsWith(stream.entryName() + u": "_s))
            << stream.errorString().toStdString();
        EXPECT_TRUE(stream.errorString().contains(QString::fromLatin1(c.reason))) << stream.errorString().toStdString();
    }
}

// The overload below edits a copy of the entry before building, so a row can force a method, flag,
// size or CRC that disagrees with the data.
QByteArray one(const ZipBuilder::Entry &e) { return ZipBuilder().add(e).build(); }

template <class Change>
QByteArray one(ZipBuilder::Entry e, Change change)
{
    change(e);
    return one(e);
}

// The first occurrence of what in bytes, changed by one bit.
QByteArray flipped(QByteArray bytes, const QByteArray &what)
{
    // XOR with 0x20 flips the case of an ASCII letter, so "bright" becomes "Bright" ('b' 0x62 to
    // 'B' 0x42). The length stays 2100 while the CRC no longer matches. When what is absent, the
    // bytes come back unchanged.
    const qsizetype at = bytes.indexOf(what);
    if (at >= 0)
        bytes[at] = char(bytes[at] ^ 0x20);
    return bytes;
}

// The CRC-32 field of the first data descriptor, changed.
QByteArray wrongDescriptorCrc(QByteArray bytes)
{
    // at + 4 is the first byte after the four-byte signature, the CRC field named above. XOR 1
    // changes only its lowest bit.
    const qsizetype at = bytes.indexOf("PK\x07\x08");
    if (at >= 0)
        bytes[at + 4] = char(bytes[at + 4] ^ 0x01);
    return bytes;
}

// The name generator uses each row's label, so a failure names the case, such as
// EntryStreamCases/stored.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryStreamCases,
    ::testing::Values(
        StreamCase{"stored", [] { return one(entry("A.TXT", kText, false)); }, kText, EntryOutcome::Ok, ""},
        StreamCase{"deflated", [] { return one(entry("A.TXT", kText, true)); }, kText, EntryOutcome::Ok, ""},
        StreamCase{"empty_stored", [] { return one(entry("A.TXT", {}, false)); }, {}, EntryOutcome::Ok, ""},
        StreamCase{"folder", [] { return ZipBuilder().addFolder(u"DIR/"_s).build(); }, {}, EntryOutcome::Ok, ""},
        // Some writers mark an empty folder as deflated with no data at all.
        StreamCase{"folder_marked_deflated_without_data",
                   [] { return one(entry("DIR/", {}, false), [](auto &e) { e.method = 8; }); },
                   {},
                   EntryOutcome::Ok,
                   ""},
        StreamCase{"data_in_a_folder_entry", [] { return one(entry("DIR/", kText, true)); }, kText, EntryOutcome::Ok,
                   ""},
        StreamCase{"deflated_with_a_data_descriptor",
                   [] { return one(entry("A.TXT", kText, true), [](auto &e) { e.flags = 0x0008; }); }, kText,
                   EntryOutcome::Ok, ""},
        StreamCase{"stored_with_a_zip64_data_descriptor",
                   [] {
                       // Flag bit 0x0008 makes the builder write sizes and CRC in a data
                       // descriptor after the data. zip64 makes it write the ZIP64 form of that
                       // descriptor.
                       return one(entry("A.TXT", kText, false), [](auto &e) {
                           e.flags = 0x0008;
                           e.zip64 = true;
                       });
                   },
                   kText, EntryOutcome::Ok, ""},
        StreamCase{"flipped_stored_byte",
                   [] { return flipped(one(entry("A.TXT", kText, false)), "bright"); },
                   {},
                   EntryOutcome::Bad,
                   "the CRC-32 is"},
        StreamCase{"wrong_crc_in_the_directory",
                   [] {
                       // The data stay intact, but the directory claims CRC 0x12345678. The check
                       // against the decoded data then fails, and the reason quotes the claimed
                       // value in hex.
                       return one(entry("A.TXT", kText, true), [](auto &e) {
                           e.overrideCrc = true;
                           e.crc = 0x12345678;
                       });
                   },
                   {},
                   EntryOutcome::Bad,
                   "the directory says 12345678"},
        StreamCase{"descriptor_disagrees_with_the_directory",
                   [] {
                       // The descriptor's CRC is altered after building. The directory and the
                       // data still agree, so only the disagreement with the descriptor makes the
                       // entry Bad.
                       return wrongDescriptorCrc(one(entry("A.TXT", kText, true), [](auto &e) { e.flags = 0x0008; }));
                   },
                   {},
                   EntryOutcome::Bad,
                   "the data descriptor says"},
        StreamCase{"declared_size_too_small",
                   [] {
                       // Declares 2099 bytes while the deflate stream holds 2100, so decoding
                       // produces a byte past the declared size.
                       return one(entry("A.TXT", kText, true), [](auto &e) {
                           e.overrideSize = true;
                           e.size = quint32(kText.size() - 1);
                       });
                   },
                   {},
                   EntryOutcome::Bad,
                   "past the declared"},
        StreamCase{"declared_size_too_large",
                   [] {
                       // Declares 2101 while the stream holds 2100, so the data end one byte
                       // short.
                       return one(entry("A.TXT", kText, true), [](auto &e) {
                           e.overrideSize = true;
                           e.size = quint32(kText.size() + 1);
                       });
                   },
                   {},
                   EntryOutcome::Bad,
                   "the data end after"},
        StreamCase{"stored_declaring_more_than_it_holds",
                   [] {
                       // A stored entry has no end of its own beyond the declared size, yet a
                       // claim 10 bytes too large gives the same reason as the deflated case.
                       return one(entry("A.TXT", kText, false), [](auto &e) {
                           e.overrideSize = true;
                           e.size = quint32(kText.size() + 10);
                       });
                   },
                   {},
                   EntryOutcome::Bad,
                   "the data end after"},
        StreamCase{"malformed_deflate_data",
                   [] { return one(entry("A.TXT", kText, false), [](auto &e) { e.method = 8; }); },
                   {},
                   EntryOutcome::Bad,
                   "deflate"},
        StreamCase{"encrypted",
                   [] { return one(entry("A.TXT", kText, false), [](auto &e) { e.flags = 0x0001; }); },
                   {},
                   EntryOutcome::Unsupported,
                   "encrypted"},
        StreamCase{"encrypted_and_deflated",
                   [] { return one(entry("A.TXT", kText, true), [](auto &e) { e.flags = 0x0001; }); },
                   {},
                   EntryOutcome::Unsupported,
                   "encrypted"},
        StreamCase{"unknown_method",
                   [] { return one(entry("A.TXT", kText, false), [](auto &e) { e.method = 77; }); },
                   {},
                   EntryOutcome::Unsupported,
                   "compression method 77 is not supported"},
        StreamCase{"aes_marker_method",
                   [] { return one(entry("A.TXT", kText, false), [](auto &e) { e.method = 99; }); },
                   {},
                   EntryOutcome::Unsupported,
                   "compression method 99 (AES encryption) is not supported"}),
    [](const auto &info) { return std::string(info.param.label); });

// After 1+3+7+64+1000 = 1075 bytes, the sixth read asks for 4093 and gets the remaining 1025. The
// loop cycles pieces only while bytes remain. An empty read before atEnd() would mean the stream
// stalled, which the assert reports with the error.
TEST(EntryStream, ReadsInPiecesOfAnySizeAndHandsOutTheLastOnlyWhenChecked)
{
    Archive good(ZipBuilder().add(entry("A.TXT", kText, true)).build());
    EntryStream stream(good.device, good.record(0));
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stream.isSequential());
    EXPECT_EQ(stream.size(), kText.size());
    QByteArray got;
    const int pieces[] = {1, 3, 7, 64, 1000, 4093};
    for (int i = 0; !stream.atEnd(); ++i) {
        const QByteArray piece = stream.read(pieces[i % 6]);
        ASSERT_FALSE(piece.isEmpty() && !stream.atEnd()) << stream.errorString().toStdString();
        got += piece;
    }
    EXPECT_EQ(got, kText);
    EXPECT_EQ(stream.outcome(), EntryOutcome::Ok);
    // The stream is sequential and read-only, so seeking back and writing must both be refused.
    EXPECT_FALSE(stream.seek(0));
    EXPECT_EQ(stream.write("x", 1), -1);

    // All but the last byte of damaged data come out; the last never does.
    Archive bad(flipped(ZipBuilder().add(entry("A.TXT", kText, false)).build(), "bright"));
    EntryStream damaged(bad.device, bad.record(0));
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    // 16 KiB is more than the 2100-byte entry. The first read gets 2099 bytes. The last byte is
    // held back until the whole CRC is checked, so the following read fails with -1 and the
    // outcome turns Bad.
    char buffer[16 * 1024];
    EXPECT_EQ(damaged.read(buffer, kText.size() - 1), kText.size() - 1);
    EXPECT_EQ(damaged.read(buffer, 1), -1);
    EXPECT_EQ(damaged.outcome(), EntryOutcome::Bad);
}

// The record comes from the whole archive and still claims the full compressed size. The device
// only holds the first 10 data bytes, so open() fails at once with an exact message instead of
// failing later on a read.
TEST(EntryStream, DataBeyondATruncatedArchiveAreBad)
{
    const QByteArray whole = ZipBuilder().add(entry("A.TXT", kText, true)).build();
    Archive zip(whole);
    ASSERT_TRUE(zip.parsed);
    QByteArray cut = whole.left(qsizetype(zip.record(0).dataOffset + 10));
    QBuffer device(&cut);
    device.open(QIODevice::ReadOnly);
    EntryStream stream(device, zip.record(0));
    EXPECT_FALSE(stream.open(QIODevice::ReadOnly));
    EXPECT_EQ(stream.outcome(), EntryOutcome::Bad);
    EXPECT_EQ(stream.errorString(), u"A.TXT: the data run past the end of the archive"_s);
}

// Both streams share zip.device and alternate reads of 100 and 77 bytes. Each must read from its
// own place in its entry, whatever position the other left the device at.
TEST(EntryStream, TwoStreamsOverOneDeviceTakeTurns)
{
    const QByteArray other = QByteArray("Seven for the seven stars in the sky. ").repeated(30);
    Archive zip(ZipBuilder().add(entry("A.TXT", kText, true)).add(entry("DIR/B.TXT", other, false)).build());
    EntryStream a(zip.device, zip.record(0));
    EntryStream b(zip.device, zip.record(1));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    QByteArray gotA;
    QByteArray gotB;
    while (!a.atEnd() || !b.atEnd()) {
        gotA += a.read(100);
        gotB += b.read(77);
    }
    EXPECT_EQ(gotA, kText);
    EXPECT_EQ(gotB, other);
    // The stored name "DIR/B.TXT" is reported with a backslash separator.
    EXPECT_EQ(b.entryName(), u"DIR\\B.TXT"_s);
}

// Archives written by other programs in each method.
struct MethodFixture
{
    const char *file;
    const char *entry;
    // The method number the named entry's central record must carry.
    quint16 method;
};

void PrintTo(const MethodFixture &c, std::ostream *os) { *os << c.file; }

class RealArchives : public ::testing::TestWithParam<MethodFixture>
{
};

// A non-empty environment variable wins. An empty one counts as unset, and the folder inside the
// source tree is used.
QString fixtureFolder()
{
    const QByteArray overridden = qgetenv("TARVOLEND_ZIP_METHODS_DIR");
    if (!overridden.isEmpty())
        return QString::fromLocal8Bit(overridden);
    return QStringLiteral(TARVOLEND_SOURCE_DIR "/tests/archive/zip-methods");
}

// Skips when the fixture file is absent. It checks the named entry's method, finding the first
// entry of that name. Each entry is then drained with an empty callback, so only its outcome
// counts. Finally verifyZip over the whole file must give the "ok" marker.
TEST_P(RealArchives, EveryEntryDecodesToItsCrcAndVerifiesOk)
{
    const MethodFixture &c = GetParam();
    const QString path = QDir(fixtureFolder()).filePath(QString::fromLatin1(c.file));
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "fixture not present: " << path.toStdString();
    EntryArchive archive;
    ASSERT_TRUE(archive.open(path)) << archive.refusal().toStdString();
    const std::optional<qsizetype> index = archive.find(QString::fromLatin1(c.entry), EntryArchive::Repeated::First);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(archive.records()[size_t(*index)].method, c.method);
    for (qsizetype i = 0; i < qsizetype(archive.records().size()); ++i) {
        const std::unique_ptr<EntryStream> stream = archive.stream(i);
        const EntryOutcome outcome = stream->drain({});
        EXPECT_EQ(outcome, EntryOutcome::Ok) << stream->errorString().toStdString();
    }
    const ZipVerdict verdict = verifyZip(path);
    EXPECT_EQ(verdictMarker(verdict), u"ok"_s) << verdict.reason.toStdString();
}

// PKZIP 1.x wrote the same text shrunk, reduced and imploded: View File's
// extraction, the advert detector's reader and the .pat SHA-1 all get it.
TEST(OldMethodArchives, EveryReaderOfEntryDataReadsThem)
{
    // The three archives hold the same text under different methods. Every reader must give the
    // same 1092 bytes. shrink.zip stores its entry name in upper case, so the lookup name differs
    // per file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray first;
    for (const char *file : {"shrink.zip", "reduce.zip", "implode.zip"}) {
        SCOPED_TRACE(file);
        const QString path = QDir(fixtureFolder()).filePath(QString::fromLatin1(file));
        const QString entry = QString::fromLatin1(file) == u"shrink.zip"_s ? u"FIRST.TXT"_s : u"first.txt"_s;
        const QString out = dir.filePath(u"viewed.txt"_s);
        ASSERT_TRUE(extractZipEntryToFile(path, entry, out));
        const QByteArray viewed = testutil::readFile(out);
        ASSERT_EQ(viewed.size(), 1092);
        // The first archive's extraction sets the reference that the other two archives and the
        // other readers must match.
        if (first.isEmpty())
            first = viewed;
        EXPECT_EQ(viewed, first);

        ZipEntryReader reader;
        ASSERT_TRUE(reader.open(path));
        // read() gets a 1 MiB limit, far above the 1092 bytes expected.
        EXPECT_EQ(reader.read(entry, 1 << 20), std::optional<QByteArray>(first));

        // toHex() yields lower-case hex, so the hash function must answer in lower case too.
        EXPECT_EQ(HashZipEntrySha1(path, entry),
                  QString::fromLatin1(QCryptographicHash::hash(first, QCryptographicHash::Sha1).toHex()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, RealArchives,
    ::testing::Values(MethodFixture{"shrink.zip", "FIRST.TXT", 1}, MethodFixture{"reduce.zip", "first.txt", 5},
                      MethodFixture{"implode.zip", "first.txt", 6}, MethodFixture{"deflate64.zip", "binary.wmv", 9},
                      MethodFixture{"lzma.zip", "binary.wmv", 14}, MethodFixture{"xz.zip", "hello.txt", 95}),
    [](const auto &info) {
        // Cuts the name at the first dot, so "shrink.zip" names the case "shrink".
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

} // namespace
