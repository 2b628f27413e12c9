/*
 * Tests where an entry's file belongs, the path hash, and the audit that compares a collection
 * folder with the database. The audit fixture fills an in-memory CollectionDb through
 * RegisterEntry, writes dummy files under a temporary root, and runs AuditDatabase with dialogs
 * that decline every request. The root is replaced by <root> in the report, so the same text can
 * be matched against a golden file from any temporary folder.
 */
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "database/CollectionDb.h"
#include "database/DatabaseDialogs.h"
#include "database/DatabaseUpdates.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

class NoDialogs : public DatabaseDialogs
{
public:
    // Declines every pick and every edit, so the audit runs without showing anything.
    PickAnswer showPickList(const QString &title, const std::vector<MatchSlot> &) override { return {false, title}; }
    bool editDatabaseEntry(CollectionDb &) override { return false; }
};

struct FolderCase
{
    const char *label;
    qint32 mediaKind;
    const char *folder;
};

class EntryFolderTest : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(EntryFolderTest, FollowsTheMediaKindAndYear)
{
    EntryRecord e;
    e.fileName = QStringLiteral("G.zip");
    e.year = QStringLiteral("1992");
    e.mediaKind = GetParam().mediaKind;
    // The root is given with and without a trailing slash, and both must give the same folder.
    EXPECT_EQ(EntryFolder(e, QStringLiteral("/coll/")), QLatin1String(GetParam().folder));
    EXPECT_EQ(EntryFolder(e, QStringLiteral("/coll")), QLatin1String(GetParam().folder));
}

// Kind 3 gets no year folder, and kinds 7 and -1 give "Invalid!" in place of a path.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EntryFolderTest,
    ::testing::Values(FolderCase{"files", 0, "/coll/Files/1992/"}, FolderCase{"cd", 1, "/coll/Images/CD/1992/"},
                      FolderCase{"floppy", 2, "/coll/Images/Floppy/1992/"},
                      FolderCase{"cartridgeHasNoYearFolder", 3, "/coll/Images/Cartridge/"},
                      FolderCase{"patch", 4, "/coll/Patches/1992/"}, FolderCase{"unknownKind", 7, "Invalid!"},
                      FolderCase{"notParsed", -1, "Invalid!"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(PathHash, FoldsTheUtf8Bytes)
{
    // An empty string hashes to 0; for each UTF-8 byte the hash is XORed with it and then
    // multiplied by 16777619, wrapping at 32 bits, so "a" gives 0x61 times that number.
    EXPECT_EQ(PathHash(QString()), 0u);
    EXPECT_EQ(PathHash(QStringLiteral("a")), quint32(0x61u * 16777619u));
    // "é" is two bytes in UTF-8; no case folding.
    const quint32 first = (0u ^ 0xC3u) * 16777619u;
    // Second step: 0xA9 is XORed into the first step's result, which is then multiplied again.
    EXPECT_EQ(PathHash(QStringLiteral("\u00E9")), quint32((first ^ 0xA9u) * 16777619u));
    EXPECT_NE(PathHash(QStringLiteral("A")), PathHash(QStringLiteral("a")));
}

class DatabaseAuditTest : public ::testing::Test
{
protected:
    // The collection is marked loaded and filled only through RegisterEntry; these tests set no
    // database path.
    void SetUp() override { db.dbLoaded = true; }

    void entry(const QString &fileName, bool inCollection = true)
    {
        EntryRecord e;
        e.fileName = fileName;
        e.inQZR = inCollection;
        db.RegisterEntry(e);
    }
    void file(const QString &relative)
    {
        const QString path = QDir(root.path()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        testutil::writeFile(path, "zip");
    }
    QString audit()
    {
        NoDialogs dialogs;
        DatabaseWork work{db, prompter, dialogs, false};
        // The temporary root is replaced by <root> wherever it appears in the report.
        return AuditDatabase(work, root.path()).replace(root.path(), QStringLiteral("<root>"));
    }

    QTemporaryDir root;
    CollectionDb db;
    ScriptedPrompter prompter;
};

TEST_F(DatabaseAuditTest, AllFilesPresentGivesOnlyTheTwoHeaders)
{
    entry(QStringLiteral("Game (1992)(Pub) [Action].zip"));
    file(QStringLiteral("Files/1992/Game (1992)(Pub) [Action].zip"));
    EXPECT_EQ(audit(), QStringLiteral("--Extra files not in the database--\r\n"
                                      "--Files in database not found in archive--\r\n"));
    // With nothing missing and nothing extra, no warning is shown.
    EXPECT_TRUE(prompter.texts(ScriptedPrompter::Kind::Warning).isEmpty());
    EXPECT_EQ(prompter.progressLog, (QStringList{QStringLiteral("open|Scanning files...|"),
                                                 QStringLiteral("show|Checking for files not in the database...|"),
                                                 QStringLiteral("close")}));
}

TEST_F(DatabaseAuditTest, ReportMatchesGolden)
{
    entry(QStringLiteral("Game (1992)(Pub) [Action].zip"));
    entry(QStringLiteral("Absent (1993)(Pub) [Action].zip"));
    entry(QStringLiteral("Cart (1984)(Pub) [Action][JRC].zip"));
    // Together the data covers a missing file, an entry outside the collection that has a file, a
    // cartridge in its yearless folder, a stray file under Patches, and a file outside the folders
    // that are walked.
    entry(QStringLiteral("NotOurs (1990)(Pub) [Action].zip"), false);
    file(QStringLiteral("Files/1992/Game (1992)(Pub) [Action].zip"));
    file(QStringLiteral("Files/1990/NotOurs (1990)(Pub) [Action].zip"));
    file(QStringLiteral("Images/Cartridge/Cart (1984)(Pub) [Action][JRC].zip"));
    file(QStringLiteral("Patches/1995/stray.txt"));
    file(QStringLiteral("elsewhere/not walked.zip"));
    const QByteArray golden =
        testutil::readFile(QStringLiteral(TARVOLEND_SOURCE_DIR "/tests/database/golden/mdbcheck.txt"));
    // Compared byte for byte, so the CRLF line ends count as well.
    EXPECT_TRUE(testutil::sameBytes(golden, audit().toUtf8()));
}

} // namespace
