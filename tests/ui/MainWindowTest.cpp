/*
 * Drives the main window and its dialogs against a fixture that writes three ZIPs and a four-game
 * DAT into a temporary folder, stores the folder settings, then builds the application, prepares
 * its session and shows the window. Each test acts through real key or mouse events, or through
 * CommandId commands run on the window or a dialog. It then reads the session's ListTables (zip,
 * file and game lists) and the views' models to check cell text, colours, selection, tooltips and
 * enabled menu items. Prompts are answered ahead of time through the ScriptedPrompter, so an
 * answer must be queued before the command that asks. Two tests without the fixture check the
 * colour legend's wording and the encoding of stored layout records.
 */
#include "app/CTarvolendApp.h"
#include "archive/ZipListing.h"
#include "audit/AuditTypes.h"
#include "audit/DescribedRow.h"
#include "audit/EntryMatcher.h"
#include "audit/FileVerdicts.h"
#include "base/Settings.h"
#include "catalogue/CatalogueTypes.h"
#include "catalogue/DatReader.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "ui/CColourLegendDlg.h"
#include "ui/CDATFileInfoDlg.h"
#include "ui/CSettingsandTools.h"
#include "ui/CSortListCtrl.h"
#include "ui/CTarvolendDlg.h"
#include "ui/CommandActions.h"
#include "ui/LayoutRecords.h"
#include "ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <tuple>

namespace {

// Builds DAT text: a header block, then one game block per outer pair, with one file line per
// (name, content) pair giving the content's byte size and its CRC-32. The CRC is written as
// lowercase hex left-padded with zeros to eight characters, so a value whose hex form is 1a2b3 is
// written 00001a2b. Every line ends in CRLF.
QByteArray datText(const QList<QPair<QString, QList<QPair<QString, QByteArray>>>> &games)
{
    QByteArray text = "\xEF\xBB\xBFTarvolend (\r\n\tName:Test\r\n\tDescription: d\r\n\tVersion: 1\r\n\tDate: 2024\r\n"
                      "\tAuthor: a\r\n\tHomepage: h\r\n\tComment: c\r\n";
    for (const auto &game : games) {
        // Game names are written in quotes and file names bare; each file name used below has no
        // spaces.
        text += "\r\ngame (\r\n\tname \"" + game.first.toUtf8() + "\"\r\n";
        for (const auto &file : game.second)
            text += "\tfile ( name " + file.first.toUtf8() + " size " + QByteArray::number(file.second.size())
                    + " date 2000/01/01 12:00:00 crc "
                    + QByteArray::number(ZipBuilder::crc32(file.second), 16).rightJustified(8, '0') + " )\r\n";
        text += ")\r\n";
    }
    return text;
}

// A collection of three ZIPs against a DAT of three games: one perfect, one
// misnamed, one missing a file; plus a game nobody has.
class MainWindow : public ::testing::Test
{
protected:
    // The collection and the settings are written before the app exists, so preparing the session
    // can list the stored folder and load the stored DAT.
    void SetUp() override
    {
        // Widgets can only be made once a QApplication exists.
        uitest::ensureApplication();
        const QString zips = m_dir.path() + QStringLiteral("/zips");
        ZipBuilder()
            .add(QStringLiteral("A.EXE"), "alpha-exe")
            .add(QStringLiteral("A.DOC"), "alpha-doc")
            .write(zips + QStringLiteral("/Alpha (1990)(Maker).zip"));
        ZipBuilder().add(QStringLiteral("B.EXE"), "beta-exe").write(zips + QStringLiteral("/beta.zip"));
        ZipBuilder().add(QStringLiteral("C.EXE"), "gamma-exe").write(zips + QStringLiteral("/Gamma (1992)(Maker).zip"));
        const QString dat = m_dir.path() + QStringLiteral("/test.dat");
        testutil::writeFile(dat,
                            datText({
                                {QStringLiteral("Alpha (1990)(Maker).zip"),
                                 {{QStringLiteral("A.EXE"), "alpha-exe"}, {QStringLiteral("A.DOC"), "alpha-doc"}}},
                                {QStringLiteral("Beta (1991)(Maker).zip"), {{QStringLiteral("B.EXE"), "beta-exe"}}},
                                {QStringLiteral("Gamma (1992)(Maker).zip"),
                                 {{QStringLiteral("C.EXE"), "gamma-exe"}, {QStringLiteral("C.TXT"), "gamma-txt"}}},
                                {QStringLiteral("Delta (1993)(Maker).zip"), {{QStringLiteral("D.EXE"), "delta"}}},
                            }));
        // The ignore file is written into the same folder that is stored below as the working
        // folder.
        testutil::writeFile(m_dir.path() + QStringLiteral("/TLignore.ini"), "min_filesize = -1\r\n");
        // The ZIP folder is stored with a trailing slash; the browse test expects a chosen folder
        // to be stored in the same form.
        storeSetting(QStringLiteral("zipFolders"), zips + u'/');
        storeSetting(QStringLiteral("datFolders"), dat);
        // With auto-load on, the stored DAT is read while the session is prepared, so the first
        // test finds four games without loading anything.
        storeSetting(QStringLiteral("autoLoadDAT"), QStringLiteral("1"));
        storeSetting(QStringLiteral("workingFolder"), m_dir.path());
        m_app = std::make_unique<CTarvolendApp>(m_dir.path(), m_prompter);
        // prepare runs before the window is built, so the window opens over lists that are already
        // filled: the first test sees three model rows.
        m_app->session.prepare();
        m_window = std::make_unique<CTarvolendDlg>(m_app->session, m_prompter);
        m_window->show();
    }

