/*
 * Checks how files are shown. ShowFileContent picks the text viewer or the hex viewer for a file,
 * the hex viewer's Strings button opens a text viewer, and files over one MiB get a progress
 * window that closes before the viewer appears. ViewZipFile extracts the first selected entry of a
 * scanned ZIP into a work folder and shows it. Modal viewers are answered by ModalScript steps
 * that record each window into a Shown list and close it, so tests assert on what was shown once
 * the call returns. TextViewerSearch drives the text viewer's search and F3 handling directly on a
 * non-modal instance.
 */
#include "base/ListTable.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "core/CurationSession.h"
#include "core/FileViewing.h"
#include "reports/FileDump.h"
#include "ui/CPopupViewerDlg.h"
#include "ui/CPopupViewerTxtDlg.h"
#include "ui/FileViewers.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowDialogs.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using uitest::ensureApplication;
using uitest::ModalScript;

// What a viewer showed before the script closed it.
struct Shown
{
    // Set by the recorder that saw the window, so a test can tell which viewer opened.
    QString kind; // "hex" or "text"
    QString title;
    QString text;
};

class ViewerDialogs : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // Writes bytes into the test's own temporary folder and returns the full path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        testutil::writeFile(path, bytes);
        return path;
    }

    // Records a text viewer and closes it.
    std::function<void(CPopupViewerTxtDlg *)> recordText(std::vector<Shown> &shown)
    {
        // shown is captured by reference, so the vector must outlive the script that runs this
        // step.
        return [&shown](CPopupViewerTxtDlg *d) {
            shown.push_back({QStringLiteral("text"), d->windowTitle(), d->text()});
            d->closeButton()->click();
        };
    }
    // Records a hex viewer, checks its header, and closes it by "Strings" or Escape.
    std::function<void(CPopupViewerDlg *)> recordHex(std::vector<Shown> &shown, bool pressStrings)
    {
        // With pressStrings, the Strings click opens a text viewer, so the script then needs a
        // text step. Without it, the viewer is rejected and nothing else opens.
        return [&shown, pressStrings](CPopupViewerDlg *d) {
            EXPECT_EQ(d->headerText(), FileDump::hexHeader());
            EXPECT_TRUE(d->edit()->isReadOnly());
            shown.push_back({QStringLiteral("hex"), d->windowTitle(), d->text()});
            if (pressStrings)
                d->stringsButton()->click();
            else
                d->reject();
        };
    }

    QTemporaryDir m_dir;
    // Receives the message and progress calls of the code under test and records them for the
    // checks.
    ScriptedPrompter m_prompter;
};

TEST_F(ViewerDialogs, TextFileOpensInTextViewerWithItsTitle)
{
    // \xe9 is é in Windows-1252; CR LF and the bare LF must both become a plain newline in the
    // viewer.
    const QString path = write(QStringLiteral("readme.txt"), QByteArray("Line\tone\r\nLine two\n\xe9t\xe9"));
    std::vector<Shown> shown;
    ModalScript script;
    script.then<CPopupViewerTxtDlg>(recordText(shown));

    // The final false means not quiet; the large-file test shows quiet mode suppresses the
    // progress window.
    EXPECT_TRUE(ShowFileContent(path, QStringLiteral("GAME\\README.TXT"), m_prompter, false));

    EXPECT_TRUE(script.finished());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("GAME\\README.TXT"));
    // Bytes are Windows-1252 text; line ends become the edit's own.
    EXPECT_EQ(shown[0].text, QStringLiteral("Line\tone\nLine two\n\u00e9t\u00e9"));
}

TEST_F(ViewerDialogs, BinaryFileOpensInHexViewerAndClosesWithoutStrings)
{
    QByteArray bytes;
    // Twenty bytes 0 to 19 make one full dump line of 16 bytes and a second line of 4.
    for (char c = 0; c < 20; ++c)
        bytes.append(c);
    const QString path = write(QStringLiteral("data.bin"), bytes);
    std::vector<Shown> shown;
    ModalScript script;
    script.then<CPopupViewerDlg>(recordHex(shown, false));

    EXPECT_TRUE(ShowFileContent(path, QStringLiteral("DATA.BIN"), m_prompter, false));

    EXPECT_TRUE(script.finished());
    ASSERT_EQ(shown.size(), 1u); // no strings list without the button
    EXPECT_EQ(shown[0].kind, QStringLiteral("hex"));
    EXPECT_EQ(shown[0].title, QStringLiteral("DATA.BIN"));
    // Splitting gives exactly two parts, so the dump ends without a trailing newline.
    const QStringList lines = shown[0].text.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    // A full line is an 8-digit hex offset and two spaces, then two groups of eight bytes joined
    // by " - ", three spaces, and one character per byte, with unprintable bytes shown as dots.
    EXPECT_EQ(lines[0],
              QStringLiteral("00000000  00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F   ................"));
    // The short last line stops after its bytes: there is no padding and no character column.
    EXPECT_EQ(lines[1], QStringLiteral("00000010  10 11 12 13 "));
}

