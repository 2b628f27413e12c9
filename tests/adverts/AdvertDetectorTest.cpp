/*
 * Tests AdvertDetector inside a temporary folder: the fixture writes sample texts, points
 * AdvertPaths into the folder, and passes one ScriptedReviewPrompter as both the prompter and the
 * reviewer, so warnings, folder choices and review answers are scripted and recorded. makeDetector
 * also records each scan status the detector reports. The tests cover loading the token files,
 * training from the samples and what lands in the files, choosing and storing folders, and a scan
 * over ZIPs built on the spot, where the scripted answers decide which tables, files and findings
 * change.
 */
#include "adverts/AdvertDetector.h"
#include "adverts/TokenFile.h"
#include "adverts/TokenTable.h"
#include "base/Settings.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QDir>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Google Test uses this to print AdvertFinding values in failure messages, such as the findings
// comparison in the scan test.
void PrintTo(const AdvertFinding &f, std::ostream *os)
{
    *os << f.zipPath.toStdString() << " > " << f.entryName.toStdString() << " " << f.size << " " << f.crc;
}

namespace {

// Answers reviews from a queue as the curator would, and records what was shown.
class ScriptedReviewPrompter : public ScriptedPrompter, public AdvertReviewer
{
public:
    struct Review
    {
        QString caption;
        QString text;
    };

    // Answers are used in the order queued, one for each review.
    void answerReview(ReviewAnswer answer) { m_answers.push_back(answer); }

    // Each review is recorded and beforeAnswer runs before the queue is read, so a test can check
    // the files at the moment a review comes up; a review with no answer left fails the test and
    // is answered Closed.
    ReviewAnswer reviewAdvert(const QString &caption, const QString &text) override
    {
        reviews.push_back({caption, text});
        if (beforeAnswer)
            beforeAnswer(caption);
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected review of " << caption.toStdString();
            return ReviewAnswer::Closed;
        }
        const ReviewAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    QStringList captions() const
    {
        QStringList out;
        for (const Review &r : reviews)
            out << r.caption;
        return out;
    }

    std::vector<Review> reviews;
    std::function<void(const QString &)> beforeAnswer;

private:
    std::deque<ReviewAnswer> m_answers;
};

// one.txt and two.txt share "call" and "board" in different letter cases, so one training counts
// each of them 2 and every other spam word 1.
const QByteArray kSpamSampleOne = "Call our BOARD at 2400 baud\r\n";
const QByteArray kSpamSampleTwo = "call the board sysop online\r\n";
const QByteArray kHamSample = "install setup program\r\n";

class AdvertDetectorTest : public ::testing::Test
{
protected:
    // two.txt sits in a subfolder, so training reaches it only by reading below the samples
    // folder.
    AdvertDetectorTest()
    {
        paths.spamTokenFile = dir.filePath(u"data/spam.tok"_s);
        paths.hamTokenFile = dir.filePath(u"data/ham.tok"_s);
        paths.spamSamples = dir.filePath(u"samples/spam"_s);
        paths.hamSamples = dir.filePath(u"samples/ham"_s);
        testutil::writeFile(paths.spamSamples + u"/one.txt"_s, kSpamSampleOne);
        testutil::writeFile(paths.spamSamples + u"/deeper/two.txt"_s, kSpamSampleTwo);
        testutil::writeFile(paths.hamSamples + u"/readme.txt"_s, kHamSample);
    }

    // The listener holds a raw pointer to the detector it belongs to and appends the scan status
    // on every change.
    std::unique_ptr<AdvertDetector> makeDetector(const QString &scanFolder = QString())
    {
        auto detector = std::make_unique<AdvertDetector>(paths, scanFolder, prompter, prompter);
        detector->setChangeListener([this, d = detector.get()] { statuses << d->scanStatus(); });
        return detector;
    }

    QByteArray spamFile() const { return testutil::readFile(paths.spamTokenFile); }
    QByteArray hamFile() const { return testutil::readFile(paths.hamTokenFile); }
    QString zipPath(const QString &name) const { return dir.filePath(u"zips/"_s + name); }