    // Linear search for the first row whose cell in the given column equals the text exactly;
    // returns -1 when none does, which several tests check with ASSERT_GE before using the row.
    int rowOf(const ListTable &table, int column, const QString &text) const
    {
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.cell(r, column) == text)
                return r;
        return -1;
    }

    CurationSession &session() { return m_app->session; }

    // Keeps each enabled action's text in menu order and drops the disabled ones, so comparing a
    // whole list checks both which actions are enabled and their order.
    QStringList enabledActions(QMenu *menu) const
    {
        QStringList out;
        for (QAction *a : menu->actions())
            if (a->isEnabled())
                out << a->text();
        return out;
    }

    // Declared first, so it is destroyed last: the window and the app, destroyed before it in
    // reverse order of declaration, still write into the isolated settings as they go.
    TempSettings m_settings;
    // Holds the ZIP folder, the DAT, the ignore file and the working folder for the life of the
    // test.
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    // Declared before the window, so the window is destroyed first and never outlives the session
    // it was built on.
    std::unique_ptr<CTarvolendApp> m_app;
    std::unique_ptr<CTarvolendDlg> m_window;
};

// Everything checked here comes from SetUp alone: no message was shown, the folder's three ZIPs
// are listed, the DAT's four games are loaded and column 0, which holds each row's colour code, is
// hidden.
TEST_F(MainWindow, OpensWithTheStoredFolderListedAndTheDatLoaded)
{
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Tarvolend - July 2024"));
    EXPECT_TRUE(m_prompter.messages.empty());
    const ListTable &zips = session().zipList();
    // ASSERT, because the cell reads that follow would index past the table with fewer rows.
    ASSERT_EQ(zips.rowCount(), 3);
    // Case-insensitive order: Alpha, beta, Gamma.
    EXPECT_EQ(zips.cell(0, ZipColumn::filename), QStringLiteral("Alpha (1990)(Maker).zip"));
    EXPECT_EQ(zips.cell(1, ZipColumn::filename), QStringLiteral("beta.zip"));
    EXPECT_EQ(session().catalogue().gameCount, 4u);
    EXPECT_EQ(m_window->zipListCtrl()->model()->rowCount(), 3);
    EXPECT_TRUE(m_window->zipListCtrl()->isColumnHidden(0));
}

// The key must reach the list, hence the focus first; S scans every selected row.
TEST_F(MainWindow, TheSKeyScansTheSelectionAndRowsTakeTheirColours)
{
    CSortListCtrl *list = m_window->zipListCtrl();
    list->setFocus();
    list->selectAll();
    QTest::keyClick(list, Qt::Key_S);
    const ListTable &zips = session().zipList();
    const int alpha = rowOf(zips, ZipColumn::filename, QStringLiteral("Alpha (1990)(Maker).zip"));
    const int beta = rowOf(zips, ZipColumn::filename, QStringLiteral("beta.zip"));
    const int gamma = rowOf(zips, ZipColumn::filename, QStringLiteral("Gamma (1992)(Maker).zip"));
    // After the scan, newFilename reads "perfect!" for a ZIP already named as its game and gives
    // the game's name for one that needs renaming; Gamma lacks C.TXT, so its missing count is 1.
    EXPECT_EQ(zips.cell(alpha, ZipColumn::newFilename), QStringLiteral("perfect!"));
    EXPECT_EQ(zips.cell(beta, ZipColumn::newFilename), QStringLiteral("Beta (1991)(Maker).zip"));
    EXPECT_EQ(zips.cell(gamma, ZipColumn::missing), QStringLiteral("1"));
    // The view draws each row in its colour cell's colour (0x00BBGGRR).
    const QModelIndex alphaName = list->model()->index(alpha, ZipColumn::filename);
    // The foreground colour the model gives comes from the hidden colour cell through rowColour.
    EXPECT_EQ(list->model()->data(alphaName, Qt::ForegroundRole).value<QColor>(),
              ListTableModel::rowColour(zips.cell(alpha, 0)));
    // A perfect row and a row with a missing file carry different colour codes, so the check above
    // compares a value that differs by class.
    EXPECT_NE(zips.cell(alpha, 0), zips.cell(gamma, 0));
}

// Scores are text cells; a text sort would give 10, 100, 9, while the numeric sort expected here
// gives 9, 10, 100.
TEST_F(MainWindow, HeaderClicksSortNumbersAsNumbersAndReverse)
{
    ListTable &zips = session().zipList();
    zips.setCell(0, ZipColumn::score, QStringLiteral("10"));
    zips.setCell(1, ZipColumn::score, QStringLiteral("9"));
    zips.setCell(2, ZipColumn::score, QStringLiteral("100"));
    CSortListCtrl *list = m_window->zipListCtrl();
    list->sortByHeader(ZipColumn::score);
    EXPECT_EQ(zips.cell(0, ZipColumn::score), QStringLiteral("9"));
    EXPECT_EQ(zips.cell(2, ZipColumn::score), QStringLiteral("100"));
    // A second click on the same header reverses the order, putting 100 first.
    list->sortByHeader(ZipColumn::score);
    EXPECT_FALSE(list->sortAscending());
    EXPECT_EQ(zips.cell(0, ZipColumn::score), QStringLiteral("100"));
}

