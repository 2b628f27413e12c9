#include "repair/ArchiveCheck.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CheckCase
{
    const char *label;
    std::vector<ExpectedEntry> expected;
    QString mismatchName; // empty: they agree
};

const QByteArray kA = "alpha";
const QByteArray kB = "bravo!";

class CompareArchive : public ::testing::TestWithParam<CheckCase>
{
};

// The archive holds DOC\A.TXT and B.TXT twice.
TEST_P(CompareArchive, PairsEveryEntryBothWays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.zip"));
    ASSERT_TRUE(ZipBuilder()
                    .add(QStringLiteral("DOC/A.TXT"), kA)
                    .add(QStringLiteral("B.TXT"), kB)
                    .add(QStringLiteral("B.TXT"), kB)
                    .write(path));
    const auto mismatch = compareArchive(path, GetParam().expected);
    if (GetParam().mismatchName.isEmpty()) {
        EXPECT_FALSE(mismatch) << mismatch->name.toStdString();
    } else {
        ASSERT_TRUE(mismatch);
        EXPECT_EQ(mismatch->name, GetParam().mismatchName);
        EXPECT_FALSE(mismatch->unreadable);
    }
}

const ExpectedEntry a{QStringLiteral("DOC\\A.TXT"), ZipBuilder::crc32(kA), quint64(kA.size())};
const ExpectedEntry b{QStringLiteral("B.TXT"), ZipBuilder::crc32(kB), quint64(kB.size())};

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareArchive,
    ::testing::Values(
        CheckCase{"equal", {a, b, b}, {}}, CheckCase{"an_entry_nobody_expected", {a, b}, QStringLiteral("B.TXT")},
        CheckCase{"an_expected_entry_missing", {a, b, b, {QStringLiteral("C.TXT"), 1, 1}}, QStringLiteral("C.TXT")},
        CheckCase{"another_crc", {{a.name, a.crc ^ 1, a.size}, b, b}, QStringLiteral("DOC\\A.TXT")},
        CheckCase{"another_size", {{a.name, a.crc, a.size + 1}, b, b}, QStringLiteral("DOC\\A.TXT")},
        CheckCase{"names_are_exact",
                  {{QStringLiteral("doc\\a.txt"), a.crc, a.size}, b, b},
                  QStringLiteral("doc\\a.txt")}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(CompareArchiveUnreadable, AFileThatIsNoZipAgreesWithNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.zip"));
    testutil::writeFile(path, "not a zip");
    const auto mismatch = compareArchive(path, {a});
    ASSERT_TRUE(mismatch);
    EXPECT_TRUE(mismatch->unreadable);
    EXPECT_EQ(mismatch->name, a.name);
}

} // namespace