    TempSettings store;
    QTemporaryDir dir;
    AdvertPaths paths;
    ScriptedReviewPrompter prompter;
    QStringList statuses;
};

TEST_F(AdvertDetectorTest, LoadingWarnsForEachMissingFileAndStillSaysLoaded)
{
    AdvertDetector detector(paths, QString(), prompter, prompter);
    EXPECT_EQ(detector.databaseStatus(), u"Database not loaded"_s);
    detector.loadDatabase();
    // With neither token file present, the first load warns once for each of them.
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              (QStringList{u"You don't appear to have any SPAM token files."_s,
                           u"You don't appear to have any HAM token files."_s}));
    EXPECT_EQ(detector.databaseStatus(), u"Database loaded"_s);
    EXPECT_TRUE(detector.spamTable().isEmpty());

    testutil::writeFile(paths.hamTokenFile, "0004 game\r");
    prompter.messages.clear();
    detector.loadDatabase();
    detector.loadDatabase(); // a second load merges, it does not add up
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              (QStringList{u"You don't appear to have any SPAM token files."_s,
                           u"You don't appear to have any SPAM token files."_s}));
    // "0004 game" read by two loads still gives 4, not 8.
    EXPECT_EQ(detector.hamTable().find(TokenHash("game"))->count, 4);
}

TEST_F(AdvertDetectorTest, TrainingReadsEverySampleBelowItsFolderAndRewritesTheTokenFile)
{
    auto detector = makeDetector();
    // The return value counts sample files read: one.txt and deeper/two.txt.
    EXPECT_EQ(detector->trainSpam(), 2);
    // Words met once ("baud", "sysop", ...) are not kept in the spam file.
    EXPECT_TRUE(testutil::sameBytes("0002 call\r0002 board\r", spamFile()));
    EXPECT_EQ(detector->spamTable().find(TokenHash("sysop"))->count, 1);
    EXPECT_EQ(detector->trainHam(), 1);
    // Unlike the spam file, the ham file keeps words counted only once.
    EXPECT_TRUE(testutil::sameBytes("0001 install\r0001 setup\r0001 program\r", hamFile()));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(AdvertDetectorTest, TrainingKeepsTheStoredCountsWithOrWithoutALoad)
{
    // Run without and with a load first, to show training builds on the stored file either way:
    // modem stays at 5, neither lost nor doubled.
    for (const bool loadFirst : {false, true}) {
        SCOPED_TRACE(loadFirst ? "after Load database" : "without Load database");
        testutil::writeFile(paths.spamTokenFile, "0005 modem\r");
        prompter.messages.clear();
        auto detector = makeDetector();
        if (loadFirst)
            detector->loadDatabase();
        detector->trainSpam();
        detector->trainSpam(); // twice: every count doubles, "baud" now reaches the file
        const QByteArray file = spamFile();
        EXPECT_TRUE(file.contains("0005 modem\r"));
        // call is counted 2 by each training, so 4 after two.
        EXPECT_TRUE(file.contains("0004 call\r"));
        EXPECT_TRUE(file.contains("0002 baud\r"));
        // A later load merges what is there already: nothing counts twice.
        detector->loadDatabase();
        // The load after training gives 5, not 10.
        EXPECT_EQ(detector->spamTable().find(TokenHash("modem"))->count, 5);
    }
}

TEST_F(AdvertDetectorTest, TrainingWithNoSamplesLeavesTheTokenFileAsItIs)
{
    // One sample folder is missing and the other is empty; each training warns with its own path
    // and returns 0.
    paths.hamSamples = dir.filePath(u"no such folder"_s);
    paths.spamSamples = dir.filePath(u"empty folder"_s);
    QDir().mkpath(paths.spamSamples);
    testutil::writeFile(paths.hamTokenFile, "0003 game\r");
    auto detector = makeDetector();
    EXPECT_EQ(detector->trainHam(), 0);
    EXPECT_EQ(detector->trainSpam(), 0);
    EXPECT_EQ(hamFile(), QByteArray("0003 game\r"));
    EXPECT_FALSE(QFile::exists(paths.spamTokenFile)); // no empty file made either
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              (QStringList{u"No training files in "_s + QDir::toNativeSeparators(paths.hamSamples),
                           u"No training files in "_s + QDir::toNativeSeparators(paths.spamSamples)}));
}

