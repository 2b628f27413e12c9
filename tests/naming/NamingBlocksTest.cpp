/*
 * Unit tests of the CdizInfo building blocks the parser relies on: article and dash normalisation
 * of titles, reading the number from a bracket tag, and extracting the file extension. They also
 * cover the language and edition tables and finding the year group and the first numbered tag.
 * Most of these are static functions called directly. Language lookup and the language table are
 * called on an instance.
 */
#include "naming/CdizInfo.h"

#include "common/TestUtil.h"

#include <gtest/gtest.h>

namespace {

// Input and expected output for the string-to-string helpers, plus a name to identify a failing
// row.
struct TextCase
{
    const char *caseName;
    const char *input;
    const char *expected;
};

TEST(NormaliseArticles, MovesArticlesAndJoinsDashes)
{
    // A trailing ", <article>" moves to the front, and "Der", "Las" and "Les" are not mistaken for
    // the shorter "De", "La" and "Le". The title is trimmed first, so ", A" at the very end no
    // longer matches and stays where it is, while ", A Story" does move.
    const TextCase cases[] = {
        {"The", "Adventure, The", "The Adventure"},
        {"Das", "Schwarze Auge, Das", "Das Schwarze Auge"},
        {"DerNotAlsoDe", "Siedler, Der", "Der Siedler"},
        {"De", "Zauberer, De", "De Zauberer"},
        {"LasNotAlsoLa", "Isla, Las", "Las Isla"},
        {"La", "Aventura, La", "La Aventura"},
        {"LesNotAlsoLe", "Voyageurs, Les", "Les Voyageurs"},
        {"Le", "Manoir, Le", "Le Manoir"},
        {"An", "Quest, An", "An Quest"},
        {"AWithSpaceAfter", "Tale, A Story", "A Tale Story"},
        {"AAtEndIsTrimmedAwayFirst", "Tale, A", "Tale, A"},
        {"El", "Dorado, El", "El Dorado"},
        {"Trimmed", "  Padded, The  ", "The Padded"},
        {"DashAfterWord", "Ultima- Underworld", "Ultima: Underworld"},
        {"DashAfterSpace", "Alpha - Beta", "Alpha - Beta"},
        {"DashTooEarly", "Ab- Cd", "Ab- Cd"},
        {"SecondDashJoinsEverythingBefore", "A- B- C", "A- B: C"},
        {"DashRemovesEveryCopyOfPrefix", "Abc- Abc- X", "Abc: - X"},
        {"TrailingUnderscoreMeansQuestionMarks", "A_B_", "A?B?"},
        {"InnerUnderscoreKept", "A_B", "A_B"},
        {"Empty", "", ""},
    };
    // A '-' directly after a word at index 3 or later becomes ':', and earlier copies of the text
    // before it are removed, as "Abc- Abc- X" giving "Abc: - X" shows. When the title ends in '_',
    // every '_' becomes '?'.
    for (const auto &c : cases)
        EXPECT_EQ(CdizInfo::NormaliseArticles(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.caseName;
}

TEST(ReadTagNumber, NeedsAnIntegerAfterTheTagLetter)
{
    struct Case
    {
        const char *tag;
        bool ok;
        const char *text;
        qint32 value;
    };
    // On failure both outputs are reset, to text "0" and value 0. On success, text runs from after
    // the tag letter and value is its leading integer, read like %d: leading white space and a
    // sign are allowed and trailing characters are ignored, so [a12x] gives 12 and [360k] gives
    // 60.
    const Case cases[] = {
        {"[a2]", true, "2", 2},      {"[a]", false, "0", 0},   {"[a12x]", true, "12x", 12},
        {"[a-1]", true, "-1", -1},   {"[b 3]", true, " 3", 3}, {"[tr En]", false, "0", 0},
        {"[360k]", true, "60k", 60}, {"", false, "0", 0},      {"[[a]]7]", true, "7", 7},
    };
    for (const auto &c : cases) {
        QString text;
        // Preset to a value no case expects, so an output left untouched would fail the check.
        qint32 value = 99;
        EXPECT_EQ(CdizInfo::ReadTagNumber(QString::fromUtf8(c.tag), text, value), c.ok) << c.tag;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.tag;
        EXPECT_EQ(value, c.value) << c.tag;
    }
}

TEST(FileExtension, OneToFourCharactersWithDotAfterSomething)
{
    // Only the text after the last dot counts: a dot at the start or end, a space, or more than
    // four characters all give an empty string.
    const TextCase cases[] = {
        {"Zip", "a.zip", "zip"},       {"OnlyExtension", ".zip", ""}, {"TooLong", "a.jpeg", ""},
        {"DotAtEnd", "a.", ""},        {"LastDot", "a.b.7z", "7z"},   {"None", "noext", ""},
        {"SpaceCounts", "a.zi p", ""}, {"OneLetter", "a.x", "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CdizInfo::FileExtension(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.caseName;
}

TEST(LanguageTable, BitsFollowTableOrder)
{
    CdizInfo info;
    // 37 languages map to bits 0 through 36 in table order: En is the first (bit 0), Ru the fourth
    // (bit 3) and Af the last (bit 36).
    EXPECT_EQ(info.languageTable().size(), 37);
    QString name = QStringLiteral("untouched");
    EXPECT_EQ(info.LookupLanguage(QStringLiteral("En"), name), 1u);
    EXPECT_EQ(name, QStringLiteral("English"));
    EXPECT_EQ(info.LookupLanguage(QStringLiteral("Af"), name), quint64(1) << 36);
    EXPECT_EQ(name, QStringLiteral("Afrikaans"));
    EXPECT_EQ(info.LookupLanguage(QStringLiteral("Ru"), name), quint64(1) << 3);

    // Retired codes and wrong case are unknown; the name is left as it was.
    for (const char *code : {"Dk", "Jp", "Cz", "en", "EN", ""}) {
        name = QStringLiteral("untouched");
        EXPECT_EQ(info.LookupLanguage(QString::fromUtf8(code), name), CdizInfo::kUnknownLanguage) << code;
        EXPECT_EQ(name, QStringLiteral("untouched"));
    }
}

TEST(EditionTable, HoldsTheGroupsInOrder)
{
    const QStringList &table = CdizInfo::EditionTable();
    // The exact size, the index of (Installer) at 11 and (Enhanced CD-ROM) coming ahead of
    // (Enhanced) are pinned, since the parser's choice of title qualifier depends on this order.
    ASSERT_EQ(table.size(), 91);
    EXPECT_EQ(table.first(), QStringLiteral("(Prototype)"));
    EXPECT_EQ(table.indexOf(QStringLiteral("(Installer)")), 11);
    EXPECT_LT(table.indexOf(QStringLiteral("(Enhanced CD-ROM)")), table.indexOf(QStringLiteral("(Enhanced)")));
    EXPECT_EQ(table.last(), QStringLiteral("(vendor demokit)"));
}

TEST(FindYearPos, NeedsFourCharacterGroupBeforePublisher)
{
    const struct
    {
        const char *name;
        EntryRecord::Pos pos;
    } cases[] = {
        {"T (De)(Fr)(1991)(P)", 11},       {"T (1991)(P)", 3},        {"T (1991) (P)", EntryRecord::kNoPos},
        {"(199)(P)", EntryRecord::kNoPos}, {"", EntryRecord::kNoPos},
    };
    for (const auto &c : cases) {
        EntryRecord record;
        EXPECT_EQ(CdizInfo::FindYearPos(QString::fromUtf8(c.name), record), c.pos) << c.name;
    }
}

// The first bracket group that ReadTagNumber accepts; 0 when there is none.
TEST(FirstTagPos, FirstGroupCarryingANumber)
{
    // A tag at index 0 also returns 0, so 0 means either no tag or a tag at the very start, as
    // "[a1] T" shows. A group with no closing ']' is still read to the end of the name, so "T [a7"
    // finds 2.
    const struct
    {
        const char *name;
        EntryRecord::Pos pos;
    } cases[] = {
        {"T [Genre][a2]", 9},
        {"T [Genre][SW]", 0},
        {"T [b 3]", 2},
        {"T [x][a+1]", 5},
        {"T [x][a- 1]", 0},
        {"T [x][a-[1]", 5},
        {"T [a", 0},
        {"T [a7", 2},
        {"T [a[[5]", 2},
        {"T [[a 5]", 2},
        {"T [360k]", 2},
        {"[a1] T", 0},
        {"", 0},
        // Only the white space "%d" skips counts: an ideographic space does not.
        {"T [b\u3000"
         "3]",
         0},
        {"T [b\t3]", 2},
    };
    for (const auto &c : cases) {
        EntryRecord record;
        EXPECT_EQ(CdizInfo::FirstTagPos(QString::fromUtf8(c.name), record), c.pos) << c.name;
    }
}

// A computed position is kept, even when the name would say otherwise.
TEST(FindYearPos, ComputesOnlyOnce)
{
    EntryRecord record;
    record.yearPos = 4;
    // yearPos preset to 4 comes back unchanged even though the year digits start at 3, so
    // FindYearPos only computes the position while it is still unknown.
    EXPECT_EQ(CdizInfo::FindYearPos(QStringLiteral("T (1991)(P)"), record), 4u);
}

} // namespace
