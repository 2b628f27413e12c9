/*
 * Exercises ZipEditor's in-place editing of ZIP archives, its creation of new ones and its
 * extraction of entries. Each test builds an archive with ZipBuilder, opens it with the editor,
 * edits it, and reads the result back only after close(), which is where the rewrite and its
 * failures happen. The result is checked through ZipDirectoryParser, raw byte comparisons and an
 * external unzip check. Parameterised suites cover edit primitives that must leave every other
 * entry byte-identical, a full disk at each stage of a rewrite, names that point outside the
 * destination, and spoilt entry data. Every test works in its own temporary folder, so folder
 * listings taken before and after would show any leftover file.
 */
#include "archive/ZipEditor.h"
#include "archive/EntryExtraction.h"
#include "archive/FileDosTime.h"
#include "archive/ZipDirectoryParser.h"
#include "archive/ZipReader.h"
#include "base/OperationError.h"
#include "common/FileFaults.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "common/ZipChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// 2021-03-28 02:30:00: the clocks in Berlin jumped from 02:00 to 03:00, so
// no local instant has this DOS value.
constexpr quint32 kDstGap = quint32((41 << 9) | (3 << 5) | 28) << 16 | (2 << 11) | (30 << 5);
// Packed the DOS way: the high 16 bits hold the date (year since 1980 from bit 9, month in bits
// 5–8, day in bits 0–4), the low 16 bits the time (hours from bit 11, minutes from bit 5, seconds
// halved in bits 0–4). Here that is year field 15, month 3, day 7, hour 14, minute 22 and a
// seconds field of 5, meaning 10 seconds.
constexpr quint32 k1995 = quint32((15 << 9) | (3 << 5) | 7) << 16 | (14 << 11) | (22 << 5) | 5;

// Builds one extra field in ZIP layout: a 2-byte tag and a 2-byte data length, both little-endian,
// then the data. For example, field(0xCAFE, "keep") yields FE CA 04 00 followed by the four
// letters.
QByteArray field(quint16 tag, const QByteArray &data)
{
    QByteArray f;
    f.append(char(tag & 0xFF)).append(char(tag >> 8));
    f.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return f + data;
}

// Extended times (UT) next to a field of no known meaning, which must survive.
const QByteArray kTimeField = field(0x5455, QByteArray("\x01\x00\x00\x00\x00", 5));
// Together the two fields are 9 + 8 = 17 bytes, and a later test expects only the 8 bytes of this
// one to remain after re-dating.
const QByteArray kOtherField = field(0xCAFE, "keep");

// One archive with the shapes a collection holds: stored, deflated, a data
// descriptor, extra fields and an entry comment, plus an archive comment.
ZipBuilder sampleBuilder()
{
    // Tests rely on this order by index: 0 README.TXT stored, 1 GAME/PLAY.EXE deflated, 2
    // STREAM.BIN deflated with a descriptor, 3 NOTES.TXT with extras and a comment. The last
    // argument of add is the entry's packed DOS date-time.
    ZipBuilder b;
    b.add(QStringLiteral("README.TXT"), "read me first", 0x28216000u);
    ZipBuilder::Entry play;
    play.rawName = "GAME/PLAY.EXE";
    play.data = QByteArray("MZ") + QByteArray(3000, 'x');
    play.deflate = true;
    b.add(play);
    ZipBuilder::Entry stream;
    stream.rawName = "STREAM.BIN";
    stream.data = QByteArray(500, 's');
    stream.deflate = true;
    // General-purpose bit 3: the CRC and sizes follow the data in a data descriptor instead of
    // being taken from the local header.
    stream.flags = 0x0008;
    b.add(stream);
    ZipBuilder::Entry notes;
    notes.rawName = "NOTES.TXT";
    notes.data = "notes";
    notes.extra = kTimeField + kOtherField;
    notes.comment = "entry comment";
    b.add(notes);
    b.setComment("collection comment");
    return b;
}

// One entry's raw bytes cut out of an archive, so that two archives can be compared entry by entry
// wherever each entry sits.
struct RawEntry
{
    QString name;
    QByteArray local;   // local header, data, descriptor
    QByteArray central; // central header with its local offset blanked
    QByteArray data;    // the compressed data alone
};

std::vector<RawEntry> rawEntries(const QByteArray &zip)
{
    ZipDirectoryParser parser;
    EXPECT_TRUE(parser.parse(zip));
    std::vector<RawEntry> out;
    for (const CentralRecord &r : parser.records()) {
        // Descriptor length is an optional 4-byte signature, a 4-byte CRC, then two sizes of 4
        // bytes each (8) or 8 bytes each (16) under ZIP64. An unsigned classic descriptor gives
        // 12, a signed ZIP64 one 24, and no descriptor 0.
        const qint64 descriptor = r.hasDataDescriptor ? (r.descriptorSigned ? 4 : 0) + 4 + (r.hasZip64Extra ? 16 : 8)
                                                      : 0;
        RawEntry e;
        e.name = r.name;
        // Spans from the local header's start through the end of the compressed data, plus the
        // descriptor that follows it.
        e.local = zip.mid(qint64(r.localHeaderOffset),
                          qint64(r.dataOffset + r.compressedSize - r.localHeaderOffset) + descriptor);
        // 46 is the fixed part of a central header; the name, extra field and comment follow it in
        // that order.
        e.central = zip.mid(qint64(r.centralHeaderOffset), 46 + r.nameLength + r.extraLength + r.commentLength);
        // Bytes 42–45 of a central header hold the local header's offset. Zeroing them lets an
        // entry that only moved, for example because an earlier entry was deleted or renamed,
        // still compare equal.
        e.central.replace(42, 4, QByteArray(4, '\0'));
        // The compressed data alone, used to check that renamed or re-dated entries kept their
        // data even though their headers differ.
        e.data = zip.mid(qint64(r.dataOffset), qint64(r.compressedSize));
        out.push_back(e);
    }
    return out;
}