TEST_F(AdvertDetectorTest, NothingWorthKeepingNeverReplacesStoredTokens)
{
    // Every spam word is met once: below the spam file's minimum count, and
    // the file holds only a word the table does not keep either.
    testutil::writeFile(paths.spamSamples + u"/deeper/two.txt"_s, "unique words only\r\n");
    testutil::writeFile(paths.spamSamples + u"/one.txt"_s, "other text here\r\n");
    testutil::writeFile(paths.spamTokenFile, "0001 lonely\r");
    auto detector = makeDetector();
    EXPECT_EQ(detector->trainSpam(), 2);
    // trainSpam still reports both files read, yet the file keeps its one stored line.
    EXPECT_EQ(spamFile(), QByteArray("0001 lonely\r"));
}

TEST_F(AdvertDetectorTest, UnreadableTokenFileIsNeverTrainedOver)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    testutil::writeFile(paths.spamTokenFile, "0005 modem\r");
    // Write-only: reading the file fails though writing could still succeed, so the test shows the
    // detector gives up rather than writing over counts it could not read.
    QFile::setPermissions(paths.spamTokenFile, QFileDevice::WriteOwner);
    auto detector = makeDetector();
    EXPECT_EQ(detector->trainSpam(), 0);
    // Read permission comes back before spamFile() reads the file for the comparison.
    QFile::setPermissions(paths.spamTokenFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(spamFile(), QByteArray("0005 modem\r"));
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{u"Unable to read token file "_s + QDir::toNativeSeparators(paths.spamTokenFile)});
}