TEST_F(ViewerDialogs, StringsButtonOpensTextViewerTitledWithTheEntry)
{
    // Nine bytes with NUL separators: the strings list keeps "HELLO" and drops the two-letter
    // "HI".
    const QString path = write(QStringLiteral("hello.bin"), QByteArray("HELLO\0HI\0", 9));
    std::vector<Shown> shown;
    ModalScript script;
    script.then<CPopupViewerDlg>(recordHex(shown, true)).then<CPopupViewerTxtDlg>(recordText(shown));

    EXPECT_TRUE(ShowFileContent(path, QStringLiteral("HELLO.BIN"), m_prompter, false));

    EXPECT_TRUE(script.finished());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, QStringLiteral("text"));
    // The entry's name, not the workspace file it was extracted to.
    EXPECT_EQ(shown[1].title, QStringLiteral("HELLO.BIN"));
    EXPECT_EQ(shown[1].text, QStringLiteral("HELLO\n")); // HI is too short
}

TEST_F(ViewerDialogs, UnreadableFileShowsNothing)
{
    // With no steps queued, any window that opens fails the test and is closed.
    ModalScript script; // any window fails the test
    // An unreadable file makes ShowFileContent return false without sending any message through
    // the prompter.
    EXPECT_FALSE(ShowFileContent(m_dir.filePath(QStringLiteral("absent")), QStringLiteral("X"), m_prompter, false));
    EXPECT_TRUE(m_prompter.messages.empty());
}

TEST_F(ViewerDialogs, LargeFilesGetProgressWindowClosedBeforeTheViewer)
{
    struct Case
    {
        const char *name;
        qsizetype size;
        bool quiet;
        QStringList expectedLog;
    };
    const QStringList openAndClose{QStringLiteral("open|Creating display...|"), QStringLiteral("close")};
    // Progress appears only above 1048576 bytes, and never in quiet mode.
    const std::vector<Case> cases{
        {"exactly 1 MiB: no progress", 1048576, false, {}},
        {"one byte more: progress", 1048577, false, openAndClose},
        {"quiet mode: no progress", 1048577, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        // Short lines: one megabyte-long line would only slow the edit down.
        QByteArray bytes =
            QByteArray("abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz\r\n").repeated(c.size / 64 + 1);
        bytes.truncate(c.size);
        const QString path = write(QStringLiteral("big.txt"), bytes);
        int windowsOpenWhileShown = -1;
        ModalScript script;
        script.then<CPopupViewerTxtDlg>([&](CPopupViewerTxtDlg *d) {
            // Read while the viewer is up. It must be 0: the progress window has to close before
            // the viewer shows.
            windowsOpenWhileShown = prompter.openProgressWindows;
            d->reject();
        });
        EXPECT_TRUE(ShowFileContent(path, QStringLiteral("BIG.TXT"), prompter, c.quiet));
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(prompter.progressLog, c.expectedLog);
        EXPECT_EQ(windowsOpenWhileShown, 0);
    }
}

TEST_F(ViewerDialogs, HexViewerFocusDropsTheSelection)
{
    // 64 zero bytes make four full dump lines.
    CPopupViewerDlg viewer(FileDump::hexDump(QByteArray(64, '\0')), QStringLiteral("T"));
    viewer.show();
    viewer.stringsButton()->setFocus();
    viewer.edit()->selectAll();
    ASSERT_TRUE(viewer.edit()->textCursor().hasSelection());
    // The focus-in event is sent straight to the edit, and the viewer is expected to drop the
    // selection on it.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(viewer.edit(), &focusIn);
    EXPECT_FALSE(viewer.edit()->textCursor().hasSelection());
}

// ---- the text viewer's search ------------------------------------------------

class TextViewerSearch : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // Matches at 4 (DOS), 14 (dos) and 30 (Dos); the CR LF is one position in the edit.
    CPopupViewerTxtDlg m_viewer{QStringLiteral("Run DOS here, dos again.\r\nMore Dos"), QString()};
};

