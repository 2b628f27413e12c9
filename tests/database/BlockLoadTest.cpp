// A load reads blocks of rows straight from the ODBC driver; it must give
// exactly what reading row by row through QSqlQuery gives.

#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "database/CQZRSet.h"
#include "database/CollectionDb.h"
#include "database/DbConnection.h"
#include "database/QzrSchema.h"
#include "database/TestDatabases.h"

#include <QStringList>

using testdb::Backend;

namespace {

int column(const char *name) { return QzrSchema::indexOf(QLatin1String(name)); }

// 200 smileys (two UTF-16 units each) and 55 letters: 255 characters, as
// much as a VARCHAR(255) of PostgreSQL holds, yet 455 units, more than a
// bound buffer takes.
QString longestVarchar() { return QString::fromUtf8("😀").repeated(200) + QString(55, u'n'); }

class BlockLoadTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        dbPath = fresh.open(GetParam());
        if (dbPath.isEmpty())
            GTEST_SKIP() << fresh.skipReason.toStdString();
    }

    CollectionDb load(bool inBlocks)
    {
        CollectionDb db;
        db.readInBlocks = inBlocks;
        db.LoadDatabase(dbPath, prompter, true);
        return db;
    }

    // Every field a load fills, compared; the row number names the entry.
    static void expectSame(const EntryRecord &a, const EntryRecord &b, size_t row)
    {
        SCOPED_TRACE(::testing::Message() << "row " << row << ": " << a.fileName.toStdString());
        for (int c = 0; c < QzrSchema::kFirstLanguageColumn; ++c) {
            const QzrSchema::Column &col = QzrSchema::columns()[size_t(c)];
            EXPECT_EQ(QzrSchema::valueOf(col, a), QzrSchema::valueOf(col, b)) << col.name.toStdString();
        }
        EXPECT_EQ(a.dateAdded, b.dateAdded); // with the fraction, which valueOf drops
        EXPECT_EQ(a.lastModified, b.lastModified);
        EXPECT_EQ(a.languages, b.languages);
        EXPECT_EQ(a.mediaKind, b.mediaKind);
    }

    TempSettings settings;
    testdb::FreshDatabase fresh;
    QString dbPath;
    ScriptedPrompter prompter;
};