TEST_F(AdvertDetectorTest, TokenFileThatCannotBeWrittenIsNamedInAWarning)
{
    // A folder stands where the token file should be, so writing it fails.
    paths.spamTokenFile = dir.filePath(u"samples"_s); // a folder
    auto detector = makeDetector();
    detector->trainSpam();
    const QStringList warnings = prompter.texts(ScriptedPrompter::Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    // The warning names the path and goes on after a line break.
    EXPECT_TRUE(warnings[0].startsWith(u"Unable to write token file "_s + QDir::toNativeSeparators(paths.spamTokenFile)
                                       + u"\r\n"_s));
}

TEST_F(AdvertDetectorTest, BrowseStoresTheChosenFolderWithATrailingSeparator)
{
    auto detector = makeDetector(u"/old/"_s);
    // An empty chooser answer counts as a cancel: browse returns false and the folder stays as it
    // was.
    prompter.answerChooser(QString());
    EXPECT_FALSE(detector->browse());
    EXPECT_EQ(detector->scanFolder(), u"/old/"_s);

    prompter.answerChooser(dir.filePath(u"zips"_s));
    EXPECT_TRUE(detector->browse());
    // The folder is stored with native separators and one trailing separator, in the detector and
    // in the settings under adScanFolder.
    const QString expected = QDir::toNativeSeparators(dir.filePath(u"zips"_s)) + QDir::separator();
    EXPECT_EQ(detector->scanFolder(), expected);
    const QString title = u"Folder of zip files to scan.."_s;
    EXPECT_EQ(prompter.chooserTitles, (QStringList{title, title}));
    EXPECT_EQ(loadSettings().adScanFolder, expected);
}

// The sample folders are chosen as the scan folder is, each stored under its own key.
TEST_F(AdvertDetectorTest, SampleFoldersAreChosenAndStoredAtOnce)
{
    auto detector = makeDetector();
    // Chooser answers are taken in order: the empty one cancels the spam choice, then adverts goes
    // to spam and plain to ham.
    prompter.answerChooser(QString());
    EXPECT_FALSE(detector->browseSpamSamples());
    EXPECT_EQ(detector->paths().spamSamples, paths.spamSamples);

    prompter.answerChooser(dir.filePath(u"adverts"_s));
    prompter.answerChooser(dir.filePath(u"plain"_s));
    EXPECT_TRUE(detector->browseSpamSamples());
    EXPECT_TRUE(detector->browseHamSamples());
    const QString spam = QDir::toNativeSeparators(dir.filePath(u"adverts"_s)) + QDir::separator();
    const QString ham = QDir::toNativeSeparators(dir.filePath(u"plain"_s)) + QDir::separator();
    EXPECT_EQ(detector->paths().spamSamples, spam);
    EXPECT_EQ(detector->paths().hamSamples, ham);
    EXPECT_EQ(loadSettings().spamSampleFolder, spam);
    EXPECT_EQ(loadSettings().hamSampleFolder, ham);

    // Training reads the folder chosen, not the one the detector started with.
    testutil::writeFile(spam + u"new.txt"_s, "brand new advert words");
    // new.txt is the only file in the newly chosen folder, hence 1.
    EXPECT_EQ(detector->trainSpam(), 1);
}

TEST_F(AdvertDetectorTest, ScanWithoutAnExistingFolderEndsAtOnce)
{
    // An empty path, a path that is no folder, and a folder never made: each scan reports only
    // "Done!!", counts no ZIPs and shows no message.
    for (const QString &folder : {QString(), u"todo..pull last path from registry"_s, dir.filePath(u"gone/"_s)}) {
        statuses.clear();
        auto detector = makeDetector(folder);
        const AdvertScanSummary summary = detector->scan();
        EXPECT_EQ(statuses, QStringList{u"Done!!"_s}) << folder.toStdString();
        EXPECT_EQ(summary.zips, 0);
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(AdvertDetectorTest, EmptyTablesNeverShowAnything)
{
    ZipBuilder().add(u"BBS.TXT"_s, kSpamSampleOne).write(zipPath(u"A.ZIP"_s));
    auto detector = makeDetector(dir.filePath(u"zips"_s));
    const AdvertScanSummary summary = detector->scan();
    // The entry is read and classified, but with empty tables nothing reaches review.
    EXPECT_EQ(summary.classified, 1);
    EXPECT_EQ(summary.reviewed, 0);
    EXPECT_EQ(statuses, (QStringList{u"A.ZIP"_s, u"Done!!"_s}));
}

// Five ZIPs and a stray file; the curator answers every review in turn.
TEST_F(AdvertDetectorTest, ScriptedReviewTrainsAndSavesTheTablesItsAnswersName)
{
    const QByteArray advert = "CALL the board TONIGHT tonight\r\n";
    // edge is "call " plus 5000 times "modem ", 5 + 30000 bytes, padded with spaces to 51200;
    // overMax is one byte more, and the captions show EDGE.TXT reviewed while BIG.TXT is not.
    const QByteArray edge = "call " + QByteArray("modem ").repeated(5000);
    const QByteArray exactlyMax = edge + QByteArray(51200 - edge.size(), ' ');
    const QByteArray overMax = exactlyMax + ' ';
    const QByteArray closedAdvert = "call board zzclosed\r\n";
    const QByteArray laterAdvert = "call board zzlater zzlater\r\n";

    ZipBuilder a;
    a.add(u"ADVERT.TXT"_s, advert).add(u"BIG.TXT"_s, overMax).add(u"EDGE.TXT"_s, exactlyMax);
    // PROG.EXE holds advert words yet is not among the captions; README.TXT, holding the ham
    // sample, is not either.
    a.add(u"PROG.EXE"_s, QByteArray("MZ\x01\x02 call board call board", 26)).add(u"README.TXT"_s, kHamSample);
    ASSERT_TRUE(a.write(zipPath(u"A.ZIP"_s)));
    // Buried: names are shown without the top folder; "Uncle!" skips the rest of this ZIP.
    ZipBuilder b;
    // Folders are passed over: the folder 1DOCS sorts before the first advert.
    b.addFolder(u"GAME"_s).addFolder(u"GAME/1DOCS"_s).add(u"GAME/BBS.NFO"_s, advert).add(u"GAME/ZZZ.TXT"_s, advert);
    ASSERT_TRUE(b.write(zipPath(u"b.zip"_s)));
    // broken.zip gets a status line but no warning, and is left out of summary.zips.
    testutil::writeFile(zipPath(u"broken.zip"_s), "not a zip at all");
    // BAD.TXT is stored with a wrong CRC, so reading it fails and the warning names the ZIP and
    // the entry.
    ZipBuilder::Entry bad;
    bad.rawName = "BAD.TXT";
    bad.data = advert;
    bad.overrideCrc = true;
    bad.crc = 1;
    ZipBuilder c;
    c.add(u"AD2.TXT"_s, closedAdvert).add(bad);
    ASSERT_TRUE(c.write(zipPath(u"C.ZIP"_s)));
    ASSERT_TRUE(ZipBuilder().add(u"LATER.TXT"_s, laterAdvert).write(zipPath(u"sub/D.ZIP"_s)));
    // notes.txt is not a ZIP and never shows up in the statuses.
    testutil::writeFile(zipPath(u"notes.txt"_s), advert);

    auto detector = makeDetector(dir.filePath(u"zips/"_s));
    detector->trainSpam();
    detector->trainHam();
    statuses.clear();

    prompter.answerReview(ReviewAnswer::Spam);    // ADVERT.TXT
    prompter.answerReview(ReviewAnswer::NotSpam); // EDGE.TXT
    prompter.answerReview(ReviewAnswer::Uncle);   // GAME/BBS.NFO
    prompter.answerReview(ReviewAnswer::Closed);  // AD2.TXT
    prompter.answerReview(ReviewAnswer::Spam);    // LATER.TXT
    prompter.beforeAnswer = [this](const QString &caption) {
        // "YES, Spam!" saved the spam file before the next review came up.
        if (caption == u"A.ZIP \u203A EDGE.TXT"_s) {
            EXPECT_TRUE(spamFile().contains("0002 tonight\r"));
        }
    };
    const AdvertScanSummary summary = detector->scan();

    // Each review names its ZIP (below the scan folder) and the entry as listed.
    const QString sub = QDir::toNativeSeparators(u"sub/D.ZIP"_s);
    // The ZIP is named relative to the scan folder, then a '›', then the entry without its top
    // folder; ZZZ.TXT is never asked about after "Uncle!" on BBS.NFO.
    EXPECT_EQ(prompter.captions(),
              (QStringList{u"A.ZIP \u203A ADVERT.TXT"_s, u"A.ZIP \u203A EDGE.TXT"_s, u"b.zip \u203A BBS.NFO"_s,
                           u"C.ZIP \u203A AD2.TXT"_s, sub + u" \u203A LATER.TXT"_s}));
    // The entries answered "YES, Spam!", as stored in their ZIPs, for removal.
    EXPECT_EQ(detector->findings(),
              (std::vector<AdvertFinding>{{zipPath(u"A.ZIP"_s), u"ADVERT.TXT"_s, quint32(advert.size()),
                                           ZipBuilder::crc32(advert)},
                                          {zipPath(u"sub/D.ZIP"_s), u"LATER.TXT"_s, quint32(laterAdvert.size()),
                                           ZipBuilder::crc32(laterAdvert)}}));
    EXPECT_EQ(prompter.reviews[0].text, QString::fromLatin1(advert));
    // Statuses name the ZIP file only, D.ZIP and not sub/D.ZIP.
    EXPECT_EQ(statuses, (QStringList{u"A.ZIP"_s, u"b.zip"_s, u"broken.zip"_s, u"C.ZIP"_s, u"D.ZIP"_s, u"Done!!"_s}));
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{QDir::toNativeSeparators(zipPath(u"C.ZIP"_s)) + u"\r\nUnable to open file BAD.TXT"_s});
    // Four ZIPs counted: A.ZIP, b.zip, C.ZIP and D.ZIP; five reviews, one for each queued answer.
    EXPECT_EQ(summary.zips, 4);
    EXPECT_EQ(summary.reviewed, 5);

    // The files hold the samples plus exactly the texts the answers named.
    TokenTable spam;
    TokenTable ham;
    // "Spam" answers add ADVERT.TXT and LATER.TXT to spam, "NotSpam" adds EDGE.TXT to ham, and
    // "Uncle" and "Closed" add nothing.
    for (const QByteArray &text : {kSpamSampleOne, kSpamSampleTwo, advert, laterAdvert})
        Train(spam, text);
    for (const QByteArray &text : {kHamSample, exactlyMax})
        Train(ham, text);
    EXPECT_TRUE(testutil::sameBytes(encodeTokenFile(spam, AdvertDetector::kSpamMinCount), spamFile()));
    EXPECT_TRUE(testutil::sameBytes(encodeTokenFile(ham, AdvertDetector::kHamMinCount), hamFile()));
    EXPECT_TRUE(spamFile().contains("0002 zzlater\r"));
    EXPECT_FALSE(spamFile().contains("zzclosed") || hamFile().contains("zzclosed"));
    // Counts are written as four hexadecimal digits: 0x1388 is 5000.
    EXPECT_TRUE(hamFile().contains("1388 modem\r")); // 5000 times
}

} // namespace