TEST_F(MainWindow, DoubleClickShowsTheFilesOfAPartialZip)
{
    CSortListCtrl *list = m_window->zipListCtrl();
    list->selectAll();
    // The scan gives Gamma its verdict, so the file list can show the DAT file the ZIP lacks.
    m_window->run(CommandId::ScanSelected);
    const int gamma = rowOf(session().zipList(), ZipColumn::filename, QStringLiteral("Gamma (1992)(Maker).zip"));
    list->clearSelection();
    list->selectRow(gamma);
    // Column 1 is clicked because column 0 is hidden and has no visible cell.
    const QRect cell = list->visualRect(list->model()->index(gamma, 1));
    // A view takes a double-click on the row its press landed on.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    const ListTable &files = session().fileList();
    // Two rows: C.EXE from the ZIP and C.TXT, which the ZIP lacks, from the DAT.
    ASSERT_EQ(files.rowCount(), 2);
    QStringList names;
    for (int r = 0; r < files.rowCount(); ++r)
        names << files.cell(r, FileColumn::name) + u'.' + files.cell(r, FileColumn::type);
    EXPECT_TRUE(names.contains(QStringLiteral("C.EXE")));
    EXPECT_TRUE(names.contains(QStringLiteral("C.TXT")));
    // The file the ZIP lacks is drawn in red.
    const int missing = names.indexOf(QStringLiteral("C.TXT"));
    // In the 0x00BBGGRR layout, 0x0000ff has blue 00, green 00 and red ff: pure red.
    EXPECT_EQ(files.cell(missing, FileColumn::colour), QStringLiteral("0x0000ff"));
}

TEST_F(MainWindow, MenusAreOfferedForSelectionsOnlyWithTheirEnablingRules)
{
    // With nothing selected neither menu is built, so a right-click on an empty selection offers
    // nothing.
    EXPECT_EQ(m_window->buildZipListMenu(), nullptr);
    EXPECT_EQ(m_window->buildFileListMenu(), nullptr);
    m_window->zipListCtrl()->selectRow(0);
    QMenu *zipMenu = m_window->buildZipListMenu();
    ASSERT_NE(zipMenu, nullptr);
    // "Merge Selected" needs two rows.
    EXPECT_EQ(enabledActions(zipMenu),
              (QStringList{QStringLiteral("Rename"), QStringLiteral("Delete"), QStringLiteral("Refresh"),
                           QStringLiteral("Scan"), QStringLiteral("Move"), QStringLiteral("Unzip to DOSBox"),
                           QStringLiteral("Fix Zipfile"), QStringLiteral("Verify Contents"),
                           QStringLiteral("Export Selection"), QStringLiteral("Remove from list")}));

    // Row 0 is Alpha, which holds two files, so selecting all in the file list selects two rows.
    m_window->run(CommandId::ShowZipFiles);
    m_window->fileListCtrl()->selectAll();
    QMenu *fileMenu = m_window->buildFileListMenu();
    ASSERT_NE(fileMenu, nullptr);
    // Two rows selected: "View File" is greyed.
    EXPECT_FALSE(enabledActions(fileMenu).contains(QStringLiteral("View File")));
    EXPECT_TRUE(enabledActions(fileMenu).contains(QStringLiteral("File Info")));
    EXPECT_TRUE(enabledActions(fileMenu).contains(QStringLiteral("Add to .dat file")));
    // Clearing only the loaded flag greys the DAT-adding action; the menu is built again to read
    // the flag.
    session().catalogue().datLoaded = false;
    EXPECT_FALSE(enabledActions(m_window->buildFileListMenu()).contains(QStringLiteral("Add to .dat file")));

    // Without a catalogue fixing is greyed; scanning stays offered, to say what it lacks.
    session().catalogue().purgeCatalogue();
    // After the catalogue is purged the menu is built again from the same selection.
    QMenu *noDat = m_window->buildZipListMenu();
    EXPECT_TRUE(enabledActions(noDat).contains(QStringLiteral("Scan")));
    EXPECT_FALSE(enabledActions(noDat).contains(QStringLiteral("Fix Zipfile")));
}

TEST_F(MainWindow, DatViewSelectsTheMatchedGameAndShowsItsFiles)
{
    CSortListCtrl *list = m_window->zipListCtrl();
    list->selectAll();
    // The scan gives beta.zip a matched game for the DAT view to select.
    m_window->run(CommandId::ScanSelected);
    const int beta = rowOf(session().zipList(), ZipColumn::filename, QStringLiteral("beta.zip"));
    list->clearSelection();
    list->selectRow(beta);
    // The DAT view lists every game in the catalogue, Delta included, with Alpha first, and
    // selects the one game the selected ZIP matched.
    m_window->run(CommandId::ToggleDatView);
    ASSERT_TRUE(session().datView());
    const ListTable &games = session().gameList();
    EXPECT_EQ(games.rowCount(), 4);
    EXPECT_EQ(games.cell(0, 1), QStringLiteral("Alpha (1990)(Maker).zip"));
    ASSERT_EQ(games.selectedRows().size(), 1u);
    EXPECT_EQ(games.cell(games.firstSelectedRow(), 1), QStringLiteral("Beta (1991)(Maker).zip"));
    ASSERT_EQ(session().fileList().rowCount(), 1);
    // The file list then shows Beta's files from the DAT; the CRC cell is compared with the value
    // as plain hex, with no zero padding.
    EXPECT_EQ(session().fileList().cell(0, FileColumn::crc), QString::number(ZipBuilder::crc32("beta-exe"), 16));
    // Leaving the DAT view empties the file list.
    m_window->run(CommandId::ToggleDatView);
    EXPECT_FALSE(session().datView());
    EXPECT_EQ(session().fileList().rowCount(), 0);
}