// Returns a pointer into entries, valid only while that vector lives, or null when no entry has
// exactly this name.
const RawEntry *findRaw(const std::vector<RawEntry> &entries, const QString &name)
{
    for (const RawEntry &e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// Bytes deflate cannot shrink, the same on every run.
QByteArray noise(qsizetype size)
{
    // A linear congruential generator with a fixed seed; the unsigned multiply wraps modulo 2^32.
    // It takes the top byte because the state's high bits are the better mixed. The fixed seed
    // means a later call with the same size returns the same bytes for comparison.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return bytes;
}

// Entry names in central directory order, as ZipDirectoryParser decodes them.
QStringList namesOf(const QByteArray &zip)
{
    QStringList names;
    for (const RawEntry &e : rawEntries(zip))
        names << e.name;
    return names;
}

// A row's label as a test name: letters and digits, the rest '_'.
const auto labelAsTestName = [](const auto &info) {
    // GoogleTest accepts only letters, digits and underscores in test names. The cast to uchar
    // keeps isalnum defined for bytes above 127. For example, "delete the first entry" becomes
    // delete_the_first_entry.
    std::string name = info.param.label;
    for (char &c : name)
        if (!isalnum(uchar(c)))
            c = '_';
    return name;
};

class ZipEditorTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString writeSample(const QString &name = QStringLiteral("GAME.ZIP"))
    {
        const QString p = path(name);
        EXPECT_TRUE(sampleBuilder().write(p));
        return p;
    }
    // Hidden files are included so that a temporary file left behind by a failed rewrite shows up
    // in before-and-after comparisons even if its name starts with a dot.
    QStringList folderContents() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // A fresh folder for each test, removed with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

struct EditCase
{
    const char *label;
    // Receives the open editor and the test folder, for edits that first need a file written
    // there.
    std::function<void(ZipEditor &, const QString &folder)> edit;
    // Entries listed here are exempt from the byte-identical check, but their compressed data must
    // still appear somewhere in the result.
    QStringList changed; // entries (by name before the edit) that may differ
    // Expected names after the edit, in directory order.
    QStringList namesAfter;
};

class ZipEditorEdits : public ZipEditorTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(ZipEditorEdits, LeaveEveryOtherEntryByteIdentical)
{
    const QString zip = writeSample();
    const QByteArray before = testutil::readFile(zip);
    ZipEditor editor;
    editor.openForUpdate(zip);
    // The edit runs on an editor already opened on the sample; nothing is written until the
    // close() below.
    GetParam().edit(editor, m_dir.path());
    editor.close();
    const QByteArray after = testutil::readFile(zip);

    EXPECT_EQ(namesOf(after), GetParam().namesAfter);
    const auto oldEntries = rawEntries(before);
    const auto newEntries = rawEntries(after);
    // Unchanged entries must match in their local bytes and in their central bytes, apart from the
    // blanked offset.
    for (const RawEntry &old : oldEntries) {
        if (GetParam().changed.contains(old.name))
            continue;
        const RawEntry *now = findRaw(newEntries, old.name);
        if (!now)
            continue; // deleted
        EXPECT_EQ(now->local, old.local) << old.name.toStdString();
        EXPECT_EQ(now->central, old.central) << old.name.toStdString();
    }
    // Renamed and re-dated entries keep their compressed data as it was.
    for (const RawEntry &old : oldEntries) {
        if (!GetParam().changed.contains(old.name))
            continue;
        // Any new entry may hold the data, because the changed entry's name can differ after the
        // edit.
        EXPECT_TRUE(std::any_of(newEntries.begin(), newEntries.end(),
                                [&](const RawEntry &now) { return now.data == old.data; }));
    }
    // The archive comment is the last thing in the end record, so this checks that it survived the
    // rewrite.
    EXPECT_TRUE(after.endsWith("collection comment"));
    EXPECT_TRUE(testutil::unzipAccepts(zip));
}

const QStringList kSampleNames = {QStringLiteral("README.TXT"), QStringLiteral("GAME/PLAY.EXE"),
                                  QStringLiteral("STREAM.BIN"), QStringLiteral("NOTES.TXT")};

INSTANTIATE_TEST_SUITE_P(
    Primitives, ZipEditorEdits,
    ::testing::Values(
        EditCase{"rename a deflated entry to a longer name",
                 [](ZipEditor &e, const QString &) {
                     // The lookup accepts backslashes and any case. The new name is given with
                     // backslashes and stored with forward slashes, as namesAfter shows.
                     e.renameEntry(*e.findEntry(QStringLiteral("game\\play.exe")), QStringLiteral("GAME\\START.EXE"));
                 },
                 {QStringLiteral("GAME/PLAY.EXE")},
                 {QStringLiteral("README.TXT"), QStringLiteral("GAME/START.EXE"), QStringLiteral("STREAM.BIN"),
                  QStringLiteral("NOTES.TXT")}},
        EditCase{"rename to a name that needs UTF-8",
                 [](ZipEditor &e, const QString &) { e.renameEntry(0, QStringLiteral("\\ÜBER.TXT")); },
                 {QStringLiteral("README.TXT")},
                 {QStringLiteral("ÜBER.TXT"), QStringLiteral("GAME/PLAY.EXE"), QStringLiteral("STREAM.BIN"),
                  QStringLiteral("NOTES.TXT")}},
        EditCase{"re-date the entry with a data descriptor",
                 [](ZipEditor &e, const QString &) { e.setEntryDosTime(2, k1995); },
                 {QStringLiteral("STREAM.BIN")},
                 kSampleNames},
        EditCase{"delete the first entry",
                 [](ZipEditor &e, const QString &) { e.deleteEntries({0}); },
                 {},
                 {QStringLiteral("GAME/PLAY.EXE"), QStringLiteral("STREAM.BIN"), QStringLiteral("NOTES.TXT")}},
        EditCase{"add a file",
                 [](ZipEditor &e, const QString &folder) {
                     testutil::writeFile(folder + QStringLiteral("/new.txt"), QByteArray(2000, 'n'));
                     // 2000 bytes of one letter, added under a backslash name that comes out as
                     // DOC/NEW.TXT at the end of the directory.
                     e.addFile(folder + QStringLiteral("/new.txt"), QStringLiteral("DOC\\NEW.TXT"));
                 },
                 {},
                 kSampleNames + QStringList{QStringLiteral("DOC/NEW.TXT")}},
        EditCase{"copy an entry from another archive",
                 [](ZipEditor &e, const QString &folder) {
                     const QString other = folder + QStringLiteral("/OTHER.ZIP");
                     ZipBuilder().add(QStringLiteral("EXTRA.DAT"), "from elsewhere").write(other);
                     ZipEditor source;
                     source.openForUpdate(other);
                     // Copies entry 0 of the other archive. e is then closed while source is still
                     // open, and reopened so that the close() in the test body has an open editor
                     // to close.
                     e.copyEntryFrom(source, 0);
                     e.close(); // while the other archive is open
                     e.openForUpdate(folder + QStringLiteral("/GAME.ZIP"));
                 },
                 {},
                 kSampleNames + QStringList{QStringLiteral("EXTRA.DAT")}}),
    labelAsTestName);

TEST_F(ZipEditorTest, CaseOnlyRenamePatchesOnlyTheNameBytes)
{
    const QString zip = writeSample();
    QByteArray expected = testutil::readFile(zip);
    ZipEditor editor;
    editor.openForUpdate(zip);
    // The lookup ignores case; the stored name changes all the same.
    editor.renameEntry(*editor.findEntry(QStringLiteral("readme.txt")), QStringLiteral("readme.txt"));
    editor.close();
    // The new name has the same length, so no offset moves and only the name bytes in the local
    // and central headers change. replace covers both occurrences.
    expected.replace("README.TXT", "readme.txt");
    EXPECT_TRUE(testutil::sameBytes(expected, testutil::readFile(zip)));
}

TEST_F(ZipEditorTest, RedatingStoresTheExactValueEvenInsideADaylightSavingGap)
{
    const QString zip = writeSample();
    const QByteArray before = testutil::readFile(zip);
    ZipEditor editor;
    editor.openForUpdate(zip);
    // Entry 0 is README.TXT.
    editor.setEntryDosTime(0, kDstGap);
    editor.close();

    // README.TXT has no extra fields: exactly four bytes change in each header.
    QByteArray expected = before;
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(before));
    const CentralRecord &r = parser.records().front();
    const QByteArray packed("\xc0\x13\x7c\x52", 4); // time 0x13c0, date 0x527c, little-endian
    // Confirms the packed bytes are exactly kDstGap, so the expected file does not depend on any
    // conversion through local time.
    ASSERT_EQ(quint32(0x527c13c0), kDstGap);
    // Offset 10 of a local header and offset 12 of a central header each hold the 2-byte time,
    // then the 2-byte date.
    expected.replace(qsizetype(r.localHeaderOffset) + 10, 4, packed);
    expected.replace(qsizetype(r.centralHeaderOffset) + 12, 4, packed);
    EXPECT_TRUE(testutil::sameBytes(expected, testutil::readFile(zip)));
}

TEST_F(ZipEditorTest, RedatingDropsOnlyTheExtendedTimeFields)
{
    const QString zip = writeSample();
    ZipEditor editor;
    editor.openForUpdate(zip);
    // NOTES.TXT carries kTimeField and then kOtherField in its extra data.
    editor.setEntryDosTime(*editor.findEntry(QStringLiteral("NOTES.TXT")), k1995);
    editor.close();

    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(testutil::readFile(zip)));
    // NOTES.TXT is the last record in the sample.
    const CentralRecord &r = parser.records().back();
    EXPECT_EQ(r.dosDateTime, k1995);
    // Only the extended time field is dropped; the unknown field and the entry comment stay as
    // they were.
    EXPECT_EQ(r.extra, kOtherField);
    EXPECT_EQ(r.comment, QByteArray("entry comment"));
    // 30 is the fixed local header size and 9 the length of NOTES.TXT, so the local extra field
    // begins at byte 39.
    const QByteArray local = testutil::readFile(zip).mid(qsizetype(r.localHeaderOffset), 30 + 9 + r.localExtraLength);
    EXPECT_EQ(local.mid(30 + 9), kOtherField);
    EXPECT_TRUE(testutil::unzipAccepts(zip));
}

