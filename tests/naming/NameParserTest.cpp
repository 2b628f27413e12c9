/*
 * Table-driven tests of CdizInfo::ParseName, which splits a file name into title, version,
 * release, languages, year, publisher, genre, dump tags, media flags and positions within the
 * name. Each case first parses with messages on. It compares chosen fields, read through the same
 * key list that -checkname prints plus the position fields, and checks the exact warnings raised.
 * It then parses quietly with the last argument true and requires identical fields and no
 * messages. Standalone tests cover the year limit against today's date, a checker failure cutting
 * the parse short, the record being reset between calls, and odd inputs that must not crash.
 */
#include "naming/CdizInfo.h"
#include "naming/CheckNameCommand.h"

#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// A record field by its "-checkname" name, plus the position fields.
QString field(const EntryRecord &r, const QString &name)
{
    // Printed fields are searched first, in their printed order, and the first matching key wins;
    // position fields are only consulted when no printed field matches.
    for (const auto &[key, value] : checkNameFields(r))
        if (key == name)
            return value;
    // Positions are not among the printed fields, so they are listed here; kNoPos is rendered as
    // "-1" so that cases can spell an unknown position.
    const std::pair<const char *, EntryRecord::Pos> positions[] = {
        {"versionPos", r.versionPos},
        {"releasePos", r.releasePos},
        {"firstLanguagePos", r.firstLanguagePos},
        {"firstTagPos", r.firstTagPos},
        {"installerPos", r.installerPos},
        {"yearPos", r.yearPos},
        {"swPos", r.swPos},
        {"fwPos", r.fwPos},
        {"swrPos", r.swrPos},
    };
    for (const auto &[key, value] : positions)
        if (name == QLatin1String(key))
            return value == EntryRecord::kNoPos ? QStringLiteral("-1") : QString::number(value);
    // An unknown key fails the test instead of quietly returning empty, so a misspelt key in a
    // pair like "release=" cannot pass by comparing two empty strings.
    ADD_FAILURE() << "no field " << name.toStdString();
    return QString();
}

// One parse case: expect holds "field=value" pairs checked one at a time, and warnings holds the
// prefixes expected in order.
struct ParseCase
{
    const char *caseName;
    QString name;
    QStringList expect;   // "field=value"
    QStringList warnings; // message texts, each followed by the file name
    // ParseName's expected return; the cases that set it false are the ones where no publisher
    // group followed by a bracket group comes after the year.
    bool result = true;
};

void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.caseName; }

QString S(const char *utf8) { return QString::fromUtf8(utf8); }
// Turns a list of UTF-8 literals into a QStringList so that expected values may be non-ASCII.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}

// Warning prefixes shared by many cases; when raised, each is followed by the file name.
const QString kRename = QStringLiteral("Please rename ");
const QString kWtf = QStringLiteral("WTF is this? ");
const QString kUnknown = QStringLiteral("Unknown language detected.\r\n");

class ParseNameTable : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseNameTable, FillsRecordAndWarns)
{
    const ParseCase &c = GetParam();
    ScriptedPrompter prompter;
    CdizInfo info(prompter);
    EntryRecord record;
    // Messages are on here, so every warning the parser raises is captured for comparison.
    EXPECT_EQ(info.ParseName(c.name, false, record, false), c.result);
    for (const QString &pair : c.expect) {
        // The pair is split at its first '=', so the value part may itself contain '='.
        const qsizetype eq = pair.indexOf(u'=');
        EXPECT_EQ(field(record, pair.left(eq)), pair.mid(eq + 1)) << "field " << pair.left(eq).toStdString();
    }
    QStringList expected;
    for (const QString &w : c.warnings)
        expected << w + record.fileName;
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning), expected);
    EXPECT_EQ(prompter.messages.size(), size_t(expected.size()));

    // Quiet gives the same record and no messages.
    ScriptedPrompter silent;
    CdizInfo quietInfo(silent);
    EntryRecord quietRecord;
    EXPECT_EQ(quietInfo.ParseName(c.name, true, quietRecord, true), c.result);
    // Comparing the whole printed field list, rather than only the chosen pairs, catches any field
    // that quiet mode would leave different.
    EXPECT_EQ(checkNameFields(quietRecord), checkNameFields(record));
    EXPECT_TRUE(silent.messages.empty());
}

