/*
 * Drives the advert window adQuellionDlg and its review popup CSpamPopupViewer with a scripted
 * prompter and ModalScript. The fixture points the spam and ham token files and sample folders
 * into a temporary folder. The tests load the token tables and run a scan whose review windows are
 * answered in the order they open. They then check what each table learned, which adverts are
 * listed, and what removal takes out of the ZIPs and puts in the junk archive.
 */
#include "ui/adQuellionDlg.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "common/ZipChecks.h"
#include "ui/CSpamPopupViewer.h"
#include "ui/UiTestSupport.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using uitest::ModalScript;

// Each test gets its own temporary settings, folder and prompter. The application is ensured once
// for the whole suite.
class AdQuellionWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { uitest::ensureApplication(); }

    AdQuellionWindow()
    {
        // dir is declared before paths, so the folder already exists when the paths are built from
        // it.
        paths.spamTokenFile = dir.filePath(u"spam.tok"_s);
        paths.hamTokenFile = dir.filePath(u"ham.tok"_s);
        paths.spamSamples = dir.filePath(u"spam"_s);
        paths.hamSamples = dir.filePath(u"ham"_s);
    }

    TempSettings store;
    QTemporaryDir dir;
    AdvertPaths paths;
    ScriptedPrompter prompter;
};

TEST_F(AdQuellionWindow, OpensWithItsCaptionsAndSaysWhenTheDatabaseIsLoaded)
{
    adQuellionDlg window(paths, u"/zips/"_s, prompter);
    window.show();
    EXPECT_EQ(window.windowTitle(), u"Ad Quellion"_s);
    QStringList captions;
    // Sorting makes the check independent of layout order, and both Change buttons appear.
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        captions << button->text();
    captions.sort();
    EXPECT_EQ(captions, (QStringList{u"Browse"_s, u"Cancel"_s, u"Change"_s, u"Change"_s, u"Go!"_s, u"Load database"_s,
                                     u"OK"_s, u"Remove from these ZIPs"_s, u"Train HAM"_s, u"Train SPAM"_s}));
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
    EXPECT_EQ(window.databaseLabel()->text(), u"Database not loaded"_s);
    EXPECT_EQ(window.folderLabel()->text(), u"/zips/"_s);
    // The sample folders the training reads are in view, and can be changed there.
    EXPECT_EQ(window.spamSamplesLabel()->text(), paths.spamSamples);
    EXPECT_EQ(window.hamSamplesLabel()->text(), paths.hamSamples);
    // The chooser answers without a trailing slash, and both the label and paths() get one added.
    prompter.answerChooser(dir.filePath(u"adverts"_s));
    window.spamSamplesButton()->click();
    EXPECT_EQ(window.spamSamplesLabel()->text(), dir.filePath(u"adverts/"_s));
    EXPECT_EQ(window.paths().spamSamples, dir.filePath(u"adverts/"_s));
    EXPECT_FALSE(window.removeButton()->isEnabled()); // nothing found yet

    // No token file has been written, yet loading gives two warnings and still reports the
    // database loaded.
    window.loadButton()->click();
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning).size(), 2);
    EXPECT_EQ(window.databaseLabel()->text(), u"Database loaded"_s);

    // Browse also appends the slash, and scanFolder() returns the same path the label shows.
    prompter.answerChooser(dir.filePath(u"picked"_s));
    window.browseButton()->click();
    EXPECT_EQ(window.folderLabel()->text(), dir.filePath(u"picked/"_s));
    EXPECT_EQ(window.scanFolder(), dir.filePath(u"picked/"_s));
}