TEST_F(ZipEditorTest, InstantsArePackedAsLocalDosTime)
{
    const QString zip = writeSample();
    ZipEditor editor;
    editor.openForUpdate(zip);
    // Three seconds: DOS time counts seconds in two-second steps, so the seconds field holds 1.
    editor.setEntryTime(0, QDateTime(QDate(1985, 6, 1), QTime(12, 0, 3), Qt::LocalTime));
    editor.setEntryTime(1, QDateTime(QDate(1975, 7, 4), QTime(10, 0, 0), Qt::LocalTime));
    editor.close();
    // Reopened so that the values are read back from the rewritten file rather than from the
    // editor's pending state.
    editor.openForUpdate(zip);
    // Year field 1985 - 1980 = 5, month 6, day 1; hour 12 from bit 11, minute 0, and seconds field
    // 3 / 2 = 1.
    EXPECT_EQ(editor.entryInfo(0).dosDateTime(), quint32((5 << 9) | (6 << 5) | 1) << 16 | (12 << 11) | 1);
    // Before 1980: the year becomes 1980, month and day stay.
    EXPECT_EQ(editor.entryInfo(1).dosDateTime(), quint32((0 << 9) | (7 << 5) | 4) << 16 | (10 << 11));
}

TEST_F(ZipEditorTest, NothingChangedLeavesTheFileUntouched)
{
    const QString zip = writeSample();
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // An old modification time makes any rewrite visible, even one that produces the same
        // bytes.
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QByteArray before = testutil::readFile(zip);
    ZipEditor editor;
    editor.openForUpdate(zip);
    // Renaming to the current name, re-dating to the current value and deleting an empty list all
    // count as no change.
    editor.renameEntry(0, QStringLiteral("README.TXT"));
    editor.setEntryDosTime(0, editor.entryInfo(0).dosDateTime());
    editor.deleteEntries({});
    editor.close();
    EXPECT_EQ(testutil::readFile(zip), before);
    // The unchanged time shows that the file was not rewritten at all.
    EXPECT_EQ(QFileInfo(zip).lastModified(), old);
}