// In CanonicalOrder the positions are zero-based indexes: versionPos 6 and releasePos 11 sit at
// the 'v' and the 'r'. installerPos 20 and firstLanguagePos 32 sit at the '(' of (Installer) and
// (De). swPos 66 and firstTagPos 70 sit at the '[' of [SW] and [a2], the first group with a
// number. yearPos 42 is the first digit inside (1991). Positions that were not found read 0 or -1
// depending on the field, as NoLanguageMeansEnglish shows.
const ParseCase kParseCases[] = {
    {"CanonicalOrder",
     S("Title v1.1 r2 (CGA) (Installer) (De)(Fr) (1991)(Publisher) [Genre][SW][a2][!].zip"),
     L({"titleBox=",
        "titleScreen=Title",
        "titleQualifier=Installer",
        "version=1.1",
        "release=2",
        "year=1991",
        "publisher=Publisher",
        "genre=Genre",
        "languages=44",
        "languageText=German, French",
        "languageCount=2",
        "tagAlt=2",
        "tagsAndFlags=Alternate version 2",
        "tagSW=1",
        "tagKgd=1",
        "installer=1",
        "mediaDL=1",
        "type=zip",
        "mediaKind=0",
        "versionPos=6",
        "releasePos=11",
        "firstLanguagePos=32",
        "firstTagPos=70",
        "installerPos=20",
        "yearPos=42",
        "swPos=66"}),
     {}},
    {"NoLanguageMeansEnglish",
     S("Title (1991)(Publisher) [Genre].zip"),
     L({"titleBox=Title", "languages=1", "languageText=English", "languageCount=0", "firstLanguagePos=-1",
        "versionPos=0", "releasePos=0", "firstTagPos=0", "type=zip", "mediaKind=0", "tagsAndFlags="}),
     {}},
    {"ArticleMovesToFront",
     S("Adventure, The v1.0 (1990)(P) [G].zip"),
     L({"titleBox=The Adventure", "version=1.0", "publisher=P", "genre=G"}),
     {}},
    {"DashAfterWordBecomesColon", S("Game- The Sequel (1992)(P) [G].zip"), L({"titleBox=Game: The Sequel"}), {}},
    {"DashAfterSpaceStays", S("Alpha - Beta (1992)(P) [G].zip"), L({"titleBox=Alpha - Beta"}), {}},
    {"ReleaseBelowOneDropped",
     S("Game r0.5 (1992)(P) [G].zip"),
     L({"release=", "releasePos=0", "titleBox=Game r0.5"}),
     {}},
    {"ReleaseTwoRead", S("Game r2 (1992)(P) [G].zip"), L({"release=2", "releasePos=5", "titleBox=Game"}), {}},
    {"VersionIgnoresLaterLowercaseV",
     S("Game v1.1 (Preview release) (1992)(P) [G].zip"),
     L({"version=1.1", "titleBox=Game", "titleQualifier=Preview release", "release=", "versionPos=5"}),
     {}},
    {"VersionDropsQualifier",
     S("Game v2.0 (CGA) (1992)(P) [G].zip"),
     L({"version=2.0", "titleBox=Game", "titleQualifier=CGA"}),
     {}},
    // "(Installer)" is itself a later edition row, so it becomes the qualifier.
    {"InstallerIsTheLastEditionRow",
     S("Game v2.0 (CGA) (Installer) (1992)(P) [G].zip"),
     L({"version=2.0 (CGA)", "titleBox=Game", "installer=1", "titleQualifier=Installer"}),
     {}},
    {"LanguagesBeforeYearInOrder",
     S("T (De)(Fr) (1991)(P) [G].zip"),
     L({"languageText=German, French", "languageCount=2", "languages=44", "firstLanguagePos=2", "titleBox=T"}),
     {}},
    {"GroupsAfterYearAreNotLanguages",
     S("T (1991)(Fr) [G].zip"),
     L({"languages=1", "languageText=English", "languageCount=0", "publisher=Fr"}),
     {}},
    {"UnknownCodeStopsLanguageStep",
     S("T (De)(Dk)(Fr) (1991)(P) [G][tr Es].zip"),
     L({"languages=40", "languageText=German, ", "languageCount=1", "tagTranslated=0"}),
     {kUnknown}},
    {"UnknownFirstCodeLeavesNoLanguage",
     S("T (Jp) (1991)(P) [G].zip"),
     L({"languages=0", "languageText=", "languageCount=0"}),
     {kUnknown}},
    {"UpperCaseSecondLetterIsNoLanguage",
     S("T (DE) (1991)(P) [G].zip"),
     L({"languages=1", "languageText=English", "firstLanguagePos=-1"}),
     {}},
    {"NonLatinFirstLetterIsNoLanguage",
     S("T (\xe6\x97\xa5"
       "a) (1991)(P) [G].zip"),
     L({"languages=1", "languageText=English", "firstLanguagePos=-1"}),
     {}},
    {"TranslationAddsLanguageNotCount",
     S("T (Fr) (1991)(P) [G][tr De].zip"),
     L({"languages=44", "languageText=French, German", "languageCount=1", "tagTranslated=1"}),
     {}},
    {"TranslationNotClosed",
     S("T (1991)(P) [G][tr De ].zip"),
     L({"languages=40", "languageText=German", "tagTranslated=1"}),
     {kRename}},
    {"TranslationUnknownCode",
     S("T (1991)(P) [G][tr Xx].zip"),
     L({"languages=0", "languageText=", "tagTranslated=0"}),
     {kUnknown}},
    {"TranslationWithoutCode",
     S("T (1991)(P) [G] [tr"),
     L({"languages=0", "tagTranslated=0", "type="}),
     {kRename, kWtf, kUnknown}},
    {"DumpTagWithoutNumber",
     S("T (1991)(P) [G][a].zip"),
     L({"tagAlt=0", "tagsAndFlags=Alternate version 0"}),
     {kRename}},
    {"DumpTagsInTableOrder",
     S("T (1991)(P) [G][b1][a2][h3][o4][f5].zip"),
     L({"tagAlt=2", "tagHack=3", "tagOverdump=4", "tagFixed=5", "tagBad=1",
        "tagsAndFlags=Alternate version 2, Hacked/graffiti version 3, Overdump version 4, Fixed/patched version 5, "
        "Bad version [b1] (possibly best dump available)"}),
     {}},
    {"DumpTagNumberKeepsLowEightBits",
     S("T (1991)(P) [G][a300].zip"),
     L({"tagAlt=44", "tagsAndFlags=Alternate version 300"}),
     {}},
    {"BadTagDescription",
     S("T (1991)(P) [G][b2].zip"),
     L({"tagBad=2", "tagsAndFlags=Bad version [b2] (possibly best dump available)"}),
     {}},
    {"BadTagIgnoredBesideBinCue",
     S("T (1991)(P) [G][b2][bin-cue].zip"),
     L({"tagBad=0", "tagsAndFlags=", "type=bin-cue", "mediaCD=1", "mediaKind=1"}),
     {}},
    {"FloppyImageWithSize",
     S("T (1991)(P) [G][720k][IMA].zip"),
     L({"type=IMA", "mediaKind=2", "media720k=1", "media360k=0", "mediaCD=0"}),
     {}},
    {"SeveralDiskSizes",
     S("T (1991)(P) [G][160k][1200k][1440k][TD0].zip"),
     L({"type=TD0", "mediaKind=2", "media360k=1", "media1200k=1", "media1440k=1", "media720k=0"}),
     {}},
    {"DiskSizeWithoutFloppyTagSetsNothing",
     S("T (1991)(P) [G][720k].zip"),
     L({"type=zip", "mediaKind=0", "media720k=0"}),
     {}},
    {"LaterMediaTagWins",
     S("T (1991)(P) [G][ISO][JRC].zip"),
     L({"type=JRC", "mediaKind=3", "mediaCD=1", "mediaCart=1"}),
     {}},
    {"PatchWithoutMediaTag", S("T Addon Patch (1991)(P) [G].zip"), L({"patch=1", "type=zip", "mediaKind=4"}), {}},
    {"SWMovesTitleToScreen",
     S("Game (1991)(P) [G][SW].zip"),
     L({"titleBox=", "titleScreen=Game", "mediaDL=1", "tagSW=1"}),
     {}},
    {"FWMovesTitleToScreen",
     S("Game (1991)(P) [G][FW].zip"),
     L({"titleBox=", "titleScreen=Game", "mediaDL=1", "tagFW=1"}),
     {}},
    {"SWRKeepsTitle",
     S("Game (1991)(P) [G][SWR].zip"),
     L({"titleBox=Game", "titleScreen=", "mediaDL=0", "tagSWR=1", "tagSW=0"}),
     {}},
    {"LongerEditionGroupWins",
     S("T (Enhanced CD-ROM) (1991)(P) [G].zip"),
     L({"titleQualifier=Enhanced CD-ROM", "titleBox=T (Enhanced CD-ROM)"}),
     {}},
    {"EditionWithComma", S("T (EGA, Tandy) (1991)(P) [G].zip"), L({"titleQualifier=EGA, Tandy"}), {}},
    {"DemoQualifier", S("T (Demo) (1991)(P) [G].zip"), L({"titleQualifier=Demo", "demo=1"}), {}},
    {"NumberedDemoIsNotDemo", S("T (demo 2) (1991)(P) [G].zip"), L({"titleQualifier=demo 2", "demo=0"}), {}},
    {"FlagsRead", S("T (1991)(P) [G][DC][!].zip"), L({"tagDc=1", "tagKgd=1"}), {}},
    {"YearWithXPasses", S("T (199x)(P) [G].zip"), L({"year=199x"}), {}},
    {"YearBefore1981Warns", S("T (1979)(P) [G].zip"), L({"year=1979"}), {kWtf}},
    {"NoBracketAfterPublisher",
     S("T (1991)(P).zip"),
     L({"year=1991", "genre=", "publisher=P).zi"}),
     {kWtf, kWtf},
     false},
    {"YearGroupWithoutPublisher",
     S("T (1991) [G].zip"),
     L({"year=1991", "genre=", "publisher=", "yearPos=-1"}),
     {kWtf},
     false},
    {"ForwardSlashPathStripped", S("/a/b\\c/T (1991)(P) [G].zip"), L({"fileName=T (1991)(P) [G].zip"}), {}},
    {"BackslashPathStripped", S("C:\\zips\\T (1991)(P) [G].zip"), L({"fileName=T (1991)(P) [G].zip"}), {}},
    {"NonLatinName",
     S("\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0 (1991)(\xe5\x87\xba\xe7\x89\x88) [\xe3\x82\xb8].zip"),
     L({"titleBox=\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0", "publisher=\xe5\x87\xba\xe7\x89\x88", "genre=\xe3\x82\xb8"}),
     {}},
};

