/*
 * Tests the zip editing routines that rename an entry, set its time, add a file, zip a folder and
 * unzip everything, along with the DOS file-time helpers and ExtractionTarget's name checks.
 * Archives are built with ZipBuilder in a fresh temporary directory per test. A ScriptedPrompter
 * records warnings, which are compared to exact texts made of a fixed message followed by a name
 * or path. Results are read back through ZipEditor, the entry name list, file contents and file
 * times.
 */
#include "archive/ZipEditRoutines.h"
#include "archive/FileDosTime.h"
#include "archive/ZipEditor.h"
#include "base/OperationError.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "common/ZipChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPrompter::Kind;

// Warnings join one of these messages with the archive path or entry name, directly after the
// CRLF.
const QString kGoofy = QStringLiteral("There's something goofy with this file. - can't open it!\r\n");
const QString kNotFound = QStringLiteral("Unable to locate target filename\r\n");

// The ASSERTs return only from this helper, not from the calling test.
void setWriteTime(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

class ZipEditRoutines : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    ScriptedPrompter prompter;
};

TEST_F(ZipEditRoutines, RenameFindsTheEntryIgnoringCaseAndSaysWhatWentWrong)
{
    const QString zip = path(QStringLiteral("GAME.ZIP"));
    ZipBuilder().add(QStringLiteral("GAME/README.TXT"), "r").write(zip);
    // The lookup ignores case and treats backslash and slash alike; the new name is stored with
    // its backslash as given.
    EXPECT_EQ(RenameZipEntry(zip, QStringLiteral("game\\readme.txt"), QStringLiteral("GAME\\readme.txt"), prompter,
                             false),
              ZipEditResult::Done);
    EXPECT_EQ(testutil::zipEntryNames(zip), QStringList{QStringLiteral("GAME\\readme.txt")});
    // A successful edit prompts nothing.
    EXPECT_TRUE(prompter.messages.empty());

    EXPECT_EQ(RenameZipEntry(zip, QStringLiteral("NOPE.TXT"), QStringLiteral("X"), prompter, false),
              ZipEditResult::NameNotFound);
    testutil::writeFile(path(QStringLiteral("BAD.ZIP")), "not a zip");
    // A file that is not a zip gives CannotOpen and a warning carrying the archive path.
    EXPECT_EQ(RenameZipEntry(path(QStringLiteral("BAD.ZIP")), QStringLiteral("A"), QStringLiteral("B"), prompter,
                             false),
              ZipEditResult::CannotOpen);
    // Quiet mode keeps the open failure to itself.
    EXPECT_EQ(SetZipEntryTime(path(QStringLiteral("BAD.ZIP")), QStringLiteral("A"), 0, prompter, true),
              ZipEditResult::CannotOpen);
    // Exactly two warnings, in order: the quiet call added none.
    EXPECT_EQ(prompter.texts(Kind::Warning),
              (QStringList{kNotFound + QStringLiteral("NOPE.TXT"), kGoofy + path(QStringLiteral("BAD.ZIP"))}));
}

TEST_F(ZipEditRoutines, SetZipEntryTimeStoresExactlyTheValue)
{
    const QString zip = path(QStringLiteral("T.ZIP"));
    ZipBuilder().add(QStringLiteral("A.TXT"), "a").write(zip);
    // Seconds field 30 reads as 60 seconds: no instant has it, the archive keeps it.
    const quint32 odd = 0x1C21001Eu;
    // Matches A.TXT despite the lower-case name.
    EXPECT_EQ(SetZipEntryTime(zip, QStringLiteral("a.txt"), odd, prompter, false), ZipEditResult::Done);
    ZipEditor editor;
    editor.openForUpdate(zip);
    // The raw 32-bit value comes back unchanged, even though it names no real instant.
    EXPECT_EQ(editor.entryInfo(0).dosDateTime(), odd);
}