TEST_F(ZipEditorTest, DeletingTheLastEntryLeavesAValidEmptyArchive)
{
    const QString zip = path(QStringLiteral("ONE.ZIP"));
    ZipBuilder().add(QStringLiteral("ONLY.TXT"), "x").setComment("kept").write(zip);
    ZipEditor editor;
    editor.openForUpdate(zip);
    editor.deleteEntries({0});
    editor.close();
    // A 22-byte end record: the signature, 16 zero bytes for the disk numbers, entry counts and
    // directory size and offset, then the comment length 4 (little-endian) and the comment.
    EXPECT_EQ(testutil::readFile(zip),
              QByteArray("PK\x05\x06", 4) + QByteArray(16, '\0') + QByteArray("\x04\x00kept", 6));
    editor.openForUpdate(zip);
    EXPECT_EQ(editor.entryCount(), 0);
    EXPECT_TRUE(testutil::unzipAccepts(zip));
}

TEST_F(ZipEditorTest, AStubBeforeTheArchiveStaysAndOffsetsKeepCountingAfterIt)
{
    const QString zip = path(QStringLiteral("SFX.ZIP"));
    // 100 bytes in all: "MZ" plus 98 filler bytes.
    const QByteArray stub = "MZ" + QByteArray(98, '\x90');
    ZipBuilder b = sampleBuilder();
    b.setStub(stub).write(zip);
    ZipEditor editor;
    editor.openForUpdate(zip);
    // Entry 1 is GAME/PLAY.EXE; after it is deleted, index 0 is still README.TXT.
    editor.deleteEntries({1});
    editor.renameEntry(0, QStringLiteral("READ.ME"));
    editor.close();

    const QByteArray after = testutil::readFile(zip);
    EXPECT_TRUE(after.startsWith(stub));
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(after));
    // The archive is found to begin after the 100-byte stub, so the offsets written count from the
    // start of the file, stub included.
    EXPECT_EQ(parser.startOffset(), 100u);
    EXPECT_EQ(namesOf(after),
              (QStringList{QStringLiteral("READ.ME"), QStringLiteral("STREAM.BIN"), QStringLiteral("NOTES.TXT")}));
    EXPECT_TRUE(testutil::unzipAccepts(zip));
}

TEST_F(ZipEditorTest, Zip64InputIsEditedAndKeepsItsZip64Records)
{
    const QString zip = path(QStringLiteral("BIG.ZIP"));
    ZipBuilder b;
    for (const char *name : {"A.DAT", "B.DAT", "C.DAT"}) {
        ZipBuilder::Entry e;
        e.rawName = name;
        e.data = QByteArray(400, name[0]);
        e.deflate = true;
        e.zip64 = true;
        b.add(e);
    }
    // Every entry gets a ZIP64 extra field and the archive a ZIP64 end record, even though the
    // sizes are small.
    b.setZip64End(true).write(zip);
    ZipEditor editor;
    editor.openForUpdate(zip);
    editor.deleteEntries({0});
    // After A.DAT is deleted, index 0 is B.DAT.
    editor.renameEntry(0, QStringLiteral("BEE.DAT"));
    editor.close();

    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(testutil::readFile(zip)));
    EXPECT_TRUE(parser.usedZip64());
    ASSERT_EQ(parser.records().size(), 2u);
    EXPECT_TRUE(parser.records()[0].hasZip64Extra);
    EXPECT_EQ(parser.records()[0].name, QStringLiteral("BEE.DAT"));
    // Record 1 is C.DAT, whose size is read back from the preserved ZIP64 data.
    EXPECT_EQ(parser.records()[1].uncompressedSize, 400u);
    EXPECT_TRUE(testutil::unzipAccepts(zip));
    editor.openForUpdate(zip);
    // Extraction reads through the rewritten ZIP64 records.
    ASSERT_TRUE(editor.extractEntry(1, path(QStringLiteral("out"))));
    EXPECT_EQ(testutil::readFile(path(QStringLiteral("out/C.DAT"))), QByteArray(400, 'C'));
}

TEST_F(ZipEditorTest, Zip64RecordsAreWrittenWhenTheResultNeedsThem)
{
    const QString zip = writeSample();
    testutil::writeFile(path(QStringLiteral("big.bin")), noise(5000));
    ZipEditor editor;
    // Every size and offset from 100 bytes on is written in ZIP64 form now:
    // the copied entries' offsets, the added file's sizes, the directory.
    editor.setZip64Threshold(100);
    editor.openForUpdate(zip);
    editor.addFile(path(QStringLiteral("big.bin")), QStringLiteral("BIG.BIN"));
    editor.close();

    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(testutil::readFile(zip)));
    EXPECT_TRUE(parser.usedZip64());
    // README.TXT starts at offset 0, below the threshold, so it needs no ZIP64 extra. STREAM.BIN,
    // record 2, starts past 100 bytes, so it does.
    EXPECT_FALSE(parser.records()[0].hasZip64Extra); // still at offset 0
    EXPECT_TRUE(parser.records()[2].hasZip64Extra);
    const CentralRecord &added = parser.records().back();
    EXPECT_TRUE(added.hasZip64Extra);
    EXPECT_EQ(added.uncompressedSize, 5000u);
    // Deflate is used even for noise that does not shrink.
    EXPECT_EQ(added.method, 8);
    EXPECT_TRUE(testutil::unzipAccepts(zip));
    editor.openForUpdate(zip);
    // Extracting every entry checks that all the ZIP64 offsets and sizes read back.
    for (int i = 0; i < editor.entryCount(); ++i)
        EXPECT_TRUE(editor.extractEntry(i, path(QStringLiteral("out"))));
    EXPECT_EQ(testutil::readFile(path(QStringLiteral("out/BIG.BIN"))), noise(5000));
    EXPECT_EQ(testutil::readFile(path(QStringLiteral("out/STREAM.BIN"))), QByteArray(500, 's'));
}

