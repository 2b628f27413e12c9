/*
 * Table-driven tests of CdizInfo::CheckName, which checks a parsed file name against naming rules
 * and warns with the first rule it breaks. Each case parses the name quietly with a prompter-less
 * CdizInfo, so the record holds the positions and counts the checker reads. It then checks the
 * record with a second instance bound to a scripted prompter. A passing case must return true and
 * raise nothing; a failing one must raise exactly one warning, the case's message followed by the
 * file name. A separate test feeds an unparsed record to show that the checker fills its own
 * missing positions.
 */
#include "naming/CdizInfo.h"

#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

namespace {

// One table row: caseName becomes the generated test's name, name is the file name under test, and
// message is the expected warning text without the trailing name.
struct CheckCase
{
    const char *caseName;
    QString name;
    QString message; // empty: the name passes
};

// Lets gtest print a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.caseName; }

class CheckNameTable : public ::testing::TestWithParam<CheckCase>
{
};

// The checker reads languageCount and mediaKind from a parsed record.
TEST_P(CheckNameTable, ReportsFirstBrokenRule)
{
    const CheckCase &c = GetParam();
    CdizInfo quietInfo;
    EntryRecord record;
    // A quiet parse only fills the record, so any warning seen below must come from CheckName
    // alone.
    quietInfo.ParseName(c.name, true, record, false);

    ScriptedPrompter prompter;
    CdizInfo info(prompter);
    // The return value must be true exactly when the case expects silence.
    EXPECT_EQ(info.CheckName(record), c.message.isEmpty());
    QStringList expected;
    if (!c.message.isEmpty())
        expected << c.message + c.name;
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning), expected);
    // Comparing the total message count rules out extra messages of other kinds, so a broken name
    // yields exactly one message in all.
    EXPECT_EQ(prompter.messages.size(), size_t(expected.size()));
}