// The scan waits in the review window; its answer is what the tables learn.
TEST_F(AdQuellionWindow, ReviewWindowShowsTheAdvertAndItsButtonsDecide)
{
    // Each token line is a four-digit count, a blank, a word and a lone CR.
    testutil::writeFile(paths.spamTokenFile, "0003 call\r0002 sysop\r");
    ZipBuilder().add(u"GAME/BBS.TXT"_s, "Call our board\r\nfor more files").write(dir.filePath(u"zips/A.ZIP"_s));
    ZipBuilder().add(u"AD.TXT"_s, "ask the sysop").write(dir.filePath(u"zips/B.ZIP"_s));
    adQuellionDlg window(paths, dir.filePath(u"zips/"_s), prompter);
    window.show();
    window.loadButton()->click();

    ModalScript script;
    // The first step answers the window for BBS.TXT in A.ZIP, and the second closes the one for
    // AD.TXT in B.ZIP. Both have run by the time the Go! click returns.
    script
        .then<CSpamPopupViewer>([&window](CSpamPopupViewer *viewer) {
            // The title drops the entry's GAME folder, and the shown text has LF where the file
            // has CRLF.
            EXPECT_EQ(viewer->windowTitle(), u"A.ZIP \u203A BBS.TXT"_s);
            EXPECT_EQ(viewer->edit()->toPlainText(), u"Call our board\nfor more files"_s);
            EXPECT_EQ(viewer->edit()->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
            EXPECT_EQ(viewer->spamButton()->text(), u"YES, Spam!"_s);
            EXPECT_EQ(viewer->notSpamButton()->text(), u"NOT Spam"_s);
            EXPECT_EQ(viewer->uncleButton()->text(), u"Uncle!"_s);
            EXPECT_EQ(window.scanLabel()->text(), u"A.ZIP"_s); // shown while the scan runs
            viewer->notSpamButton()->click();
        })
        .then<CSpamPopupViewer>([](CSpamPopupViewer *viewer) { viewer->reject(); });
    window.goButton()->click();

    EXPECT_TRUE(script.finished());
    // The ham file gains a count of 1 each for call, board, more and files, lower-cased, with no
    // line for our or for. The spam file keeps its exact bytes.
    EXPECT_EQ(window.scanLabel()->text(), u"Done!!"_s);
    // "NOT Spam" taught the ham table; closing the second window taught nothing.
    EXPECT_TRUE(testutil::sameBytes("0001 more\r0001 files\r0001 call\r0001 board\r",
                                    testutil::readFile(paths.hamTokenFile)));
    EXPECT_EQ(testutil::readFile(paths.spamTokenFile), QByteArray("0003 call\r0002 sysop\r"));
}

// Confirmed adverts are listed with their ZIPs after the run; "Remove from
// these ZIPs" takes the selected ones out, a copy going to the junk archive.
TEST_F(AdQuellionWindow, ConfirmedAdvertsAreListedAndRemovedFromTheirZips)
{
    testutil::writeFile(paths.spamTokenFile, "0003 call\r0002 sysop\r");
    ZipBuilder()
        .add(u"GAME/BBS.TXT"_s, "Call our board")
        .add(u"GAME/GAME.EXE"_s, QByteArray("MZ\0\1", 4))
        .write(dir.filePath(u"zips/A.ZIP"_s));
    ZipBuilder()
        .add(u"AD.TXT"_s, "ask the sysop")
        .add(u"KEEP.TXT"_s, "call the sysop")
        .write(dir.filePath(u"zips/B.ZIP"_s));
    const QString junk = dir.filePath(u"junk/junk.rar"_s);
    // The extra AdvertJunk argument names the archive that receives removed files, along with a
    // work folder.
    adQuellionDlg window(paths, dir.filePath(u"zips/"_s), prompter, AdvertJunk{junk, dir.filePath(u"work"_s)});
    window.show();
    window.loadButton()->click();

    ModalScript script;
    // Every review window is marked as spam. The resulting list names BBS.TXT, AD.TXT and
    // KEEP.TXT.
    const auto spam = [](CSpamPopupViewer *viewer) { viewer->spamButton()->click(); };
    script.then<CSpamPopupViewer>(spam).then<CSpamPopupViewer>(spam).then<CSpamPopupViewer>(spam);
    window.goButton()->click();
    ASSERT_TRUE(script.finished());

    ListTable &list = window.advertTable();
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.cell(0, 1), u"A.ZIP"_s);
    // Entry paths in the list use backslashes. Every row starts selected, and the remove button is
    // now enabled.
    EXPECT_EQ(list.cell(0, 2), u"GAME\\BBS.TXT"_s);
    EXPECT_EQ(list.cell(2, 2), u"KEEP.TXT"_s);
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(window.removeButton()->isEnabled());

    list.deselect(2); // the curator keeps this one
    // The confirmation is asked during the click, so its answer is queued first.
    prompter.answerQuestion(true);
    window.removeButton()->click();

    const QStringList questions = prompter.texts(ScriptedPrompter::Kind::Question);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(u"Remove 2 advert file(s) from 2 ZIP(s)?"_s));
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Information),
              QStringList{u"Removed 2 advert file(s) from 2 ZIP(s)."_s});
    // Each ZIP keeps only what was not removed. The junk archive gets the two removed files under
    // bare names, without the GAME folder.
    EXPECT_EQ(testutil::zipEntryNames(dir.filePath(u"zips/A.ZIP"_s)), QStringList{u"GAME\\GAME.EXE"_s});
    EXPECT_EQ(testutil::zipEntryNames(dir.filePath(u"zips/B.ZIP"_s)), QStringList{u"KEEP.TXT"_s});
    EXPECT_EQ(testutil::zipEntryNames(junk), (QStringList{u"BBS.TXT"_s, u"AD.TXT"_s}));
    // What was not removed stays listed.
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.cell(0, 2), u"KEEP.TXT"_s);
}

// One way of closing the review popup: a label that names the generated test, the action to
// perform, and the exec() code it must give.
struct ButtonCase
{
    const char *label;
    std::function<void(CSpamPopupViewer *)> press;
    int result;
};

// Derives from the window fixture so the application exists before the popup is built.
class SpamPopupResults : public AdQuellionWindow, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(SpamPopupResults, EachWayOfClosingGivesItsResult)
{
    CSpamPopupViewer viewer(u"X.TXT"_s, u"text"_s);
    ModalScript script;
    script.then<CSpamPopupViewer>(GetParam().press);
    // exec() blocks until the scripted action closes the popup, then returns that action's code.
    EXPECT_EQ(viewer.exec(), GetParam().result);
}

// Spam, not spam and Uncle! give 1, 2 and 3, and simply closing the window gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SpamPopupResults,
    ::testing::Values(ButtonCase{"yes_spam", [](CSpamPopupViewer *v) { v->spamButton()->click(); }, 1},
                      ButtonCase{"not_spam", [](CSpamPopupViewer *v) { v->notSpamButton()->click(); }, 2},
                      ButtonCase{"uncle", [](CSpamPopupViewer *v) { v->uncleButton()->click(); }, 3},
                      ButtonCase{"closed", [](CSpamPopupViewer *v) { v->close(); }, 0}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