TEST_F(TextViewerSearch, FindsEachMatchThenMissesOnceAndStartsAgainAtTheTop)
{
    // An empty title gives the default "File view".
    EXPECT_EQ(m_viewer.windowTitle(), QStringLiteral("File view"));
    m_viewer.searchField()->setText(QStringLiteral("dos"));
    struct Step
    {
        bool found;
        qsizetype start;
        const char *selected;
    };
    // Matching ignores case. After a miss the selection is kept, and the following search wraps to
    // the first match at 4.
    const std::vector<Step> steps{
        {true, 4, "DOS"},  {true, 14, "dos"},
        {true, 30, "Dos"}, {false, 30, "Dos"}, // past the last match: nothing found, selection kept
        {true, 4, "DOS"},                      // and the next search starts at the top
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_viewer.search(), steps[i].found);
        EXPECT_EQ(m_viewer.selectionStart(), steps[i].start);
        EXPECT_EQ(m_viewer.selectedText(), QLatin1String(steps[i].selected));
    }
}

TEST_F(TextViewerSearch, SearchButtonSearchesAndEmptyFieldDoesNothing)
{
    // With an empty field the button selects nothing.
    m_viewer.searchButton()->click();
    EXPECT_FALSE(m_viewer.edit()->textCursor().hasSelection());
    m_viewer.searchField()->setText(QStringLiteral("AGAIN"));
    m_viewer.searchButton()->click();
    // "AGAIN" finds the lowercase "again", so the button search also ignores case.
    EXPECT_EQ(m_viewer.selectedText(), QStringLiteral("again"));
}

TEST_F(TextViewerSearch, TextShowsInAFixedPitchFont) { EXPECT_TRUE(QFontInfo(m_viewer.edit()->font()).fixedPitch()); }

// A press and release that both arrive before any poll must still search once each, and must leave
// the key marked up.
TEST_F(TextViewerSearch, EachQuickTapOfF3Searches)
{
    m_viewer.show();
    m_viewer.searchField()->setText(QStringLiteral("dos"));
    // Pressed and released before any poll of the key.
    QTest::keyClick(m_viewer.searchField(), Qt::Key_F3);
    EXPECT_EQ(m_viewer.selectionStart(), 4);
    EXPECT_FALSE(m_viewer.f3Down());
    QTest::keyClick(m_viewer.edit(), Qt::Key_F3);
    EXPECT_EQ(m_viewer.selectionStart(), 14);
}

TEST_F(TextViewerSearch, HeldF3RepeatsTheSearchUntilReleased)
{
    m_viewer.show(); // the key is watched while the window is open
    m_viewer.searchField()->setText(QStringLiteral("dos"));
    // pollF3 reports whether it searched; with the key up it does nothing.
    EXPECT_FALSE(m_viewer.pollF3());

    // The press searches; every poll while the key is down searches again.
    QTest::keyPress(m_viewer.searchField(), Qt::Key_F3);
    EXPECT_TRUE(m_viewer.f3Down());
    EXPECT_EQ(m_viewer.selectionStart(), 4);
    EXPECT_TRUE(m_viewer.pollF3());
    EXPECT_EQ(m_viewer.selectionStart(), 14);
    // The window system's repeated presses do not search on their own.
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(m_viewer.edit(), &repeatPress);
    EXPECT_EQ(m_viewer.selectionStart(), 14);

    // The window system's repeat releases do not end the hold.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_F3, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(m_viewer.edit(), &repeatRelease);
    EXPECT_TRUE(m_viewer.f3Down());

    QTest::keyRelease(m_viewer.edit(), Qt::Key_F3);
    EXPECT_FALSE(m_viewer.f3Down());
    EXPECT_FALSE(m_viewer.pollF3());
    EXPECT_EQ(m_viewer.selectionStart(), 14);
}

// A press in a different window must not mark the viewer's key as held.
TEST_F(TextViewerSearch, F3InAnotherWindowIsNotSeen)
{
    m_viewer.show();
    QLineEdit other;
    other.show();
    QTest::keyPress(&other, Qt::Key_F3);
    EXPECT_FALSE(m_viewer.f3Down());
}

// ---- View File -----------------------------------------------------------------

