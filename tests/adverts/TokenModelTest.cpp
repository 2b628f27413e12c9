/*
 * Tests the word-count model used to spot adverts. TokenHash folds a word's bytes into a 32-bit
 * key, starting from zero. Tokenize cuts text into lower-cased words of at least four bytes, and
 * Train counts the words it accepts into a TokenTable. Token files store the counts as four hex
 * digits, a space, the text and a CR, in hash order. Classify weighs a text against a spam table
 * and a ham table. The file and verdict tests build their tables through insertIfAbsent, so those
 * tables can hold words Train would reject, and each test makes its own tables and temporary
 * folder.
 */
#include "adverts/AdvertClassifier.h"
#include "adverts/TokenFile.h"
#include "adverts/TokenTable.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Stops at the literal's first NUL, so rows that need a NUL to reach the code pass an explicit
// length to QByteArray instead.
QByteArray bytes(const char *text) { return QByteArray(text); }

// A table holding exactly the given words and counts.
TokenTable tableOf(const std::vector<std::pair<QByteArray, qint32>> &words)
{
    TokenTable table;
    // insertIfAbsent keeps the first count when a word repeats in the list, and no word passes
    // through Train's filters on the way in.
    for (const auto &[text, count] : words)
        table.insertIfAbsent(TokenHash(text), text, count);
    return table;
}

qint32 countOf(const TokenTable &table, const char *word)
{
    const TokenEntry *entry = table.find(TokenHash(word));
    // An absent word reads as 0 here, so tests about a word that must be missing use find and
    // compare with nullptr instead.
    return entry ? entry->count : 0;
}

TEST(TokenHash, FoldsFromZero)
{
    // The fold starts from 0 and an empty string adds nothing to it, so its key is 0.
    EXPECT_EQ(TokenHash(""), 0u);
    // (0 ^ 'a') * 16777619 mod 2^32.
    EXPECT_EQ(TokenHash("a"), quint32(0x61u * 16777619u));
    // Each byte is XORed in before the multiply, and the product wraps at 32 bits; the inner
    // quint32 cast keeps the first step wrapped as well.
    EXPECT_EQ(TokenHash("ab"), quint32((quint32(0x61u * 16777619u) ^ 0x62u) * 16777619u));
    // hashFold must give the same key as TokenHash for the same bytes.
    EXPECT_EQ(TokenHash("free"), hashFold("free"));
}

TEST(Tokenize, CutsAtDelimiterRunsAndDropsShortWords)
{
    static const char raw[] = "  CALL\t\tthe\r\nBOARD\x1bnow!\x1a\x1f ab xyzw\0hidden words";
    // sizeof raw - 1 drops only the literal's terminator, so the NUL before "hidden words" and the
    // text after it stay in the array; the expected list then shows that Tokenize stops at that
    // NUL and not at the array's end.
    QByteArray text(raw, sizeof raw - 1);
    QList<QByteArray> words;
    // toByteArray copies each view, so the collected words do not depend on the buffer the view
    // points into.
    Tokenize(text, [&](QByteArrayView w) { words << w.toByteArray(); });
    // "the" and "ab" are too short; ESC cuts; 0x1A/0x1F are word bytes; NUL ends the text.
    EXPECT_EQ(words, (QList<QByteArray>{"call", "board", "now!\x1a\x1f", "xyzw"}));
}

TEST(Train, CountsCaseFoldedWordsOnce)
{
    TokenTable table;
    // The three spellings fold to one word counted 3 times; "abc" is under four bytes and is not
    // counted.
    Train(table, bytes("FREE free Free abc"));
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(countOf(table, "free"), 3);
    // The stored text is the folded form, not the first spelling seen.
    EXPECT_EQ(table.find(TokenHash("free"))->text, QByteArray("free"));
}

struct TrainableCase
{
    const char *label;
    QByteArray word;
    bool trained;
};

class TrainRejects : public ::testing::TestWithParam<TrainableCase>
{
};

TEST_P(TrainRejects, WordsWithLowSevenBitsBelow26)
{
    const TrainableCase &c = GetParam();
    TokenTable table;
    // The word is followed by " tail", so the test also checks that a rejected word does not stop
    // Train from counting the rest of the text.
    Train(table, c.word + " tail");
    // The lookup uses the lower-cased word, since Train stores folded text.
    EXPECT_EQ(table.find(TokenHash(c.word.toLower())) != nullptr, c.trained);
    EXPECT_EQ(countOf(table, "tail"), 1);
}