TEST_F(ZipEditorTest, AddedFilesAreDeflatedAndDatedByTheirLastWrite)
{
    const QString file = path(QStringLiteral("note.txt"));
    testutil::writeFile(file, QByteArray(1000, 'z'));
    testutil::writeFile(path(QStringLiteral("empty.dat")), QByteArray());
    const QDateTime written(QDate(1996, 5, 1), QTime(12, 0, 7), Qt::LocalTime);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The archive's DOS time for NOTE.TXT is taken from this modification time, packed in
        // local time.
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const QString zip = path(QStringLiteral("NEW.ZIP"));
    ZipEditor editor;
    editor.createNew(zip);
    editor.addFile(file, QStringLiteral("NOTE.TXT"));
    editor.addFile(path(QStringLiteral("empty.dat")), QStringLiteral("EMPTY.DAT"));
    // A second entry with an existing name is refused.
    EXPECT_THROW(editor.addFile(file, QStringLiteral("NOTE.TXT")), OperationError);
    // A name that climbs above the archive root is refused.
    EXPECT_THROW(editor.addFile(file, QStringLiteral("..\\UP.TXT")), OperationError);
    editor.close();

    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(testutil::readFile(zip)));
    ASSERT_EQ(parser.records().size(), 2u);
    EXPECT_EQ(parser.records()[0].method, 8);
    // 1000 identical bytes deflate to far fewer than 100 bytes.
    EXPECT_LT(parser.records()[0].compressedSize, 100u);
    EXPECT_EQ(parser.records()[0].dosDateTime, packLocalDosDateTime(written));
    EXPECT_EQ(parser.records()[0].crc, ZipBuilder::crc32(QByteArray(1000, 'z')));
    // The empty file is stored rather than deflated.
    EXPECT_EQ(parser.records()[1].method, 0);
    EXPECT_TRUE(testutil::unzipAccepts(zip));
}

TEST_F(ZipEditorTest, ANewArchiveLeftEmptyIsStillWritten)
{
    const QString zip = path(QStringLiteral("EMPTY.ZIP"));
    ZipEditor editor;
    editor.createNew(zip);
    // Closing a newly created archive with no entries still writes a file that the parser accepts.
    editor.close();
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(testutil::readFile(zip)));
    EXPECT_TRUE(parser.records().empty());
}

TEST_F(ZipEditorTest, RefusedRenamesChangeNothing)
{
    const QString zip = writeSample();
    ZipEditor editor;
    editor.openForUpdate(zip);
    // Each refused rename throws: a name another entry already has, a name that is only a
    // separator, a path that climbs out, and a drive-letter path.
    EXPECT_THROW(editor.renameEntry(0, QStringLiteral("NOTES.TXT")), OperationError);
    EXPECT_THROW(editor.renameEntry(0, QStringLiteral("\\")), OperationError);
    EXPECT_THROW(editor.renameEntry(0, QStringLiteral("A\\..\\..\\B.TXT")), OperationError);
    EXPECT_THROW(editor.renameEntry(0, QStringLiteral("C:\\B.TXT")), OperationError);
    // Index 9 is past the four entries.
    EXPECT_THROW(editor.entryInfo(9), OperationError);
    // The refusals above left entry 0's name as it was.
    EXPECT_EQ(editor.entryInfo(0).name, QStringLiteral("README.TXT"));
}

TEST_F(ZipEditorTest, OpeningFailsForWhatIsNotAZip)
{
    testutil::writeFile(path(QStringLiteral("TEXT.ZIP")), "just text");
    ZipEditor editor;
    EXPECT_THROW(editor.openForUpdate(path(QStringLiteral("TEXT.ZIP"))), OperationError);
    EXPECT_THROW(editor.openForUpdate(path(QStringLiteral("MISSING.ZIP"))), OperationError);
    // A directory is refused like a missing file or plain text.
    EXPECT_THROW(editor.openForUpdate(m_dir.path()), OperationError);
    // A failed open leaves the editor closed.
    EXPECT_FALSE(editor.isOpen());
}

TEST_F(ZipEditorTest, EntriesSharingTheirDataAreRefused)
{
    // Two directory entries for one local header: a copy would hold the data twice.
    QByteArray zip = ZipBuilder().add(QStringLiteral("A.TXT"), "aaaa").add(QStringLiteral("B.TXT"), "bbbb").build();
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(zip));
    // Zeroing the second record's local-header offset makes both records point at the first local
    // header.
    zip.replace(qsizetype(parser.records()[1].centralHeaderOffset) + 42, 4, QByteArray(4, '\0'));
    testutil::writeFile(path(QStringLiteral("TWICE.ZIP")), zip);
    ZipEditor editor;
    EXPECT_THROW(editor.openForUpdate(path(QStringLiteral("TWICE.ZIP"))), OperationError);
}

struct FullDiskCase
{
    const char *label;
    // How many bytes before the end of the full rewrite the disk runs out; this is subtracted from
    // the measured size.
    qint64 bytesShort; // of the whole rewrite
    // When the full disk is reported: at the write itself, only at the sync and close, or only at
    // the close.
    FullDiskShows shows;
};

class ZipEditorFullDisk : public ZipEditorTest, public ::testing::WithParamInterface<FullDiskCase>
{
};

TEST_P(ZipEditorFullDisk, LeavesTheOriginalByteIdenticalAndNoTemporaryFile)
{
    const QString zip = writeSample();
    testutil::writeFile(path(QStringLiteral("add.txt")), noise(3000));
    // The same edit runs twice: once on a copy to measure the output size, and once on the real
    // archive under the simulated full disk.
    const auto edit = [&](ZipEditor &editor, const QString &archive) {
        editor.openForUpdate(archive);
        editor.renameEntry(0, QStringLiteral("RENAMED.TXT"));
        editor.addFile(path(QStringLiteral("add.txt")), QStringLiteral("ADD.TXT"));
    };
    // The size the whole rewrite has, measured on a copy.
    ASSERT_TRUE(QFile::copy(zip, path(QStringLiteral("COPY.ZIP"))));
    ZipEditor editor;
    edit(editor, path(QStringLiteral("COPY.ZIP")));
    editor.close();
    // The number of bytes the complete rewrite needs; each case stops the disk bytesShort bytes
    // before this.
    const qint64 full = QFileInfo(path(QStringLiteral("COPY.ZIP"))).size();
    ASSERT_GT(full, 3000);

    const QByteArray before = testutil::readFile(zip);
    // Taken after COPY.ZIP exists, so only a file the failed rewrite leaves behind could make the
    // listing differ.
    const QStringList files = folderContents();
    edit(editor, zip);
    {
        // Clamped at 0: a shortfall larger than the file means that not even the first byte fits.
        const FileFaultScope disk(diskFullAfter(std::max<qint64>(0, full - GetParam().bytesShort), GetParam().shows));
        try {
            editor.close();
            FAIL() << "the write did not fail";
        } catch (const OperationError &error) {
            // The message names the archive and carries the system's text for a full disk.
            EXPECT_TRUE(error.message().contains(zip)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("No space left on device")));
        }
    }
    // Neither the original bytes nor the folder listing may change, so no partly written file may
    // remain.
    EXPECT_EQ(testutil::readFile(zip), before);
    EXPECT_EQ(folderContents(), files);
}