// Case names become test names; for example DumpTagNumberKeepsLowEightBits expects tagAlt 44 for
// [a300], since 300 − 256 = 44 is what remains in the stored tag, while the description text keeps
// 300.
std::string caseName(const ::testing::TestParamInfo<ParseCase> &info) { return info.param.caseName; }

INSTANTIATE_TEST_SUITE_P(Names, ParseNameTable, ::testing::ValuesIn(kParseCases), caseName);

// Runs with this year and the next, so the test follows the calendar: only a year after the
// current one warns.
TEST(ParseName, YearAfterThisYearWarns)
{
    const int thisYear = QDate::currentDate().year();
    for (int year : {thisYear, thisYear + 1}) {
        ScriptedPrompter prompter;
        CdizInfo info(prompter);
        EntryRecord record;
        const QString name = QStringLiteral("T (%1)(P) [G].zip").arg(year);
        EXPECT_TRUE(info.ParseName(name, false, record, false));
        EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning).size(), year > thisYear ? 1 : 0) << year;
    }
}

TEST(ParseName, CheckerFailureStopsBeforeTagsAndFlags)
{
    ScriptedPrompter prompter;
    CdizInfo info(prompter);
    EntryRecord record;
    // Breaks the tag-spacing rule; the year would also warn if the parse went on.
    const QString name = QStringLiteral("T (1979)(P) [G] [a2].zip");
    // With the last argument true the checker runs inside the parse and a broken rule makes
    // ParseName return false.
    EXPECT_FALSE(info.ParseName(name, false, record, true));
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{QStringLiteral("Space found between tags\n") + name});
    // Dump tags are read before the check runs, while their description text is built only after
    // it, so this pins the order of the two steps.
    EXPECT_EQ(record.tagAlt, 2);
    EXPECT_TRUE(record.tagsAndFlags.isEmpty());
}