// A word is rejected when any of its bytes has its low seven bits below 26. For example, 0x99 &
// 0x7F is 0x19 (25) and fails, while 0x9A & 0x7F is 0x1A (26) passes, and so does 0xE9, whose low
// bits are 0x69. The three-byte row is dropped for its length, not for its bytes.
INSTANTIATE_TEST_SUITE_P(Table, TrainRejects,
                         ::testing::Values(TrainableCase{"plain_word", "word", true},
                                           TrainableCase{"control_0x01", QByteArray("wo\x01rd"), false},
                                           TrainableCase{"control_0x19", QByteArray("wo\x19rd"), false},
                                           TrainableCase{"substitute_0x1a_passes", QByteArray("wo\x1ard"), true},
                                           TrainableCase{"unit_separator_0x1f_passes", QByteArray("wo\x1frd"), true},
                                           TrainableCase{"high_0x80", QByteArray("wo\x80rd"), false},
                                           TrainableCase{"high_0x99", QByteArray("wo\x99rd"), false},
                                           TrainableCase{"high_0x9a_passes", QByteArray("wo\x9ard"), true},
                                           TrainableCase{"latin1_letter_passes", QByteArray("caf\xe9s"), true},
                                           TrainableCase{"three_bytes_dropped", "abc", false}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(TokenTable, SameHashAddsToTheFirstEntryAndKeepsItsText)
{
    TokenTable table;
    // count adds one under the given hash and stores the text only when the hash is new.
    table.count(42, "first");
    // A different text with the same hash adds to the first entry instead of making a second one.
    table.count(42, "second");
    // insertIfAbsent leaves an existing entry untouched, both its count and its text.
    table.insertIfAbsent(42, "loaded", 9);
    EXPECT_EQ(table.size(), 1);
    EXPECT_EQ(table.find(42)->text, QByteArray("first"));
    EXPECT_EQ(table.find(42)->count, 2);
}

TEST(TokenFile, RecordsAreCountTextCrInHashOrder)
{
    // Hashes: download 0x4471EAD0 < once 0xAE53EC81 < free 0xF548020E < warez 0xFBB8F425.
    const TokenTable table = tableOf({{"warez", 0x1ABC}, {"free", 18}, {"once", 1}, {"download", 70000}});
    // Counts are written as four upper-case hex digits: 18 gives 0012, 0x1ABC gives 1ABC, and
    // 70000 (0x11170) keeps only its low 16 bits as 1170. The last argument is the smallest count
    // written, so at 1 every word is written.
    EXPECT_TRUE(testutil::sameBytes("1170 download\r0001 once\r0012 free\r1ABC warez\r", encodeTokenFile(table, 1)));
    // At 2 the word counted once is left out, and the rest keep their order.
    EXPECT_TRUE(testutil::sameBytes("1170 download\r0012 free\r1ABC warez\r", encodeTokenFile(table, 2)));
}

TEST(TokenFile, SavedFileLoadsBackWithLow16BitCounts)
{
    QTemporaryDir dir;
    // Save must create the missing sub folder before it writes.
    const QString path = dir.filePath(u"sub/spam.tok"_s); // the folder does not exist yet
    ASSERT_TRUE(SaveTokenFile(tableOf({{"free", 18}, {"download", 70000}, {"once", 1}}), path, 2));
    EXPECT_EQ(testutil::readFile(path), QByteArray("1170 download\r0012 free\r"));

    TokenTable loaded;
    ASSERT_TRUE(LoadTokenFile(loaded, path));
    EXPECT_EQ(loaded.size(), 2);
    EXPECT_EQ(countOf(loaded, "free"), 18);
    // The count comes back as 0x1170 (4464), not 70000, because only the low 16 bits were written.
    EXPECT_EQ(countOf(loaded, "download"), 0x1170);
    EXPECT_EQ(loaded.find(TokenHash("once")), nullptr); // count 1 never reached the file
}

TEST(TokenFile, LoadingMergesAndKeepsEntriesAlreadyThere)
{
    TokenTable table;
    Train(table, bytes("free free"));
    // The file's 9 for "free" is ignored because Train already made that entry; "board" is new and
    // takes 3.
    decodeTokenFile(table, QByteArray("0009 free\r0003 board\r"));
    // A later load cannot raise "board" either: the first value read wins.
    decodeTokenFile(table, QByteArray("0007 board\r"));
    EXPECT_EQ(countOf(table, "free"), 2);
    EXPECT_EQ(countOf(table, "board"), 3);
}

struct DecodeCase
{
    const char *label;
    QByteArray file;
    std::vector<std::pair<QByteArray, qint32>> expected;
};

class TokenFileDecoding : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(TokenFileDecoding, ReadsFieldsAsTheyWereCut)
{
    const DecodeCase &c = GetParam();
    TokenTable table;
    decodeTokenFile(table, c.file);
    // Comparing sizes first makes any extra entry from a badly cut record fail the test.
    ASSERT_EQ(table.size(), qsizetype(c.expected.size()));
    for (const auto &[text, count] : c.expected) {
        // The lookup is by the hash of the expected text, so a record whose text was cut at the
        // wrong byte is not found.
        const TokenEntry *entry = table.find(TokenHash(text));
        ASSERT_NE(entry, nullptr) << text.toStdString();
        EXPECT_EQ(entry->text, text);
        EXPECT_EQ(entry->count, count);
    }
}

// The rows trace the reader. Hex digits may be lower case (00ff is 255), a last record may lack
// its CR, a count with no text after it adds nothing, and a NUL ends the file. The NUL row passes
// the length 21 so that the NUL and the record after it really sit in the array.
INSTANTIATE_TEST_SUITE_P(
    Table, TokenFileDecoding,
    ::testing::Values(DecodeCase{"empty_file", "", {}}, DecodeCase{"lower_case_hex", "00ff word\r", {{"word", 255}}},
                      DecodeCase{"last_record_without_cr", "0002 word\r0003 tail", {{"word", 2}, {"tail", 3}}},
                      DecodeCase{"count_without_text_is_dropped", "0002 word\r0003", {{"word", 2}}},
                      // A hand-edited file with CR LF: the LF leads the next count, read past as white space.
                      DecodeCase{"cr_lf_line_ends", "0002 word\r\n0003 tail\r\n", {{"word", 2}, {"tail", 3}}},
                      DecodeCase{"not_hex_reads_as_0", "zz word\r", {{"word", 0}}},
                      DecodeCase{"nul_ends_the_file",
                                 QByteArray("0002 word\r\0"
                                            "0003 tail\r",
                                            21),
                                 {{"word", 2}}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(TokenFile, MissingFileDoesNotLoadAndUnwritablePathDoesNotSave)
{
    QTemporaryDir dir;
    TokenTable table = tableOf({{"word", 3}});
    EXPECT_FALSE(LoadTokenFile(table, dir.filePath(u"none.tok"_s)));
    // A folder fails to load just as a missing file does, and neither failure touches the table,
    // which keeps its one entry.
    EXPECT_FALSE(LoadTokenFile(table, dir.path())); // a folder is not a token file
    EXPECT_EQ(table.size(), 1);

    QString reason;
    // Save fails on a path that is a folder and fills the optional reason out-parameter.
    EXPECT_FALSE(SaveTokenFile(table, dir.path(), 1, &reason)); // the path is a folder
    EXPECT_FALSE(reason.isEmpty());
    testutil::writeFile(dir.filePath(u"plain"_s), "x");
    reason.clear();
    // A parent that exists as a plain file cannot become a folder; Save fails and must leave that
    // file's bytes as they were.
    EXPECT_FALSE(SaveTokenFile(table, dir.filePath(u"plain/ham.tok"_s), 1, &reason)); // the folder is a file
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(testutil::readFile(dir.filePath(u"plain"_s)), QByteArray("x"));
}

TEST(TokenFile, SaveReplacesTheWholeFileAndLeavesNoTemporaryBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ham.tok"_s);
    // The old file is far longer than the new one, so any tail left over from writing in place
    // would show.
    testutil::writeFile(path, QByteArray(5000, 'x'));
    ASSERT_TRUE(SaveTokenFile(tableOf({{"word", 1}}), path, 1));
    EXPECT_EQ(testutil::readFile(path), QByteArray("0001 word\r"));
    // Only the token file remains, so the save leaves no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"ham.tok"_s});
}

struct VerdictCase
{
    const char *label;
    std::vector<std::pair<QByteArray, qint32>> spam;
    std::vector<std::pair<QByteArray, qint32>> ham;
    QByteArray file;
    AdvertVerdict expected;
};

class Verdicts : public ::testing::TestWithParam<VerdictCase>
{
};

TEST_P(Verdicts, CompareSpamOnlyAndHamOnlySums)
{
    const VerdictCase &c = GetParam();
    // The arguments run spam table, ham table, then text.
    EXPECT_EQ(Classify(tableOf(c.spam), tableOf(c.ham), c.file), c.expected);
}

const std::vector<std::pair<QByteArray, qint32>> kNoWords;

// A word adds its spam count once per occurrence when only the spam table holds it, and its ham
// count when only the ham table holds it. The text is an advert only when the spam sum is strictly
// greater. For example, "call call install" with call 2 and install 3 gives 4 against 3 and is an
// advert, while 3 against 3 is not. A word held by both tables adds to neither side, and any byte
// below tab, NUL included, makes the text binary and never an advert.
INSTANTIATE_TEST_SUITE_P(
    Table, Verdicts,
    ::testing::Values(
        VerdictCase{
            "spam_outweighs_ham", {{"call", 5}}, {{"install", 3}}, "CALL now to install", AdvertVerdict::Advert},
        VerdictCase{"ham_outweighs_spam", {{"call", 2}}, {{"install", 3}}, "call to install", AdvertVerdict::NotAdvert},
        VerdictCase{"equal_scores_are_not_an_advert",
                    {{"call", 3}},
                    {{"install", 3}},
                    "call install",
                    AdvertVerdict::NotAdvert},
        VerdictCase{
            "every_occurrence_counts", {{"call", 2}}, {{"install", 3}}, "call call install", AdvertVerdict::Advert},
        VerdictCase{"word_in_both_tables_counts_nowhere",
                    {{"board", 9}, {"call", 1}},
                    {{"board", 1}},
                    "board call",
                    AdvertVerdict::Advert},
        VerdictCase{"empty_ham_one_spam_word", {{"call", 1}}, kNoWords, "just call", AdvertVerdict::Advert},
        VerdictCase{"empty_tables_never", kNoWords, kNoWords, "call the board", AdvertVerdict::NotAdvert},
        VerdictCase{"short_words_never_count", {{"bbs", 50}}, kNoWords, "bbs bbs bbs", AdvertVerdict::NotAdvert},
        VerdictCase{"byte_below_tab_makes_it_binary",
                    {{"call", 9}},
                    kNoWords,
                    QByteArray("call\x08"),
                    AdvertVerdict::NotAdvert},
        VerdictCase{"nul_makes_it_binary", {{"call", 9}}, kNoWords, QByteArray("call\0", 5), AdvertVerdict::NotAdvert},
        VerdictCase{"tab_and_escape_are_text", {{"call", 9}}, kNoWords, "\tcall\x1b", AdvertVerdict::Advert},
        // Training would reject this word; the verdict still counts it.
        VerdictCase{"untrainable_word_still_counts",
                    {{QByteArray("\x85"
                                 "call"),
                      4}},
                    kNoWords,
                    QByteArray("\x85"
                               "CALL"),
                    AdvertVerdict::Advert}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Classify, FileOnDiskAndUnreadableFile)
{
    QTemporaryDir dir;
    const TokenTable spam = tableOf({{"call", 2}});
    testutil::writeFile(dir.filePath(u"bbs.txt"_s), "Call our board");
    // "Call our board" folds to call (2) against an empty ham table, so the file is an advert.
    EXPECT_EQ(ClassifyFile(spam, TokenTable(), dir.filePath(u"bbs.txt"_s)), AdvertVerdict::Advert);
    // A missing file gives Unreadable, a verdict kept apart from NotAdvert.
    EXPECT_EQ(ClassifyFile(spam, TokenTable(), dir.filePath(u"gone.txt"_s)), AdvertVerdict::Unreadable);
}

} // namespace