// The end record is 22 bytes plus the 18-byte archive comment, 40 in all, so 25 short falls inside
// it and 200 short falls in the directory before it. 2000 short reaches back past both into the
// 3000 incompressible bytes of ADD.TXT.
INSTANTIATE_TEST_SUITE_P(Cases, ZipEditorFullDisk,
                         ::testing::Values(FullDiskCase{"nothing written", 1 << 30, FullDiskShows::AtWrite},
                                           FullDiskCase{"in the added file", 2000, FullDiskShows::AtWrite},
                                           FullDiskCase{"in the directory", 200, FullDiskShows::AtWrite},
                                           FullDiskCase{"in the end record", 25, FullDiskShows::AtWrite},
                                           FullDiskCase{"its last byte", 1, FullDiskShows::AtWrite},
                                           FullDiskCase{"told at the sync", 1, FullDiskShows::AtSyncAndClose},
                                           FullDiskCase{"told at the close", 1, FullDiskShows::AtCloseOnly}),
                         labelAsTestName);

TEST_F(ZipEditorTest, ExtractionOverAFileOnAFullDiskKeepsTheFile)
{
    const QString zip = writeSample();
    const QString dest = path(QStringLiteral("dest"));
    testutil::writeFile(dest + QStringLiteral("/README.TXT"), "older");
    ZipEditor editor;
    editor.openForUpdate(zip);
    for (const FullDiskShows shows : {FullDiskShows::AtWrite, FullDiskShows::AtSyncAndClose}) {
        // Four bytes fit, fewer than the 13 of "read me first", so the write fails part-way.
        const FileFaultScope disk(diskFullAfter(4, shows));
        try {
            editor.extractEntry(0, dest);
            ADD_FAILURE() << "the write did not fail";
        } catch (const OperationError &error) {
            EXPECT_TRUE(error.message().contains(dest + QStringLiteral("/README.TXT")));
            EXPECT_TRUE(error.message().contains(QStringLiteral("No space left on device")));
        }
        // Under either way of reporting, the older file stays whole and no temporary file is left
        // beside it.
        EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/README.TXT")), QByteArray("older"));
        EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("README.TXT")});
    }
}

// View File's scratch copy: a full disk says no and leaves the last copy whole.
TEST_F(ZipEditorTest, ViewingOnAFullDiskKeepsTheLastScratchCopy)
{
    const QString zip = writeSample();
    const QString scratch = path(QStringLiteral("work"));
    QDir().mkpath(scratch);
    const QString viewed = scratch + QStringLiteral("/viewed.txt");
    testutil::writeFile(viewed, "older");
    for (const FullDiskShows shows : {FullDiskShows::AtWrite, FullDiskShows::AtSyncAndClose}) {
        const FileFaultScope disk(diskFullAfter(4, shows));
        // Returns false rather than throwing, and the earlier copy stays.
        EXPECT_FALSE(extractZipEntryToFile(zip, QStringLiteral("README.TXT"), viewed));
        EXPECT_EQ(testutil::readFile(viewed), QByteArray("older"));
        EXPECT_EQ(QDir(scratch).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("viewed.txt")});
    }
}

TEST_F(ZipEditorTest, AnArchiveChangedOrRemovedWhileOpenIsNotWritten)
{
    const QString zip = writeSample();
    ZipEditor editor;
    editor.openForUpdate(zip);
    editor.deleteEntries({0});
    const QByteArray other = ZipBuilder().add(QStringLiteral("THEIRS.TXT"), "another program wrote this").build();
    // Another program replaces the archive between open and close.
    testutil::writeFile(zip, other);
    // The rewrite is refused, and the other program's file stays as it wrote it.
    EXPECT_THROW(editor.close(), OperationError);
    EXPECT_EQ(testutil::readFile(zip), other);

    QTemporaryDir gone;
    const QString vanishing = gone.filePath(QStringLiteral("GONE.ZIP"));
    sampleBuilder().write(vanishing);
    editor.openForUpdate(vanishing);
    editor.deleteEntries({0});
    // The whole folder is removed while the editor is open.
    ASSERT_TRUE(gone.remove());
    EXPECT_THROW(editor.close(), OperationError);
    // Closing does not recreate the folder in order to write the archive.
    EXPECT_FALSE(QFileInfo::exists(gone.path()));
}

TEST_F(ZipEditorTest, ARewriteKeepsThePermissions)
{
    const QString zip = writeSample();
    // Owner read and write plus other read. The check below masks with 0xF0FF, which keeps the
    // owner (0xF000), group (0x00F0) and other (0x000F) bits and drops the user bits (0x0F00).
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(zip, permissions));
    ZipEditor editor;
    editor.openForUpdate(zip);
    editor.renameEntry(0, QStringLiteral("X.TXT"));
    editor.close();
    // Owner, group and other bits; the "user" bits only say what this process may do.
    EXPECT_EQ(QFile::permissions(zip) & 0xF0FF, permissions);
}