TEST_P(BlockLoadTest, GivesWhatReadingRowByRowGives)
{
    const bool sqlite = GetParam() == Backend::SQLite;
    // SQLite keeps a text of any length, and one this long is read again in several pieces.
    const QString longNote = sqlite ? QString::fromUtf8("Ñoño ドラゴン 😀 ").repeated(900) : longestVarchar();
    const QString longName = QStringLiteral("Long (1990)(P) [Action].zip");
    const QStringList titles = {QStringLiteral("Ñoño"), QString::fromUtf8("ドラゴンクエスト"), QStringLiteral("Zork"),
                                QStringLiteral("Folder/Inside")};
    constexpr int kRows = 1300; // several blocks, the last one short
    {
        DbConnection db(dbPath);
        db.ensureTable();
        db.begin();
        for (int i = 0; i < kRows; ++i) {
            CQZRSet row;
            const QString name = titles[i % 4]
                                 + QStringLiteral(" %1 (19%2)(Pub %3)(En) [Action].zip")
                                       .arg(i, 4, 10, QLatin1Char('0'))
                                       .arg(80 + i % 20)
                                       .arg(i % 3);
            if (i % 7 == 0) { // nothing but the name: every other column empty
                row.setValue(column("filename"), name);
                row.addNew(db);
                continue;
            }
            EntryRecord e;
            e.fileName = name;
            e.inQZR = i % 5 != 0;
            e.ftp = i % 2 == 0;
            e.majorID = 32 + i / 3;
            e.minorID = i % 3;
            e.dfMajorID = i % 11 == 0 ? 7 : 0;
            e.groupID = i;
            e.play = QString::fromUtf8("ゲーム%1.EXE").arg(i);
            e.notes = i % 2 ? QStringLiteral("Ñoño note %1").arg(i) : QString();
            e.titleTranslation = QString::fromUtf8("ドラゴン");
            e.mediaCD = i % 3 == 0;
            e.cpuPentium = i % 4 == 1;
            e.dateAdded = QDateTime(QDate(2000 + i % 20, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, 7));
            row.FillRow(e);
            row.SetLanguageColumns(1);
            if (i % 13 == 0) { // empty numbers and a date with a fraction of a second
                row.setValue(column("groupID"), QzrSchema::nullOf(QzrSchema::Type::Integer));
                row.setValue(column("df_majorID"), QzrSchema::nullOf(QzrSchema::Type::Integer));
                row.setValue(column("Last Modified"), QDateTime(QDate(2024, 7, 1), QTime(8, 0, 0, 500)));
            }
            if (i % 17 == 0) // an unset flag, not a no
                row.setValue(column("media_cd"), QzrSchema::nullOf(QzrSchema::Type::Flag));
            row.addNew(db);
        }
        CQZRSet longRow;
        longRow.setValue(column("filename"), longName);
        longRow.setValue(column("notes"), longNote);
        longRow.setValue(column("setup"), longNote);
        longRow.setValue(column("in_QZR"), true);
        longRow.addNew(db);
        db.commit();
    }

    const CollectionDb rowByRow = load(false);
    const CollectionDb inBlocks = load(true);
    EXPECT_FALSE(rowByRow.loadedInBlocks);
    ASSERT_TRUE(inBlocks.loadedInBlocks) << "this driver gave no blocks of rows";

    ASSERT_EQ(inBlocks.rowCount, quint32(kRows + 1));
    ASSERT_EQ(rowByRow.rowCount, inBlocks.rowCount);
    for (size_t i = 0; i < inBlocks.entries.size(); ++i)
        expectSame(rowByRow.entries[i], inBlocks.entries[i], i);
    EXPECT_EQ(rowByRow.nameIndex, inBlocks.nameIndex);
    EXPECT_EQ(rowByRow.majorIndex, inBlocks.majorIndex);
    expectSame(rowByRow.currentEntry, inBlocks.currentEntry, kRows);

    const EntryRecord &longest = inBlocks.entries[inBlocks.nameIndex.at(longName)];
    // Compared whole, without printing thousands of characters on a failure.
    EXPECT_EQ(longest.notes.size(), longNote.size());
    EXPECT_TRUE(longest.notes == longNote);
    EXPECT_TRUE(longest.setup == longNote);
    // The test data reaches what it is there for.
    const EntryRecord &empty =
        inBlocks.entries[inBlocks.nameIndex.at(QString::fromUtf8("Ñoño 0000 (1980)(Pub 0)(En) [Action].zip"))];
    EXPECT_EQ(empty.groupID, QzrSchema::kNullInteger);
    EXPECT_FALSE(empty.dateAdded.isValid());
    EXPECT_EQ(empty.majorID, -1);
}

// A driver that hands a column over in a type the blocks do not take is read row by row.
TEST_P(BlockLoadTest, ColumnOfAnotherTypeIsReadRowByRow)
{
    QStringList definitions;
    {
        DbConnection db(dbPath);
        const bool postgres = GetParam() == Backend::PostgreSQL;
        for (const QzrSchema::Column &c : QzrSchema::columns()) {
            QString type = QStringLiteral("VARCHAR(255)");
            if (c.type() == QzrSchema::Type::Flag)
                type = postgres ? QStringLiteral("BOOLEAN") : QStringLiteral("BIT");
            else if (c.type() == QzrSchema::Type::DateTime)
                type = QStringLiteral("TIMESTAMP");
            // Numbers kept as text: Qt turns them into numbers, the blocks refuse them.
            definitions << db.quoted(c.name) + u' ' + type;
        }
        db.run(QStringLiteral("CREATE TABLE ") + db.table() + QStringLiteral(" (") + definitions.join(u',') + u')');
        db.run(QStringLiteral("INSERT INTO ") + db.table() + QStringLiteral(" (")
                   + db.quoted(QStringLiteral("filename")) + u',' + db.quoted(QStringLiteral("majorID")) + u','
                   + db.quoted(QStringLiteral("in_QZR")) + QStringLiteral(") VALUES (?, ?, ?)"),
               {QStringLiteral("A (1990)(P) [Action].zip"), QStringLiteral("40"), true});
    }
    const CollectionDb db = load(true);
    EXPECT_FALSE(db.loadedInBlocks);
    ASSERT_EQ(db.rowCount, 1u);
    EXPECT_EQ(db.entries[0].majorID, 40);
    EXPECT_EQ(db.entries[0].publisher, QStringLiteral("P"));
}

INSTANTIATE_TEST_SUITE_P(Databases, BlockLoadTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         testdb::backendName);

} // namespace
