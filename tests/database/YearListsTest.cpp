/*
 * Checks writeYearLists against golden files kept in the source tree, and checks how
 * missingListLines splits text into lines. sampleCollection holds one entry of each kind the lists
 * tell apart: on the server and in the collection, only one of the two, neither, undated, an
 * unknown-decade year, and two same-name entries that differ in genre. The files are compared byte
 * for byte, so encoding, line ends and the leading byte-order mark all count.
 */
#include "database/YearLists.h"
#include "common/TestUtil.h"
#include "database/CollectionDb.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

QString goldenPath(const QString &name)
{
    // TARVOLEND_SOURCE_DIR must be a string-literal macro defined by the build; the adjacent
    // literals join into one path.
    return QStringLiteral(TARVOLEND_SOURCE_DIR "/tests/database/golden/") + name;
}

// The year is read as Latin-1, while the name and notes are read as UTF-8, so non-ASCII names
// survive.
void add(CollectionDb &db, const char *name, const char *year, bool ftp, bool inCollection, const char *notes = "")
{
    EntryRecord e;
    e.fileName = QString::fromUtf8(name);
    e.year = QLatin1String(year);
    e.ftp = ftp;
    e.inQZR = inCollection;
    e.notes = QString::fromUtf8(notes);
    db.RegisterEntry(e);
}

// Entries in load order (by file name), one of each kind the lists tell apart.
CollectionDb sampleCollection()
{
    CollectionDb db;
    add(db, "Alpha (1991)(Pub) [Action].zip", "1991", true, true);
    add(db, "Beta (1991)(Pub) [Action].zip", "1991", true, false);
    add(db, "Delta (199x)(Pub) [Action].zip", "199x", false, true, "maybe a demo");
    // Dated 1980, before the first year that gets lists, so no 1980 files are expected.
    add(db, "Early (1980)(Pub) [Action].zip", "1980", true, true);
    add(db, "Eta (198X)(Pub) [Action].zip", "198X", true, true);
    add(db, "Gamma (1991)(Pub) [Action].zip", "1991", false, false, "lost in 2003");
    add(db, "Undated (Pub) [Action].zip", "", false, false, "no year");
    // A duplicate name in two genres, one with a non-ASCII letter; the golden files pin their
    // order.
    add(db, "Zeta (1993)(Pub) [Äction].zip", "1993", true, true);
    add(db, "Zeta (1993)(Pub) [Sports].zip", "1993", true, true);
    return db;
}

TEST(YearLists, WriteEveryYearsListsAndTheThreeOverallOnes)
{
    QTemporaryDir out;
    const CollectionDb db = sampleCollection();
    // An empty failure list means every file was written; 1993 is the last year given lists.
    EXPECT_TRUE(writeYearLists(db, out.path(), 1993).isEmpty());

    QStringList expected;
    for (int year = 1981; year <= 1993; ++year) {
        for (const char *kind : {"Have.txt", "Miss.txt", "todo.txt"})
            expected << QString::number(year) + QLatin1String(kind);
    }
    expected << QStringLiteral("19xxHave.txt") << QStringLiteral("19xxMiss.txt") << QStringLiteral("19xxTodo.txt")
             << QStringLiteral("master.txt") << QStringLiteral("alpha.txt") << QStringLiteral("byyear.txt");
    QStringList written = QDir(out.path()).entryList(QDir::Files);
    // Both lists are sorted, so the order of the directory listing plays no part.
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);

    for (const char *name : {"1991Have.txt", "1991Miss.txt", "1991todo.txt", "1993Have.txt", "19xxHave.txt",
                             "19xxMiss.txt", "master.txt", "alpha.txt", "byyear.txt"}) {
        SCOPED_TRACE(name);
        const QString file = QLatin1String(name);
        EXPECT_TRUE(testutil::sameBytes(testutil::readFile(goldenPath(file)),
                                        testutil::readFile(QDir(out.path()).filePath(file))));
    }
    // A year with no entries still gets its lists: only the byte-order mark.
    EXPECT_EQ(testutil::readFile(QDir(out.path()).filePath(QStringLiteral("1985Have.txt"))),
              QByteArray("\xEF\xBB\xBF"));
}

TEST(YearLists, FileThatCannotBeWrittenIsReportedAndTheOthersStillAre)
{
    QTemporaryDir out;
    QDir(out.path()).mkdir(QStringLiteral("1991Have.txt")); // a folder in the way
    const QStringList failures = writeYearLists(sampleCollection(), out.path(), 1993);
    // Exactly one failure is reported, for the blocked file, and its message begins with that
    // file's full path.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QDir(out.path()).filePath(QStringLiteral("1991Have.txt"))));
    // The folder in the way is left in place.
    EXPECT_TRUE(QFileInfo(QDir(out.path()).filePath(QStringLiteral("1991Have.txt"))).isDir());
    // Another list still matches its golden copy, so one failure does not stop the rest.
    EXPECT_TRUE(testutil::sameBytes(testutil::readFile(goldenPath(QStringLiteral("alpha.txt"))),
                                    testutil::readFile(QDir(out.path()).filePath(QStringLiteral("alpha.txt")))));
}

} // namespace

namespace {

TEST(MissingListLines, EveryLineEndSeparatesNamesAndABlankLineEndsTheList)
{
    struct Case
    {
        const char *name;
        QString text;
        QStringList lines;
    };
    const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
    // CR, LF and CR LF each end a line, and a trailing line end adds no empty name. A run of CRs
    // counts as one break, yet a blank CR LF or LF line yields an empty string, and lines after it
    // are still returned.
    const std::vector<Case> cases = {
        {"CR LF", QStringLiteral("A\r\nB\r\n"), ab},
        {"LF", QStringLiteral("A\nB\n"), ab},
        {"CR", QStringLiteral("A\rB\r"), ab},
        {"a run of CRs is one break", QStringLiteral("A\r\r\rB"), ab},
        {"mixed", QStringLiteral("A\nB\r\nC"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {"blank CR LF line", QStringLiteral("A\r\n\r\nB"), {QStringLiteral("A"), QString(), QStringLiteral("B")}},
        {"blank LF line", QStringLiteral("A\n\nB"), {QStringLiteral("A"), QString(), QStringLiteral("B")}},
        {"no line end", QStringLiteral("A"), {QStringLiteral("A")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(missingListLines(c.text), c.lines) << c.name;
}

} // namespace