class ZipEditorHostileNames : public ZipEditorTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ZipEditorHostileNames, NeverWriteOutsideTheDestination)
{
    ZipBuilder::Entry evil;
    // The parameter becomes the raw stored name, written without any translation.
    evil.rawName = GetParam();
    evil.data = "owned";
    const QString zip = path(QStringLiteral("EVIL.ZIP"));
    ZipBuilder().add(evil).add(QStringLiteral("GOOD.TXT"), "fine").write(zip);
    // Three levels deep, so names with three or four ".." steps from dest would land directly in
    // the test folder, where the check below would see them.
    const QString dest = path(QStringLiteral("a/b/dest"));
    ZipEditor editor;
    editor.openForUpdate(zip);
    // The escaping name makes extraction return false; the good entry in the same archive still
    // extracts.
    EXPECT_FALSE(editor.extractEntry(0, dest));
    EXPECT_TRUE(editor.extractEntry(1, dest));
    // Only the good file was written anywhere in the test folder.
    QStringList written;
    // Lists only top-level files of the test folder, where an escaped ../../../owned.txt would
    // land.
    for (const QFileInfo &info : QDir(m_dir.path()).entryInfoList(QDir::Files))
        written << info.fileName();
    EXPECT_EQ(written, QStringList{QStringLiteral("EVIL.ZIP")});
    EXPECT_EQ(QDir(dest).entryList(QDir::Files), QStringList{QStringLiteral("GOOD.TXT")});
    // Checks that a name read as absolute did not land at the filesystem root.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/owned.txt")));
}

INSTANTIATE_TEST_SUITE_P(Names, ZipEditorHostileNames,
                         ::testing::Values("../../../owned.txt", "/tmp/owned.txt", "\\owned.txt", "C:/owned.txt",
                                           "c:owned.txt", "x/../../../../owned.txt", "x\\..\\..\\..\\owned.txt",
                                           "./.."));

TEST_F(ZipEditorTest, ExtractionNeverWritesThroughALink)
{
    const QString outside = path(QStringLiteral("outside"));
    QDir().mkpath(outside);
    testutil::writeFile(outside + QStringLiteral("/T.TXT"), "precious");
    const QString dest = path(QStringLiteral("dest"));
    QDir().mkpath(dest);
    // SUB is a link to a folder outside dest, and T.TXT is a link to a file there.
    ASSERT_TRUE(QFile::link(outside, dest + QStringLiteral("/SUB")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/T.TXT"), dest + QStringLiteral("/T.TXT")));
    const QString zip = path(QStringLiteral("L.ZIP"));
    ZipBuilder().add(QStringLiteral("SUB/NEW.TXT"), "x").add(QStringLiteral("T.TXT"), "y").write(zip);
    ZipEditor editor;
    editor.openForUpdate(zip);
    // Extraction follows neither the path through the folder link nor a write onto the file link.
    EXPECT_FALSE(editor.extractEntry(0, dest));
    EXPECT_FALSE(editor.extractEntry(1, dest));
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{QStringLiteral("T.TXT")});
    EXPECT_EQ(testutil::readFile(outside + QStringLiteral("/T.TXT")), QByteArray("precious"));
}

struct BadDataCase
{
    const char *label;
    std::function<void(ZipBuilder::Entry &)> spoil;
};

class ZipEditorBadData : public ZipEditorTest, public ::testing::WithParamInterface<BadDataCase>
{
};

TEST_P(ZipEditorBadData, IsNotWrittenAndLeavesTheOldFile)
{
    ZipBuilder::Entry e;
    e.rawName = "DATA.BIN";
    e.data = QByteArray(100000, 'd');
    e.deflate = true;
    GetParam().spoil(e);
    const QString zip = path(QStringLiteral("BAD.ZIP"));
    ZipBuilder().add(e).write(zip);
    const QString dest = path(QStringLiteral("dest"));
    testutil::writeFile(dest + QStringLiteral("/DATA.BIN"), "old");
    ZipEditor editor;
    editor.openForUpdate(zip);
    // Each spoilt entry makes extraction return false, and the old DATA.BIN remains with no
    // temporary file beside it.
    EXPECT_FALSE(editor.extractEntry(0, dest));
    EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/DATA.BIN")), QByteArray("old"));
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("DATA.BIN")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipEditorBadData,
    ::testing::Values(BadDataCase{"more data than declared",
                                  [](ZipBuilder::Entry &e) {
                                      // Declares 1000 bytes, while the stream inflates to 100000.
                                      e.overrideSize = true;
                                      e.size = 1000;
                                  }},
                      BadDataCase{"wrong CRC",
                                  [](ZipBuilder::Entry &e) {
                                      e.overrideCrc = true;
                                      // 1 does not match the CRC of the data.
                                      e.crc = 1;
                                  }},
                      BadDataCase{"an old compression method", [](ZipBuilder::Entry &e) { e.method = 6; }},
                      BadDataCase{"encrypted", [](ZipBuilder::Entry &e) { e.flags |= 1; }}),
    labelAsTestName);

TEST_F(ZipEditorTest, ExtractionReplacesAFileButNotAReadOnlyOne)
{
    const QString zip = writeSample();
    const QString dest = path(QStringLiteral("dest"));
    testutil::writeFile(dest + QStringLiteral("/README.TXT"), "older");
    ZipEditor editor;
    editor.openForUpdate(zip);
    QString written;
    // An empty QString keeps the entry's own name; the last argument receives the path that was
    // written.
    ASSERT_TRUE(editor.extractEntry(0, dest, QString(), &written));
    EXPECT_EQ(written, dest + QStringLiteral("/README.TXT"));
    EXPECT_EQ(testutil::readFile(written), QByteArray("read me first"));
    EXPECT_TRUE(QFileInfo(written).isWritable());

    ASSERT_TRUE(QFile::setPermissions(written, QFileDevice::ReadOwner));
    // A read-only file in the way throws, unlike the bad-data cases, which return false.
    EXPECT_THROW(editor.extractEntry(0, dest), OperationError);
    // The third argument gives another name, written directly under dest.
    ASSERT_TRUE(editor.extractEntry(1, dest, QStringLiteral("RENAMED.EXE")));
    EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/RENAMED.EXE")), QByteArray("MZ") + QByteArray(3000, 'x'));
    // Without a new name, the entry's GAME folder is created under dest.
    ASSERT_TRUE(editor.extractEntry(1, dest));
    EXPECT_TRUE(QFileInfo(dest + QStringLiteral("/GAME/PLAY.EXE")).isFile());
}

} // namespace