TEST_F(ZipEditRoutines, AddFileToZipCreatesTheZipAndRefusesANameItHolds)
{
    const QString zip = path(QStringLiteral("NEW.ZIP"));
    testutil::writeFile(path(QStringLiteral("x/NEW.TXT")), "new");
    // The zip did not exist yet; the entry is named after the file alone, without its folder.
    EXPECT_TRUE(AddFileToZip(zip, path(QStringLiteral("x/NEW.TXT")), prompter));
    EXPECT_EQ(testutil::zipEntryNames(zip), QStringList{QStringLiteral("NEW.TXT")});
    EXPECT_TRUE(testutil::unzipAccepts(zip));

    const QByteArray before = testutil::readFile(zip);
    testutil::writeFile(path(QStringLiteral("y/new.txt")), "other");
    // new.txt clashes with NEW.TXT once case is ignored.
    EXPECT_FALSE(AddFileToZip(zip, path(QStringLiteral("y/new.txt")), prompter));
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{QStringLiteral("This file already exists in the zip!\r\n")
                                                         + path(QStringLiteral("y/new.txt"))});
    // A refused add leaves the archive byte for byte as it was.
    EXPECT_EQ(testutil::readFile(zip), before);
}

TEST_F(ZipEditRoutines, ZipFolderKeepsTheWalkersOrderAndTheFilesTimes)
{
    const QString folder = path(QStringLiteral("src"));
    testutil::writeFile(folder + QStringLiteral("/A.EXE"), "a");
    testutil::writeFile(folder + QStringLiteral("/SUB/B.DAT"), "b");
    // The empty folder yields no entry in the list checked below.
    QDir().mkpath(folder + QStringLiteral("/EMPTY"));
    const QDateTime when(QDate(1994, 2, 28), QTime(23, 59, 59), Qt::LocalTime);
    setWriteTime(folder + QStringLiteral("/SUB/B.DAT"), when);

    const QString zip = path(QStringLiteral("OUT.ZIP"));
    EXPECT_TRUE(ZipFolder(zip, folder + u'/'));
    // The file in the subfolder comes before the top-level file, and folders use backslashes.
    EXPECT_EQ(testutil::zipEntryNames(zip), (QStringList{QStringLiteral("SUB\\B.DAT"), QStringLiteral("A.EXE")}));
    ZipEditor editor;
    editor.openForUpdate(zip);
    EXPECT_EQ(editor.entryInfo(0).dosDateTime(), GetFileDosTime(folder + QStringLiteral("/SUB/B.DAT")));
    // DOS times count seconds in pairs, so 59 seconds becomes field 29, or 58 seconds.
    EXPECT_EQ(editor.entryInfo(0).dosTime & 0x1F, 29); // 59 seconds stored as 58
    EXPECT_TRUE(testutil::unzipAccepts(zip));
}

TEST_F(ZipEditRoutines, UnzipAllSkipsWhatItCannotUnpackAndDatesTheRest)
{
    ZipBuilder::Entry imploded;
    imploded.rawName = "OLD.EXE";
    imploded.data = "imploded bytes";
    // Method 6 cannot be unpacked, so this entry is skipped and UnzipAll reports false.
    imploded.method = 6;
    ZipBuilder::Entry one;
    one.rawName = "DOC/ONE.TXT";
    one.data = QByteArray(300, '1');
    one.deflate = true;
    one.dosDate = 0x1E67; // 1995-03-07
    one.dosTime = 0x72C5; // 14:22:10
    ZipBuilder::Entry two = one;
    two.rawName = "TWO.TXT";
    const QString zip = path(QStringLiteral("MIX.ZIP"));
    // The folder entry after the file inside it, so writing the file does not touch the folder's time.
    ZipBuilder().add(imploded).add(one).addFolder(QStringLiteral("DOC"), 0x1E670000u).add(two).write(zip);

    const QString dest = path(QStringLiteral("dosbox"));
    // False because one entry was skipped, yet the other entries are still written.
    EXPECT_FALSE(UnzipAll(zip, dest));
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/OLD.EXE")));
    for (const QString &file : {QStringLiteral("/DOC/ONE.TXT"), QStringLiteral("/TWO.TXT")}) {
        EXPECT_EQ(testutil::readFile(dest + file), QByteArray(300, '1'));
        EXPECT_EQ(GetFileDosTime(dest + file), 0x1E6772C5u);
        // Extracted files must stay writable by their owner.
        EXPECT_TRUE(QFileInfo(dest + file).permissions() & QFileDevice::WriteOwner);
    }
    // The folder gets the time of its own entry, set after the file inside it was written.
    EXPECT_EQ(GetFileDosTime(dest + QStringLiteral("/DOC")), 0x1E670000u);
}