// Builds QStrings from UTF-8 so that cases can hold non-ASCII text.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// The order of the checks shows in names that break several rules: BreaksRules11And30ShowsOnly11
// breaks both the tag-touches-year rule and the two-commas rule, and only the former is reported.
// ImaImageExemptFromBrackets and KnownGoodInImgImagePasses show that names with an inner .ima or
// .img extension skip the bracket-ending and known-good-position rules. EmptyName shows that an
// empty name fails on the extension rule before anything else.
const CheckCase kCheckCases[] = {
    {"PlainNamePasses", S("Title (1991)(Publisher) [Genre].zip"), {}},
    {"CanonicalOrderPasses",
     S("Title v1.1 r2 (CGA) (Installer) (De)(Fr) (1991)(Publisher) [Genre][SW][a2][!].zip"),
     {}},
    {"TwoSpaces", S("Title  X (1991)(Publisher) [Genre].zip"), S("Two or more spaces detected in filename\n")},
    {"TwoSpacesBeforeNoBrackets", S("Title  X (1991)(Publisher).zip"), S("Two or more spaces detected in filename\n")},
    {"NotZip", S("Title (1991)(Publisher) [Genre].rar"), S("Filename does not end with .zip\n")},
    {"UpperCaseZip", S("Title (1991)(Publisher) [Genre].ZIP"), S("Filename does not end with .zip\n")},
    {"NoBracketsAtEnd", S("Title (1991)(Publisher).zip"), S("Filename does not end with []'s\n")},
    {"ImaImageExemptFromBrackets", S("Title (1991)(Publisher).ima.zip"), {}},
    {"KnownGoodNotTouching", S("Title (1991)(Publisher) [Genre] [!].zip"),
     S("Known good dump not at end of Filename\n")},
    {"KnownGoodTouchingPasses", S("Title (1991)(Publisher) [Genre][!].zip"), {}},
    {"KnownGoodInImgImagePasses", S("Title (1991)(Publisher) [!][Genre].img.zip"), {}},
    {"NoYearGroup", S("Title (1991) [Genre].zip"),
     S("No yearpos located.  Name must be in (year)(Publsiher) format\n")},
    {"ReleaseAfterLanguage", S("Title (De) r2 (1991)(Publisher) [Genre].zip"),
     S("Version/Release info located after language tags\n")},
    {"InstallerWrongCase", S("Title (installer) (1991)(Publisher) [Genre].zip"),
     S("(Installer) is not in the correct case\n")},
    {"DemoAfterLanguage", S("Title (De) (demo) (1991)(Publisher) [Genre].zip"),
     S("(demo) located after language tags\n")},
    {"DemoAfterInstaller", S("Title (Installer) (demo) (1991)(Publisher) [Genre].zip"),
     S("(demo) located after (Installer) tags\n")},
    {"LicenceTagBeforeLanguage", S("Title [SW] (De) (1991)(Publisher) [Genre].zip"),
     S("Tag found before language flags\n")},
    {"TagTouchesYear", S("Title [a1](1991)(Publisher) [Genre].zip"), S("Missing space between last tag and year\n")},
    {"BreaksRules11And30ShowsOnly11", S("Title,, [a1](1991)(Publisher) [Genre].zip"),
     S("Missing space between last tag and year\n")},
    {"SpaceInsideParentheses", S("Title ( X) (1991)(Publisher) [Genre].zip"), S("Space inside ()'s\n")},
    {"SemicolonInPublisher", S("Title (1991)(Pub; Two) [Genre].zip"), S("Semicolon found in publisher\n")},
    {"SemicolonInTitlePasses", S("Title; Two (1991)(Publisher) [Genre].zip"), {}},
    {"InstallerAfterLanguage", S("Title (De) (Installer) (1991)(Publisher) [Genre].zip"),
     S("(Installer) located after language flags\n")},
    {"InstallerAfterTag", S("Title [a1] (Installer) (1991)(Publisher) [Genre].zip"),
     S("(Installer) located after tag\n")},
    {"LicenceTagAfterOtherTag", S("Title (1991)(Publisher) [Genre][a1][SW].zip"),
     S("[SW], [FW], or [SWR] tag found after other tag\n")},
    {"SpaceBetweenTags", S("Title (1991)(Publisher) [Genre] [a1].zip"), S("Space found between tags\n")},
    {"SpaceBeforeTranslationTagPasses", S("Title (1991)(Publisher) [Genre] [tr De].zip"), {}},
    {"NoBreakSpace", S("Title\xc2\xa0X (1991)(Publisher) [Genre].zip"), S("Whack \xc3\xbf character found.\n")},
    {"InstallerBeforeVersion", S("Title (Installer) v1.0 (1991)(Publisher) [Genre].zip"),
     S("(Installer) located before version number\n")},
    {"InstallerBeforeRelease", S("Title (Installer) r2 (1991)(Publisher) [Genre].zip"),
     S("(Installer) located before release number\n")},
    {"NoSpaceBeforeTag", S("Title (1991)(Publisher)[Genre].zip"), S("Space missing between name elements\n")},
    {"UpperCaseDiskSize", S("Title (1991)(Publisher) [Genre][IMA][360K].zip"), S("Disk size needs lowercase k\n")},
    {"NoSuchDiskSize", S("Title (1991)(Publisher) [Genre][IMA][1220k].zip"), S("No such things as a 1.22mb disk\n")},
    {"ImageTypeLast", S("Title (1991)(Publisher) [Genre][IMA].zip"),
     S("Missing or switched size field for disk image.\n")},
    {"ImageTypeWrongCase", S("Title (1991)(Publisher) [Genre][360k][ima].zip"), S("Wrong case on disk image type.\n")},
    {"ImgNotAllowed", S("Title (1991)(Publisher) [Genre][img].zip"), S("No IMG files allowed, IMA only.\n")},
    {"ImageWithoutSize", S("Title (1991)(Publisher) [Genre][IMA][disk].zip"),
     S("Image type with no size indicator.\n")},
    {"SizeWithoutK", S("Title (1991)(Publisher) [Genre][IMA][360].zip"), S("Missing k indicator on image size.\n")},
    {"ImageWithSizePasses", S("Title (1991)(Publisher) [Genre][IMA][360k].zip"), {}},
    {"LanguageTouchesYear", S("T (De)(1991)(P) [G].zip"), S("Missing space between language pos and year.\n")},
    {"LanguageSpacedFromYearPasses", S("T (De) (1991)(P) [G].zip"), {}},
    {"VersionAfterLanguage", S("T (De) v1.0 (1991)(P) [G].zip"), S("Version found after language flag.\n")},
    {"VideoModeAfterInstaller", S("Title (Installer) (CGA) (1991)(Publisher) [Genre].zip"),
     S("Video mode should be before (Installer)\n")},
    {"VideoModeBeforeInstallerPasses", S("Title (CGA) (Installer) (1991)(Publisher) [Genre].zip"), {}},
    {"HerculesSpelledOut", S("Title (Hercules) (1991)(Publisher) [Genre].zip"),
     S("Please use MDA, CGA, etc instead.\n")},
    {"TwoCommas", S("Title,, X (1991)(Publisher) [Genre].zip"), S("TWO commas?!\n")},
    {"SizeWithoutFloppyType", S("Title (1991)(Publisher) [Genre][360k].zip"), S("Missing floppy type indicator.\n")},
    {"UnmatchedParentheses", S("Title (X (1991)(Publisher) [Genre].zip"), S("Unmatched () pairs.\n")},
    {"UnmatchedBrackets", S("Title [X (1991)(Publisher) [Genre].zip"), S("Unmatched [] pairs.\n")},
    {"EmptyName", QString(), S("Filename does not end with .zip\n")},
};

// Names each generated test after its case, so a failure report says which rule broke.
std::string caseName(const ::testing::TestParamInfo<CheckCase> &info) { return info.param.caseName; }

INSTANTIATE_TEST_SUITE_P(Names, CheckNameTable, ::testing::ValuesIn(kCheckCases), caseName);

// Position fields left at "unknown" are worked out by the checker itself.
TEST(CheckName, ComputesMissingPositions)
{
    ScriptedPrompter prompter;
    CdizInfo info(prompter);
    EntryRecord record;
    // Only the file name is set, so every position field starts out unknown and has to be worked
    // out by the checker.
    record.fileName = QStringLiteral("Title [SW] (De) (1991)(Publisher) [Genre].zip");
    // Tag-before-language fails, and judging it needs the year, language and [SW] positions all
    // computed from the name.
    EXPECT_FALSE(info.CheckName(record));
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{QStringLiteral("Tag found before language flags\n") + record.fileName});
    // Zero-based offsets: in "Title [SW] (De) (1991)" the year group's '(' is at 16, so yearPos 17
    // is its first digit, while firstLanguagePos 11 and swPos 6 point at the opening bracket of
    // (De) and [SW].
    EXPECT_EQ(record.yearPos, 17u);
    EXPECT_EQ(record.firstLanguagePos, 11u);
    EXPECT_EQ(record.swPos, 6u);
    EXPECT_TRUE(record.publisher.isEmpty()); // only positions change
}

} // namespace