// A file that belongs to another game offers a switch to that game; the view
// follows the list at once, so the new game's missing file shows in red.
TEST_F(MainWindow, FileInfoSwitchShowsTheOtherGamesFilesOnScreen)
{
    // mixed.zip holds Alpha's two files plus Gamma's C.EXE, so one of its files belongs to a game
    // other than Alpha.
    ZipBuilder()
        .add(QStringLiteral("A.EXE"), "alpha-exe")
        .add(QStringLiteral("A.DOC"), "alpha-doc")
        .add(QStringLiteral("C.EXE"), "gamma-exe")
        .write(m_dir.path() + QStringLiteral("/zips/mixed.zip"));
    // A ZIP written after startup is listed only once the list is refreshed.
    m_window->run(CommandId::RefreshZipList);
    const int mixed = rowOf(session().zipList(), ZipColumn::filename, QStringLiteral("mixed.zip"));
    ASSERT_GE(mixed, 0);
    m_window->zipListCtrl()->selectRow(mixed);
    m_window->run(CommandId::ScanSelected);
    m_window->run(CommandId::ShowZipFiles);
    ListTable &files = session().fileList();
    // Names and extensions are split, so C.EXE is found by its name column "C".
    const int gammaExe = rowOf(files, FileColumn::name, QStringLiteral("C"));
    ASSERT_GE(gammaExe, 0);
    m_window->fileListCtrl()->selectRow(gammaExe);

    // Queued before the command: File Info asks whether to switch, and yes makes Gamma the ZIP's
    // target name.
    m_prompter.answerQuestion(true);
    m_window->run(CommandId::FileInfo);

    EXPECT_EQ(session().zipList().cell(mixed, ZipColumn::newFilename), QStringLiteral("Gamma (1992)(Maker).zip"));
    QAbstractItemModel *shown = m_window->fileListCtrl()->model();
    // The view's row count must equal the list's, so the view has taken up the new game's files
    // rather than still showing the old ones.
    ASSERT_EQ(shown->rowCount(), files.rowCount());
    int red = -1;
    for (int r = 0; r < shown->rowCount(); ++r) {
        if (shown->data(shown->index(r, FileColumn::name)).toString() == QStringLiteral("C")
            && shown->data(shown->index(r, FileColumn::type)).toString() == QStringLiteral("TXT"))
            red = r;
    }
    ASSERT_GE(red, 0) << "the missing file of the game switched to is on screen";
    EXPECT_EQ(shown->data(shown->index(red, FileColumn::name), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(m_window->findChild<QLabel *>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("3 files"));
    // The next right-click still finds a selection to offer its menu for.
    m_window->fileListCtrl()->selectRow(red);
    EXPECT_NE(m_window->buildFileListMenu(), nullptr);
}

// Row 1 is beta.zip in the sorted list; its row is stored with the no-good-matches text, so the
// DAT view has no game to select.
TEST_F(MainWindow, DatViewWithAnUnknownNameSelectsNoGame)
{
    m_window->zipListCtrl()->selectRow(1);
    ZipRows &rows = session().scan().zipRows();
    rows.store(1, describedRow(rows.relativePath(1), noGoodMatchesText()));
    m_window->run(CommandId::ToggleDatView);
    EXPECT_TRUE(session().gameList().selectedRows().empty());
    EXPECT_EQ(session().fileList().rowCount(), 0);
}

// The first close is answered no, so the window stays and the catalogue keeps its four games; the
// second is answered yes, which hides the window and leaves no games loaded.
TEST_F(MainWindow, ClosingAsksAndSavesOnlyOnYes)
{
    m_prompter.answerQuestion(false);
    m_window->close();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(session().catalogue().gameCount, 4u);

    m_prompter.answerQuestion(true);
    m_window->close();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(session().catalogue().gameCount, 0u);
    // Each close attempt asks the same question once, so two closes record two questions.
    EXPECT_EQ(m_prompter.texts(ScriptedPrompter::Kind::Question),
              (QStringList{QStringLiteral("Quit Tarvolend?"), QStringLiteral("Quit Tarvolend?")}));
    // The flush is announced through the prompter's progress log, which records each step as kind,
    // title and text.
    EXPECT_TRUE(
        m_prompter.progressLog.contains(QStringLiteral("open|Cleaning up...|Flushing .dat entries out of memory")));
    // The stored working folder is the base, without the workspace suffix.
    EXPECT_EQ(TempSettings::raw()->value(QStringLiteral("workingFolder")).toString(), m_dir.path());
}

TEST_F(MainWindow, BrowseListsTheChosenFolderAndStoresIt)
{
    const QString other = m_dir.path() + QStringLiteral("/other");
    // GAME.ZIP sits one folder down, so a recursive listing would find two ZIPs instead of one.
    ZipBuilder().add(QStringLiteral("X.EXE"), "x").write(other + QStringLiteral("/DEMOS/GAME.ZIP"));
    ZipBuilder().add(QStringLiteral("Y.EXE"), "y").write(other + QStringLiteral("/abc.zip"));
    // The chooser's answer is queued before the browse command; the chooser's title is recorded
    // for the check that follows.
    m_prompter.answerChooser(other);
    m_window->run(CommandId::BrowseZipFolder);
    EXPECT_EQ(m_prompter.chooserTitles, QStringList{QStringLiteral("Where's your ZIP collection?")});
    // Not recursive: only the top folder's ZIP.
    ASSERT_EQ(session().zipList().rowCount(), 1);
    EXPECT_EQ(session().zipList().cell(0, ZipColumn::filename), QStringLiteral("abc.zip"));
    // The chosen folder is stored with a trailing slash, in the same form SetUp uses.
    EXPECT_EQ(TempSettings::raw()->value(QStringLiteral("zipFolders")).toString(), other + u'/');

    // A cancelled chooser changes nothing.
    m_prompter.answerChooser(QString());
    m_window->run(CommandId::BrowseZipFolder);
    // The list still holds the one row from the earlier browse.
    EXPECT_EQ(session().zipList().rowCount(), 1);
}

TEST_F(MainWindow, TheAdvertDetectorIsOfferedInCommitModeOnly)
{
    // For each mode the flag is set before a fresh dialog is built; the button exists in both
    // modes but is shown and enabled only in commit mode.
    for (const bool commit : {false, true}) {
        session().flags().commitMode = commit;
        CSettingsandTools tools(session(), m_prompter);
        auto *button = tools.findChild<QPushButton *>(QStringLiteral("adQuellion"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Ad Quellion"));
        EXPECT_EQ(button->isVisibleTo(&tools), commit);
        EXPECT_EQ(button->isEnabled(), commit);
    }
}

TEST_F(MainWindow, SettingsAndToolsFollowTheLoadedDat)
{
    // With the loaded flag cleared the dialog reports no DAT and greys the buttons that need one;
    // loading through the dialog's own action enables them.
    session().catalogue().datLoaded = false;
    {
        CSettingsandTools tools(session(), m_prompter);
        EXPECT_EQ(tools.datPathLine()->text(), QStringLiteral("no .dat file loaded"));
        EXPECT_FALSE(tools.datInfoButton()->isEnabled());
        EXPECT_FALSE(tools.reportButton()->isEnabled());
        // While the window is open the path line shows the base folder.
        EXPECT_EQ(session().settings().workingFolder, m_dir.path());
        // The chooser's answer is queued before the load action asks for a file.
        m_prompter.answerChooser(m_dir.path() + QStringLiteral("/test.dat"));
        tools.actions().trigger(CommandId::LoadDat);
        EXPECT_TRUE(tools.datInfoButton()->isEnabled());
        EXPECT_TRUE(tools.reportButton()->isEnabled());
        EXPECT_EQ(session().catalogue().gameCount, 4u);
        // Cancel keeps the score; the perfect-list box follows the detailed box.
        tools.minScoreField()->setText(QStringLiteral("85"));
        tools.detailedBox()->setChecked(true);
        tools.perfectBox()->setChecked(true);
        // Unchecking the detailed box unchecks the perfect-list box, and checking it again brings
        // back the perfect box's earlier checked state.
        tools.detailedBox()->setChecked(false);
        EXPECT_FALSE(tools.perfectBox()->isChecked());
        tools.detailedBox()->setChecked(true);
        EXPECT_TRUE(tools.perfectBox()->isChecked());
        tools.reject();
    }
    // Read after the scope ends, once the dialog is destroyed; the working folder then reads as
    // the base folder plus /Tarvolend.
    EXPECT_EQ(session().settings().autoRenameMinScore, 100);
    EXPECT_EQ(session().settings().workingFolder, m_dir.path() + QStringLiteral("/Tarvolend"));
}

TEST_F(MainWindow, MissingGamesAreExportedAsADatOnceAScanRan)
{
    // The first dialog is built before any scan, so export stays greyed even with the DAT loaded.
    m_prompter.answerChooser(m_dir.path() + QStringLiteral("/test.dat"));
    {
        CSettingsandTools tools(session(), m_prompter);
        tools.actions().trigger(CommandId::LoadDat);
        auto *button = tools.findChild<QPushButton *>(QStringLiteral("exportMissing"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Export missing as DAT\u2026"));
        EXPECT_FALSE(button->isEnabled()); // nothing scanned yet
        tools.reject();
    }
    // The selection is made in the session's table, not the view, and the scan command takes its
    // rows from it.
    session().zipList().selectAll();
    m_window->run(CommandId::ScanSelected);

    CSettingsandTools tools(session(), m_prompter);
    auto *button = tools.findChild<QPushButton *>(QStringLiteral("exportMissing"));
    ASSERT_TRUE(button->isEnabled());
    const QString out = m_dir.path() + QStringLiteral("/missing.xml");
    m_prompter.answerChooser(out);
    m_prompter.messages.clear();
    button->click();
    // The written file is read back into a fresh catalogue with a separate prompter, so the
    // reader's messages do not mix with the checks on m_prompter.
    Catalogue fix;
    fix.datPath = out;
    ScriptedPrompter quiet;
    ASSERT_EQ(readDat(fix, quiet, true).status, DatReadResult::Status::Loaded);
    // The last information message names the output path followed by " created.".
    ASSERT_FALSE(m_prompter.texts(ScriptedPrompter::Kind::Information).isEmpty());
    EXPECT_TRUE(
        m_prompter.texts(ScriptedPrompter::Kind::Information).last().endsWith(out + QStringLiteral(" created.")));
    // Every game the DAT has and no scanned ZIP matched perfectly is listed.
    EXPECT_GT(fix.gameCount, 0u);
    // Fewer than the four loaded games: at least one game has a ZIP that matched perfectly and is
    // left out.
    EXPECT_LT(fix.gameCount, session().catalogue().gameCount);
    tools.reject();
}

// Each start restores what the last one left: the window's size, the bar
// between the panes (at the same place, so the panes keep their widths) and
// the column widths.
TEST_F(MainWindow, RestartsBringBackThePanesAsTheyWereLeft)
{
    // A fixed size gives the split and the widths a known window to be measured against.
    m_window->resize(1000, 600);
    QSplitter *splitter = m_window->findChild<QSplitter *>();
    ASSERT_NE(splitter, nullptr);
    // The two pane sizes are summed so the left pane can be set to 330 while the total stays the
    // same.
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({330, total - 330});
    m_window->zipListCtrl()->setColumnWidth(ZipColumn::filename, 222);
    // splitterBar gives the bar's rectangle; each restored window must put it in the same place.
    const QRect bar = m_window->splitterBar();
    const QList<int> panes = splitter->sizes();
    ASSERT_EQ(panes.value(0), 330);

    // Three restarts check that restoring and then storing again gives the same layout each time,
    // rather than one that drifts by a few pixels on each start.
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        m_window.reset(); // the layout is stored as the window goes
        m_window = std::make_unique<CTarvolendDlg>(session(), m_prompter);
        m_window->show();
        splitter = m_window->findChild<QSplitter *>();
        EXPECT_EQ(m_window->size(), QSize(1000, 600));
        EXPECT_EQ(m_window->splitterBar(), bar);
        EXPECT_EQ(splitter->sizes(), panes);
        EXPECT_EQ(m_window->zipListCtrl()->columnWidth(ZipColumn::filename), 222);
    }
}

TEST_F(MainWindow, EveryControlAndColumnHeaderSaysWhatItDoes)
{
    // Gathers buttons and line edits that have no tooltip, named by their object name or, when
    // that is empty, by their text, so a failure lists exactly which controls lack one.
    const auto untold = [](const QWidget *window) {
        QStringList names;
        const QList<QWidget *> controls = window->findChildren<QWidget *>();
        for (const QWidget *w : controls) {
            const bool control = qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w);
            // A list's corner button is part of the list.
            const bool partOfList = qobject_cast<const QAbstractItemView *>(w->parentWidget());
            if (control && !partOfList && w->toolTip().isEmpty())
                names << (w->objectName().isEmpty() ? w->property("text").toString() : w->objectName());
        }
        return names;
    };
    EXPECT_EQ(untold(m_window.get()), QStringList());
    EXPECT_FALSE(m_window->findChild<QLabel *>(QStringLiteral("fileCountLabel"))->toolTip().isEmpty());
    {
        CSettingsandTools tools(session(), m_prompter);
        EXPECT_EQ(untold(&tools), QStringList());
    }
    // The DAT window of ".DAT info" and "Make a .dat file".
    for (const auto mode : {CDATFileInfoDlg::Mode::Info, CDATFileInfoDlg::Mode::Make}) {
        // Both modes of the DAT dialog are built and checked in turn.
        CDATFileInfoDlg dat(mode);
        EXPECT_EQ(untold(&dat), QStringList());
    }
    // Header tooltips are checked from column 1, since column 0 is the hidden colour column.
    for (CSortListCtrl *list : {m_window->zipListCtrl(), m_window->fileListCtrl(), m_window->gameListCtrl()}) {
        const QAbstractItemModel *model = list->model();
        for (int c = 1; c < model->columnCount(); ++c) {
            SCOPED_TRACE(model->headerData(c, Qt::Horizontal).toString().toStdString());
            EXPECT_FALSE(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
        }
    }
}

// Every colour the audit can give a ZIP row or a file row has a line in the
// legend, drawn in that colour, and a row's tooltip gives the same meaning.
TEST_F(MainWindow, F1OpensALegendOfEveryColourTheListsUse)
{
    // F1 is handled by the active window, so the window is activated and the test waits for it
    // before the key is sent.
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window->zipListCtrl(), Qt::Key_F1);
    auto *legend = m_window->findChild<CColourLegendDlg *>();
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());

    using ColourLegend::List;
    // For one list, checks that the legend shows one sample per entry, each painted in its entry's
    // colour, and returns the entry values for the membership checks below; the loop stops at the
    // shorter of the two, so a count mismatch reported above cannot index past either.
    const auto drawn = [legend](List list) {
        std::set<quint32> values;
        const QList<QLabel *> samples = legend->samples(list);
        const std::vector<ColourLegend::Entry> &entries = ColourLegend::entries(list);
        EXPECT_EQ(size_t(samples.size()), entries.size());
        for (qsizetype i = 0; i < samples.size() && size_t(i) < entries.size(); ++i) {
            EXPECT_EQ(samples[i]->palette().color(QPalette::WindowText), ListTableModel::colourOf(entries[i].value));
            values.insert(entries[i].value);
        }
        return values;
    };
    const std::set<quint32> zipColours = drawn(List::Zip);
    const std::set<quint32> fileColours = drawn(List::File);
    const std::set<quint32> gameColours = drawn(List::Game);

    // Every class a scored row can take, with and without the marker tint.
    for (const quint32 status : {0u, kMarkerStatusBit}) {
        // Cases by score, missing count, extra count and name: score 100 under the expected name
        // and under another name, missing files, missing and extra together, a score above 100
        // with extras, and low scores with and without extras.
        for (const auto &[score, missing, extra, name] :
             std::vector<std::tuple<int, int, int, const char *>>{{100, 0, 0, "Game.zip"},
                                                                  {100, 0, 0, "other.zip"},
                                                                  {60, 2, 0, "Game.zip"},
                                                                  {90, 1, 1, "Game.zip"},
                                                                  {102, 0, 2, "Game.zip"},
                                                                  {5, 0, 3, "Game.zip"},
                                                                  {40, 0, 0, "Game.zip"}}) {
            ScoreCounts counts;
            counts.matchCount = 5;
            counts.missingCount = missing;
            counts.extraCount = extra;
            ZipRow row;
            row.relativePath = QString::fromUtf8(name);
            row.state = ZipRow::State::Judged;
            // The expected name passed in is Game.zip, so the two score-100 rows differ only by
            // their name.
            row.verdict = classifyRow(row.relativePath, score, counts, 1, QStringLiteral("Game.zip"), status);
            const QString colourCell = zipRowCells(row)[ZipColumn::colourCell];
            // The colour cell's text is parsed back into its number so it can be looked up in the
            // legend.
            const quint32 value = ColourCell::parse(colourCell).value();
            SCOPED_TRACE(colourCell.toStdString());
            EXPECT_FALSE(ColourLegend::meaningOf(List::Zip, value).isEmpty());
            // Tinted values need only a meaning; untinted ones must also be among the Zip entries
            // the legend draws.
            if (!status) {
                EXPECT_TRUE(zipColours.count(value));
            }
        }
    }
    // Every verdict word a file row can carry.
    for (quint32 low = 0; low < 16; ++low) {
        for (const quint32 extra :
             {0u, FileVerdict::caseOnlyName, FileVerdict::missingFile, FileVerdict::inOtherGame,
              FileVerdict::missingFile | FileVerdict::inOtherGame, FileVerdict::extraFile | kIgnoredFlag}) {
            const quint32 value = fileColour(low | extra).value;
            EXPECT_TRUE(fileColours.count(value)) << std::hex << (low | extra);
        }
    }
    // Colours given apart from verdicts need legend lines too: the folder warning in the file list
    // and a marked game in the game list.
    EXPECT_TRUE(fileColours.count(CellColours::folderWarning.value));
    EXPECT_TRUE(gameColours.count(CellColours::markedGame.value));

    // Hovering a scanned row tells its class.
    CSortListCtrl *list = m_window->zipListCtrl();
    list->selectAll();
    // A real scan, so the tooltip below is taken from a row the audit judged.
    m_window->run(CommandId::ScanSelected);
    const int alpha = rowOf(session().zipList(), ZipColumn::filename, QStringLiteral("Alpha (1990)(Maker).zip"));
    // Alpha is perfect, so its score cell's tooltip carries the perfect class's meaning.
    EXPECT_TRUE(list->toolTipAt(list->model()->index(alpha, ZipColumn::score))
                    .contains(ColourLegend::meaningOf(List::Zip, CellColours::perfect.value)));
}

TEST(ColourLegend, ATintedRowReadsAsItsClassTinted)
{
    using ColourLegend::List;
    // Or-ing the tint into a class's value gives a meaning that starts with that class's untinted
    // meaning and mentions the tint.
    const quint32 tint = CellColours::markerTint;
    const QString red = ColourLegend::meaningOf(List::Zip, CellColours::missingFiles.value);
    EXPECT_TRUE(ColourLegend::meaningOf(List::Zip, CellColours::missingFiles.value | tint).startsWith(red));
    EXPECT_TRUE(ColourLegend::meaningOf(List::Zip, CellColours::missingFiles.value | tint).contains(u"Tinted"));
    // Purple already has the blue the tint adds.
    EXPECT_EQ(ColourLegend::meaningOf(List::Zip, CellColours::extraFiles.value | tint),
              ColourLegend::meaningOf(List::Zip, CellColours::extraFiles.value));
    // The file list's colours are never tinted, and the lists do not share meanings.
    EXPECT_TRUE(ColourLegend::meaningOf(List::File, CellColours::missingFile.value | tint).isEmpty());
    // The file list's ochre and the zip list's rename colour are compared only by meaning; the two
    // lists read their values separately.
    EXPECT_NE(ColourLegend::meaningOf(List::File, CellColours::ochre.value),
              ColourLegend::meaningOf(List::Zip, CellColours::renameNeeded.value));
}

// The heading's widths grow with the font; a whole date shows; a cell the
// column cuts shows whole as its tooltip, the folder warning included.
TEST_F(MainWindow, TextShowsWholeOrAsATooltip)
{
    // Each column is a name and a width, separated by semicolons; Color has width 0.
    ListTable table(QStringLiteral("Color,0; name,150; size,40"));
    QWidget small, large;
    QFont font = small.font();
    font.setPixelSize(12);
    small.setFont(font);
    font.setPixelSize(24);
    large.setFont(font);
    CSortListCtrl smallList(table, &small), largeList(table, &large);
    // Widths scale with the font: at 24 pixels the name column is about twice its width at 12
    // pixels, within 4 pixels.
    EXPECT_EQ(smallList.columnWidth(1), CSortListCtrl::scaledWidth(150, smallList.fontMetrics()));
    EXPECT_NEAR(largeList.columnWidth(1), 2 * smallList.columnWidth(1), 4);
    // The size column keeps its 40:150 ratio to the name column; cross-multiplying avoids
    // division, and a margin of 150 allows one pixel of rounding in the size column's width.
    EXPECT_NEAR(largeList.columnWidth(2) * 150, largeList.columnWidth(1) * 40, 150);
    EXPECT_EQ(smallList.columnWidth(0), 0);

    // Both files sit inside a folder within the ZIP, which makes the file list add a
    // folder-warning row.
    ZipBuilder()
        .add(QStringLiteral("GAME/A.EXE"), "alpha-exe")
        .add(QStringLiteral("GAME/A.DOC"), "alpha-doc")
        .write(m_dir.path() + QStringLiteral("/zips/buried.zip"));
    m_window->run(CommandId::RefreshZipList);
    m_window->zipListCtrl()->selectRow(rowOf(session().zipList(), ZipColumn::filename, QStringLiteral("buried.zip")));
    m_window->run(CommandId::ShowZipFiles);
    CSortListCtrl *files = m_window->fileListCtrl();
    const ListTable &rows = session().fileList();
    const int exe = rowOf(rows, FileColumn::name, QStringLiteral("A"));
    ASSERT_GE(exe, 0);
    // At its default width the date column shows a whole date.
    EXPECT_TRUE(files->cellTextFits(files->model()->index(exe, FileColumn::date)));

    const QString warning = QStringLiteral("Warning, all files inside folder");
    const int row = rowOf(rows, FileColumn::name, warning);
    ASSERT_GE(row, 0);
    // At 40 pixels the warning is cut, so the tooltip gives the whole text on its first line,
    // followed by the row's meaning.
    files->setColumnWidth(FileColumn::name, 40);
    const QString tip = files->toolTipAt(files->model()->index(row, FileColumn::name));
    EXPECT_TRUE(tip.startsWith(warning + u'\n'));
    EXPECT_TRUE(tip.contains(ColourLegend::meaningOf(ColourLegend::List::File, CellColours::folderWarning.value)));
    // A cell that shows whole has only the row's meaning as its tooltip.
    files->setColumnWidth(FileColumn::name, 1000);
    // At 1000 pixels the text fits, so the tooltip leaves it out.
    EXPECT_FALSE(files->toolTipAt(files->model()->index(row, FileColumn::name)).contains(warning));
}

TEST_F(MainWindow, TheFileCountGoesWithTheZipShown)
{
    auto *count = m_window->findChild<QLabel *>(QStringLiteral("fileCountLabel"));
    const int alpha = rowOf(session().zipList(), ZipColumn::filename, QStringLiteral("Alpha (1990)(Maker).zip"));
    m_window->zipListCtrl()->selectRow(alpha);
    // Scanning alone does not change the label; ShowZipFiles fills the list, and the label then
    // reads two files for Alpha.
    m_window->run(CommandId::ScanSelected);
    m_window->run(CommandId::ShowZipFiles);
    EXPECT_EQ(count->text(), QStringLiteral("2 files"));
    // The DAT view shows the matched game's files, then the ZIP view shows none.
    m_window->run(CommandId::ToggleDatView);
    EXPECT_EQ(session().fileList().rowCount(), 2);
    // In the DAT view the label is blank even though two game files are listed, and it stays blank
    // back in the ZIP view until the files are shown again.
    EXPECT_EQ(count->text(), QString());
    m_window->run(CommandId::ToggleDatView);
    EXPECT_EQ(count->text(), QString());
    m_window->run(CommandId::ShowZipFiles);
    EXPECT_EQ(count->text(), QStringLiteral("2 files"));
}

// A scan leaves every scanned row selected; the row with the focus is framed
// and scrolled into view, and a selection a command makes takes the focus along.
TEST_F(MainWindow, AfterAScanTheFocusedRowIsInView)
{
    // Thirty more ZIPs, each with distinct content, make the list taller than the 300-pixel
    // window, so the last row starts out of view.
    for (int i = 0; i < 30; ++i)
        ZipBuilder()
            .add(QStringLiteral("X.EXE"), QByteArray::number(i))
            .write(m_dir.path() + QStringLiteral("/zips/z%1.zip").arg(i, 2, 10, QLatin1Char('0')));
    m_window->run(CommandId::RefreshZipList);
    m_window->resize(900, 300);
    CSortListCtrl *list = m_window->zipListCtrl();
    list->setFocus();
    list->selectAll();
    const int last = session().zipList().rowCount() - 1;
    // The current index moves to the last row without changing the selection, and the view then
    // scrolls to the top, so the scan itself has to bring that row back into view.
    list->selectionModel()->setCurrentIndex(list->model()->index(last, ZipColumn::filename),
                                            QItemSelectionModel::NoUpdate);
    list->scrollToTop();
    m_window->run(CommandId::ScanSelected);
    // All 33 rows, the original three plus thirty, stay selected after the scan.
    EXPECT_EQ(int(session().zipList().selectedRows().size()), last + 1);
    EXPECT_EQ(list->currentIndex().row(), last);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));

    ListTable &zips = session().zipList();
    {
        // The deselect and select both happen under the hold; the checks after its scope closes
        // find the view's current index moved to row 2.
        ListTable::Hold hold(zips);
        zips.deselectAll();
        zips.select(2);
    }
    EXPECT_EQ(list->currentIndex().row(), 2);
    // The current index must land on a shown column, not on the hidden colour column 0.
    EXPECT_FALSE(list->isColumnHidden(list->currentIndex().column()));
}

TEST(LayoutRecords, OverWideColumnsComeBackAtTheirDefaults)
{
    // Fourteen stored widths of 60, a few set out of range, go through encoding and back to give
    // the widths to apply.
    QList<int> stored(14, 60);
    stored[3] = 5000;  // Score
    stored[6] = -5;    // negative counts as huge
    stored[13] = 1200; // game list name
    stored[8] = 2000;  // file list name: applied unchecked
    const QList<int> applied = LayoutRecords::columnWidthsToApply(LayoutRecords::encodeColumnWidths(stored));
    // The over-wide score and the negative entry come back at 40, and the game list's name at 150;
    // the file list's name keeps its stored 2000.
    EXPECT_EQ(applied[3], 40);
    EXPECT_EQ(applied[6], 40);
    EXPECT_EQ(applied[13], 150);
    EXPECT_EQ(applied[8], 2000);
    // An ordinary width passes through unchanged.
    EXPECT_EQ(applied[4], 60);

    LayoutRecords::Placement p;
    p.normal = QRect(10, 20, 300, 200);
    LayoutRecords::Placement back;
    // A placement survives a round trip through its encoded form, and the encoding has size 44.
    ASSERT_TRUE(LayoutRecords::decodePlacement(LayoutRecords::encodePlacement(p), back));
    EXPECT_EQ(back.normal, p.normal);
    EXPECT_EQ(LayoutRecords::encodePlacement(p).size(), 44);
}

} // namespace