// ParseName clears the whole record first, including fields it never parses such as notes and
// majorID; without that, the German language and [a2] of the first name would leak into the
// second.
TEST(ParseName, ResetsRecordBeforeParsing)
{
    CdizInfo info;
    EntryRecord record;
    ASSERT_TRUE(info.ParseName(QStringLiteral("T (De) (1991)(P) [G][a2].zip"), true, record, false));
    record.notes = QStringLiteral("kept?");
    record.majorID = 7;
    ASSERT_TRUE(info.ParseName(QStringLiteral("U (1992)(Q) [H].zip"), true, record, false));
    EXPECT_EQ(record.languageText, QStringLiteral("English"));
    EXPECT_EQ(record.tagAlt, 0);
    EXPECT_TRUE(record.notes.isEmpty());
    EXPECT_EQ(record.majorID, 0);
}

// Each input runs with messages on and off and then through CheckName; the long repeated inputs
// exercise names far longer than real file names, and the lone surrogates exercise ill-formed
// UTF-16.
TEST(ParseName, OddInputDoesNotCrash)
{
    const QString inputs[] = {
        QString(),
        QStringLiteral("[]"),
        QStringLiteral("[][][]"),
        QStringLiteral("(((((("),
        QStringLiteral(")()()()("),
        QStringLiteral("[a[b[h[o[f"),
        QStringLiteral("[tr"),
        QStringLiteral("(1991)("),
        QStringLiteral("- - - -- -- x- y- "),
        QStringLiteral(".zip"),
        QStringLiteral("/"),
        QStringLiteral("T (De)(1991)(P) [G][a"),
        QString::fromUtf8("\xf0\x9f\x98\x80 (\xf0\x9f\x98\x80)(1991)(\xd0\x9f) [\xd7\x90][tr \xf0\x9f\x98\x80].zip"),
        QString(QChar(0xD800)) + QStringLiteral("(") + QChar(0xDC00) + QStringLiteral("a)(1991)(P) [G].zip"),
        QStringLiteral("Game- ").repeated(2000) + QStringLiteral("(1991)(P) [G].zip"),
        QStringLiteral("[a1]").repeated(3000),
        QStringLiteral("(De)").repeated(3000) + QStringLiteral(" (1991)(P) [G].zip"),
        QStringLiteral("x").repeated(20000),
    };
    for (const QString &input : inputs) {
        for (bool quiet : {false, true}) {
            ScriptedPrompter prompter;
            CdizInfo info(prompter);
            EntryRecord record;
            info.ParseName(input, quiet, record, true);
            info.CheckName(record);
            // With messages on there is no bound, since a broken name may warn from both the parse
            // and the check.
            if (quiet) {
                EXPECT_LE(prompter.messages.size(), 1u); // at most the explicit CheckName
            }
        }
    }
}

} // namespace
