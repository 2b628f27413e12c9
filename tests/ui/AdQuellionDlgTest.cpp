#include "ui/adQuellionDlg.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "ui/CSpamPopupViewer.h"
#include "ui/UiTestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using uitest::ModalScript;

class AdQuellionWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { uitest::ensureApplication(); }

    AdQuellionWindow()
    {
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
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        captions << button->text();
    captions.sort();
    EXPECT_EQ(captions, (QStringList{u"Browse"_s, u"Cancel"_s, u"Go!"_s, u"Load database"_s, u"OK"_s, u"Train HAM"_s,
                                     u"Train SPAM"_s}));
    EXPECT_EQ(window.databaseLabel()->text(), u"Database not loaded"_s);
    EXPECT_EQ(window.folderLabel()->text(), u"/zips/"_s);

    window.loadButton()->click();
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning).size(), 2);
    EXPECT_EQ(window.databaseLabel()->text(), u"Database loaded"_s);

    prompter.answerChooser(dir.filePath(u"picked"_s));
    window.browseButton()->click();
    EXPECT_EQ(window.folderLabel()->text(), dir.filePath(u"picked/"_s));
    EXPECT_EQ(window.scanFolder(), dir.filePath(u"picked/"_s));
}

// The scan waits in the review window; its answer is what the tables learn.
TEST_F(AdQuellionWindow, ReviewWindowShowsTheAdvertAndItsButtonsDecide)
{
    testutil::writeFile(paths.spamTokenFile, "0003 call\r0002 sysop\r");
    ZipBuilder().add(u"GAME/BBS.TXT"_s, "Call our board\r\nfor more files").write(dir.filePath(u"zips/A.ZIP"_s));
    ZipBuilder().add(u"AD.TXT"_s, "ask the sysop").write(dir.filePath(u"zips/B.ZIP"_s));
    adQuellionDlg window(paths, dir.filePath(u"zips/"_s), prompter);
    window.show();
    window.loadButton()->click();

    ModalScript script;
    script
        .then<CSpamPopupViewer>([&window](CSpamPopupViewer *viewer) {
            EXPECT_EQ(viewer->windowTitle(), u"BBS.TXT"_s);
            EXPECT_EQ(viewer->edit()->toPlainText(), u"Call our board\nfor more files"_s);
            EXPECT_EQ(viewer->spamButton()->text(), u"YES, Spam!"_s);
            EXPECT_EQ(viewer->notSpamButton()->text(), u"NOT Spam"_s);
            EXPECT_EQ(viewer->uncleButton()->text(), u"Uncle!"_s);
            EXPECT_EQ(window.scanLabel()->text(), u"A.ZIP"_s); // shown while the scan runs
            viewer->notSpamButton()->click();
        })
        .then<CSpamPopupViewer>([](CSpamPopupViewer *viewer) { viewer->reject(); });
    window.goButton()->click();

    EXPECT_TRUE(script.finished());
    EXPECT_EQ(window.scanLabel()->text(), u"Done!!"_s);
    // "NOT Spam" taught the ham table; closing the second window taught nothing.
    EXPECT_TRUE(testutil::sameBytes("0001 more\r0001 files\r0001 call\r0001 board\r",
                                    testutil::readFile(paths.hamTokenFile)));
    EXPECT_EQ(testutil::readFile(paths.spamTokenFile), QByteArray("0003 call\r0002 sysop\r"));
}

struct ButtonCase
{
    const char *label;
    std::function<void(CSpamPopupViewer *)> press;
    int result;
};

class SpamPopupResults : public AdQuellionWindow, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(SpamPopupResults, EachWayOfClosingGivesItsResult)
{
    CSpamPopupViewer viewer(u"X.TXT"_s, u"text"_s);
    ModalScript script;
    script.then<CSpamPopupViewer>(GetParam().press);
    EXPECT_EQ(viewer.exec(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpamPopupResults,
    ::testing::Values(ButtonCase{"yes_spam", [](CSpamPopupViewer *v) { v->spamButton()->click(); }, 1},
                      ButtonCase{"not_spam", [](CSpamPopupViewer *v) { v->notSpamButton()->click(); }, 2},
                      ButtonCase{"uncle", [](CSpamPopupViewer *v) { v->uncleButton()->click(); }, 3},
                      ButtonCase{"closed", [](CSpamPopupViewer *v) { v->close(); }, 0}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