class ViewZipFileTest : public ViewerDialogs
{
protected:
    // game.zip, shown: a warning row for its common folder, then DATA and README.TXT.
    void SetUp() override
    {
        // The entries share the GAME folder, and the file list is expected to show a warning row
        // for that folder ahead of DATA and README.TXT.
        ZipBuilder zip;
        zip.add(QStringLiteral("GAME/README.TXT"), QByteArray("Hello\r\n"));
        zip.add(QStringLiteral("GAME/DATA"), QByteArray("\x01\x02", 2));
        m_zip = m_dir.filePath(QStringLiteral("game.zip"));
        ASSERT_TRUE(zip.write(m_zip));
        m_work = m_dir.filePath(QStringLiteral("work"));
        // zipFolder ends with a slash. The file's row is appended and showZipFiles(0) fills the
        // file list from it.
        m_session.scan().zipFolder = m_dir.path() + u'/';
        m_session.scan().zipRows().append(QStringLiteral("game.zip"));
        m_session.scan().showZipFiles(0);
    }
    // Selects the rows whose name cell is one of names.
    void select(const QStringList &names)
    {
        ListTable &files = m_session.fileList();
        files.deselectAll();
        for (int row = 0; row < files.rowCount(); ++row) {
            if (names.contains(files.cell(row, 1)))
                files.select(row);
        }
    }
    bool view(bool datView = false)
    {
        // Dialogs are built fresh, without a parent window, for each call.
        WindowDialogs dialogs(m_session, m_prompter, nullptr);
        return ViewZipFile(datView, m_session.scan(), m_session.fileList(), m_work, m_prompter, dialogs);
    }

    // Built after the base class's m_dir and m_prompter, which its constructor uses.
    CurationSession m_session{m_dir.path(), m_prompter};
    QString m_zip;
    QString m_work;
};

TEST_F(ViewZipFileTest, FirstSelectedRowIsExtractedWithItsCommonFolderAndShown)
{
    select({QStringLiteral("README")});
    std::vector<Shown> shown;
    ModalScript script;
    script.then<CPopupViewerTxtDlg>(recordText(shown));

    EXPECT_TRUE(view());

    EXPECT_TRUE(script.finished());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("GAME\\README.TXT"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Hello\n"));
    // The entry's bytes land unchanged, CR LF included, in tmpfile.xyz under the work folder.
    EXPECT_EQ(testutil::readFile(m_work + QStringLiteral("/tmpfile.xyz")), QByteArray("Hello\r\n"));
}

TEST_F(ViewZipFileTest, NameWithoutTypeIsTheStoredName)
{
    // With DATA and README both selected, only the first selected row, DATA, is shown.
    select({QStringLiteral("DATA"), QStringLiteral("README")});
    std::vector<Shown> shown;
    ModalScript script;
    script.then<CPopupViewerDlg>(recordHex(shown, false));

    EXPECT_TRUE(view());

    ASSERT_EQ(shown.size(), 1u);
    // An entry without a type keeps its stored name in the title.
    EXPECT_EQ(shown[0].title, QStringLiteral("GAME\\DATA"));
}

TEST_F(ViewZipFileTest, NothingHappensInDatViewForMissingFilesOrWithoutSelection)
{
    // The ZIP matched to a game that has one more file.
    FileRecord readme;
    readme.name = QStringLiteral("README.TXT");
    readme.size = 7;
    readme.crc = ZipBuilder::crc32("Hello\r\n");
    FileRecord lacking;
    lacking.name = QStringLiteral("LACKING.EXE");
    lacking.size = 3;
    lacking.crc = ZipBuilder::crc32("abc");
    m_session.catalogue().addGame(QStringLiteral("Game.zip"), {readme, lacking}, 0);
    RowVerdict verdict;
    verdict.match = RowMatch::MissingFiles;
    verdict.gameId = 0;
    verdict.gameName = QStringLiteral("Game.zip");
    // The row is copied, changed and stored back, then showZipFiles runs again so the file list is
    // rebuilt from the new verdict.
    ZipRow matched = *m_session.scan().zipRows().at(0);
    matched.state = ZipRow::State::Judged;
    matched.verdict = verdict;
    m_session.scan().zipRows().store(0, matched);
    m_session.scan().showZipFiles(0);

    ModalScript script; // any window fails the test
    m_session.fileList().deselectAll();
    EXPECT_FALSE(view()); // nothing selected
    select({QStringLiteral("LACKING")});
    ASSERT_EQ(m_session.fileList().selectedRows().size(), 1u);
    EXPECT_FALSE(view()); // a file the ZIP lacks
    select({QStringLiteral("README")});
    // In the DAT view the rows are catalogue files, so even a present file is not extracted.
    EXPECT_FALSE(view(true)); // the DAT view lists catalogue files
    EXPECT_TRUE(m_prompter.messages.empty());
}

TEST_F(ViewZipFileTest, EntryThatCannotBeExtractedGivesTheOldMethodWarning)
{
    select({QStringLiteral("README")});
    // Once the ZIP is deleted extraction fails, and the only output is the warning about old
    // compression methods.
    ASSERT_TRUE(QFile::remove(m_zip));
    ModalScript script;
    EXPECT_FALSE(view());
    EXPECT_EQ(m_prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{
                  QStringLiteral("Failed to open/extract file.  zip might be using a very old compression method.")});
}

} // namespace