TEST_F(ZipEditorTest, DroppingTheTopFolderKeepsNameBytesFlagsAndComment)
{
    const QString zip = path(QStringLiteral("BURIED.ZIP"));
    ZipBuilder::Entry cp437;
    // The literal is split so that the hex escape stops after 9a; written together, the B and E
    // after it would be read as further hex digits.
    cp437.rawName = QByteArray("GAME/\x9a"
                               "BER.TXT"); // Ü in CP437, no UTF-8 flag
    cp437.data = "dos name";
    cp437.comment = "kept";
    ZipBuilder::Entry utf8;
    // The stored name mixes separators; flag bit 11 (0x0800) marks it as UTF-8.
    utf8.rawName = QByteArray("GAME\\SUB/\xc3\xa9t\xc3\xa9.txt");
    utf8.data = "utf-8 name";
    utf8.flags = 0x0800;
    ASSERT_TRUE(ZipBuilder().add(cp437).add(utf8).write(zip));

    ZipEditor editor;
    editor.openForUpdate(zip);
    // Drops GAME from each name without re-encoding the remaining bytes.
    editor.dropTopFolder(0);
    editor.dropTopFolder(1);
    // entryInfo shows names with backslashes, whatever separator was stored.
    EXPECT_EQ(editor.entryInfo(1).name, QStringLiteral("SUB\\\u00e9t\u00e9.txt"));
    editor.close();

    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(testutil::readFile(zip)));
    ASSERT_EQ(parser.records().size(), 2u);
    const QByteArray bytes = testutil::readFile(zip);
    // The same split keeps this escape to one byte.
    EXPECT_TRUE(bytes.contains(QByteArray("\x9a"
                                          "BER.TXT")));
    // No name still begins with the dropped folder, in either the local or the central headers.
    EXPECT_FALSE(bytes.contains(QByteArray("GAME/")));
    // The UTF-8 flag stays off for the CP437 name and on for the UTF-8 one.
    EXPECT_EQ(parser.records()[0].flags & 0x0800, 0);
    EXPECT_EQ(parser.records()[1].flags & 0x0800, 0x0800);
    EXPECT_TRUE(bytes.contains(QByteArray("SUB/\xc3\xa9t\xc3\xa9.txt")));
    EXPECT_TRUE(bytes.contains(QByteArray("kept")));

    editor.openForUpdate(zip);
    EXPECT_THROW(editor.dropTopFolder(0), OperationError); // no folder left to drop
    editor.discard();
}

namespace {

// Runs a step of another program's at the moment our file is synced, the
// last moment before the rename; counts the syncs.
struct DuringSync
{
    // These are static because the replacement fdatasync is a plain function and cannot capture,
    // so only one DuringSync can be active at a time.
    static inline std::function<void()> action;
    static inline int dataSyncs = 0;
    static int fdatasync(int fd)
    {
        ++dataSyncs;
        // The step is cleared before it runs, so it happens at the first sync only, even if the
        // rewrite syncs more than once.
        if (action)
            std::exchange(action, {})();
        // The real sync still runs, so the file under test is synced as usual.
        return realSysCalls().fdatasync(fd);
    }
    DuringSync(std::function<void()> step)
    {
        action = std::move(step);
        dataSyncs = 0;
        // Copies the real calls and swaps in only fdatasync.
        SysCalls calls = realSysCalls();
        calls.fdatasync = fdatasync;
        setSysCallsForTesting(calls);
    }
    ~DuringSync()
    {
        // Restores the real calls so that later tests see no hook.
        setSysCallsForTesting(realSysCalls());
        action = {};
    }
};

} // namespace

TEST_F(ZipEditorTest, AFileAnotherProgramWroteDuringTheRewriteIsKept)
{
    const QString zip = writeSample();
    const QByteArray theirs = ZipBuilder().add(QStringLiteral("THEIRS.TXT"), "written meanwhile").build();
    const QStringList files = folderContents();
    ZipEditor editor;
    editor.openForUpdate(zip);
    editor.deleteEntries({0});
    {
        // While the rewrite syncs its new file, another program writes to the archive path.
        const DuringSync other([&] { testutil::writeFile(zip, theirs); });
        // The rename is refused, and the file written meanwhile stays.
        EXPECT_THROW(editor.close(), OperationError);
    }
    EXPECT_EQ(testutil::readFile(zip), theirs);
    // No temporary file remains.
    EXPECT_EQ(folderContents(), files);

    // A new archive does not replace a file that appeared where none was.
    const QString fresh = path(QStringLiteral("FRESH.ZIP"));
    editor.createNew(fresh);
    {
        // Here the file appears during the sync, where none existed when the archive was created.
        const DuringSync other([&] { testutil::writeFile(fresh, theirs); });
        EXPECT_THROW(editor.close(), OperationError);
    }
    EXPECT_EQ(testutil::readFile(fresh), theirs);
}

TEST_F(ZipEditorTest, ScratchExtractionSkipsTheSyncPerFile)
{
    const QString zip = writeSample();
    ZipEditor editor;
    editor.openForUpdate(zip);
    for (const auto durability : {ZipEditor::Durability::Synced, ZipEditor::Durability::Scratch}) {
        // An empty step only counts syncs; the constructor resets the count to 0 for each pass.
        const DuringSync counting({});
        const QString dest =
            path(durability == ZipEditor::Durability::Synced ? QStringLiteral("synced") : QStringLiteral("scratch"));
        ZipEditor::ExtractOptions options;
        options.durability = durability;
        for (int i = 0; i < editor.entryCount(); ++i)
            ASSERT_TRUE(editor.extractEntry(i, dest, options));
        // Expects one data sync per extracted entry when synced, and none for scratch.
        EXPECT_EQ(DuringSync::dataSyncs, durability == ZipEditor::Durability::Synced ? editor.entryCount() : 0);
        EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/GAME/PLAY.EXE")),
                  QByteArray("MZ") + QByteArray(3000, 'x'));
    }
}