TEST_F(ZipEditRoutines, FileDosTimes)
{
    // A missing file reads as time 0.
    EXPECT_EQ(GetFileDosTime(path(QStringLiteral("missing"))), 0u);
    const QString file = path(QStringLiteral("f.txt"));
    testutil::writeFile(file, "f");
    EXPECT_TRUE(SetFileDosTime(file, 0x1E6772C5u));
    EXPECT_EQ(GetFileDosTime(file), 0x1E6772C5u);
    // Setting a DOS time also sets the access time to the same value.
    EXPECT_EQ(QFileInfo(file).lastRead(), QFileInfo(file).lastModified());

    // Without a time the last access becomes every time.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime access(QDate(2003, 4, 5), QTime(6, 7, 8), Qt::UTC);
    ASSERT_TRUE(f.setFileTime(access, QFileDevice::FileAccessTime));
    f.close();
    // With std::nullopt, the current access time becomes the modification time as well.
    EXPECT_TRUE(SetFileDosTime(file, std::nullopt));
    EXPECT_EQ(QFileInfo(file).lastModified(), access);

    // A path ending in a folder separator gives false, while a missing file throws.
    EXPECT_FALSE(SetFileDosTime(path(QStringLiteral("nofolder/")), 0x1E6772C5u));
    EXPECT_THROW(SetFileDosTime(path(QStringLiteral("missing")), 0x1E6772C5u), OperationError);
}

TEST(ExtractionTarget, NamesBelowTheFolderOnlyAndWithSlashes)
{
    const struct
    {
        const char *label;
        QString name;
        QString target;
    } cases[] = {
        {"folders become slashes", QStringLiteral("DOC\\B.TXT"), QStringLiteral("/d/DOC/B.TXT")},
        {"a dot folder is dropped", QStringLiteral("./A.TXT"), QStringLiteral("/d/A.TXT")},
        {"a folder entry", QStringLiteral("DOC\\"), QStringLiteral("/d/DOC")},
        {"parent folder", QStringLiteral("..\\X.TXT"), QString()},
        {"parent inside", QStringLiteral("A/../../X.TXT"), QString()},
        {"absolute", QStringLiteral("/etc/passwd"), QString()},
        {"absolute with backslash", QStringLiteral("\\X.TXT"), QString()},
        {"drive letter", QStringLiteral("C:\\X.TXT"), QString()},
        {"nothing", QStringLiteral("."), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // An empty result marks names that would land outside the folder or name nothing.
        EXPECT_EQ(ExtractionTarget(QStringLiteral("/d/"), c.name), c.target);
    }
}

TEST_F(ZipEditRoutines, EditsByIndexActOnlyOnTheEntryStillAtThatPlace)
{
    const QString zip = path(QStringLiteral("CASE.ZIP"));
    // The two names differ only by case, so a name lookup alone could reach either one.
    ZipBuilder().add(QStringLiteral("readme.txt"), "lower").add(QStringLiteral("README.TXT"), "upper").write(zip);
    EXPECT_EQ(SetZipEntryTimeAt(zip, 1, QStringLiteral("README.TXT"), 0x1E6772C5u, prompter, false),
              ZipEditResult::Done);
    EXPECT_EQ(RenameZipEntryAt(zip, 1, QStringLiteral("README.TXT"), QStringLiteral("UPPER.TXT"), prompter, false),
              ZipEditResult::Done);
    // The place now holds another name: nothing changes.
    EXPECT_EQ(RenameZipEntryAt(zip, 1, QStringLiteral("README.TXT"), QStringLiteral("X.TXT"), prompter, false),
              ZipEditResult::NameNotFound);
    // Index 2 lies past the two entries.
    EXPECT_EQ(RenameZipEntryAt(zip, 2, QStringLiteral("README.TXT"), QStringLiteral("X.TXT"), prompter, false),
              ZipEditResult::NameNotFound);
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList(2, kNotFound + QStringLiteral("README.TXT")));
    ZipEditor editor;
    editor.openForUpdate(zip);
    EXPECT_EQ(editor.entryInfo(0).name, QStringLiteral("readme.txt"));
    // Entry 0 keeps the time it was built with; only the entry at index 1 changed.
    EXPECT_EQ(editor.entryInfo(0).dosDateTime(), 0x28216000u);
    EXPECT_EQ(editor.entryInfo(1).name, QStringLiteral("UPPER.TXT"));
    EXPECT_EQ(editor.entryInfo(1).dosDateTime(), 0x1E6772C5u);
}

} // namespace
