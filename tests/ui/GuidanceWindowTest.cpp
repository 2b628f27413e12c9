/*
 * Drives the main window over a temporary folder holding four ZIPs and a DAT of four games, and
 * checks the guidance it gives: the empty-list hint, the message shown when no catalogue is
 * loaded, F5 relisting, which rows the Scan button takes, the DAT view's colours and missing-only
 * filter, and column and splitter widths. SetUp writes the files and the working-folder setting.
 * Each test stores any further settings and then calls open() or openOnCollection(), which build
 * the app and then the window on its session. The helpers read scan state back through that
 * session.
 */
#include "app/CTarvolendApp.h"
#include "audit/AuditTypes.h"
#include "base/ColourCell.h"
#include "base/Settings.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "ui/CSortListCtrl.h"
#include "ui/CTarvolendDlg.h"
#include "ui/UiTestSupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Name of the stranger ZIP, which matches no DAT game by name or content; the width test checks
// that this long name fits its Filename cell.
const QString kLongName = QStringLiteral("Star Raiders II - The Return (1987)(Atarisoft)(en).zip");

// ZIPs of four games' DAT: Alpha whole, beta whole under another name, Gamma
// lacking a file, a long-named stranger; Delta is nobody's.
class GuidanceWindow : public ::testing::Test
{
protected:
    // Builds the collection the comment above the class describes; every test starts from these
    // same files.
    void SetUp() override
    {
        uitest::ensureApplication();
        // The ZIP's name and content both match the Alpha game.
        ZipBuilder().add(QStringLiteral("A.EXE"), "alpha-exe").write(zip(QStringLiteral("Alpha (1990)(Maker).zip")));
        // Same content as the Beta game, under a lowercase name that is not the game's.
        ZipBuilder().add(QStringLiteral("B.EXE"), "beta-exe").write(zip(QStringLiteral("beta.zip")));
        // Holds C.EXE only, while the DAT's Gamma also lists C.TXT.
        ZipBuilder().add(QStringLiteral("C.EXE"), "gamma-exe").write(zip(QStringLiteral("Gamma (1992)(Maker).zip")));
        ZipBuilder().add(QStringLiteral("S.EXE"), "stranger").write(zip(kLongName));
        // DAT text uses CRLF line ends, as the game() lambda below does.
        QByteArray dat = "Tarvolend (\r\n\tName:Test\r\n";
        // Appends one game block with a file line per entry, each giving the size and the CRC as
        // eight zero-padded lowercase hex digits; a CRC of 0x1a2b, for example, is written as
        // "00001a2b".
        const auto game = [&dat](const char *name, const QList<QPair<const char *, QByteArray>> &files) {
            dat += QByteArray("\r\ngame (\r\n\tname \"") + name + "\"\r\n";
            for (const auto &[file, data] : files)
                dat += QByteArray("\tfile ( name ") + file + " size " + QByteArray::number(data.size())
                       + " date 2000/01/01 12:00:00 crc "
                       + QByteArray::number(ZipBuilder::crc32(data), 16).rightJustified(8, '0') + " )\r\n";
            dat += ")\r\n";
        };
        game("Alpha (1990)(Maker).zip", {{"A.EXE", "alpha-exe"}});
        game("Beta (1991)(Maker).zip", {{"B.EXE", "beta-exe"}});
        game("Gamma (1992)(Maker).zip", {{"C.EXE", "gamma-exe"}, {"C.TXT", "gamma-txt"}});
        // Delta has no ZIP in the folder, so the DAT view counts it as missing.
        game("Delta (1993)(Maker).zip", {{"D.EXE", "delta-exe"}});
        testutil::writeFile(datPath(), dat);
        // min_filesize = -1 is how the ignore list stores the minimum-size rule switched off, as
        // the Scoring Options tests show.
        testutil::writeFile(m_dir.path() + QStringLiteral("/TLignore.ini"), "min_filesize = -1\r\n");
        storeSetting(QStringLiteral("workingFolder"), m_dir.path());
    }

    // The window as a start with these settings opens it.
    void open()
    {
        // The app is built on the temporary folder, and prepare() runs before the window is
        // constructed on its session.
        m_app = std::make_unique<CTarvolendApp>(m_dir.path(), m_prompter);
        m_app->session.prepare();
        m_window = std::make_unique<CTarvolendDlg>(m_app->session, m_prompter);
        m_window->show();
    }
    // A start with the DAT and the collection of the last run.
    void openOnCollection()
    {
        // The ZIP folder is stored with a trailing slash.
        storeSetting(QStringLiteral("zipFolders"), zipFolder() + u'/');
        storeSetting(QStringLiteral("datFolders"), datPath());
        // With this flag the stored DAT is loaded at start, so the list opens already holding the
        // collection's four ZIPs.
        storeSetting(QStringLiteral("autoLoadDAT"), QStringLiteral("1"));
        open();
    }

    QString zipFolder() const { return m_dir.path() + QStringLiteral("/zips"); }
    QString zip(const QString &name) const { return zipFolder() + u'/' + name; }
    QString datPath() const { return m_dir.path() + QStringLiteral("/test.dat"); }
    CurationSession &session() { return m_app->session; }
    QPushButton *scanButton() const { return m_window->findChild<QPushButton *>(QStringLiteral("scanButton")); }
    // Finds the box by its label text, not by an object name. The ASSERT confirms that ticking it
    // reached the session's scan settings, and on failure it returns from this helper only.
    void tickAutoScan()
    {
        for (QCheckBox *box : m_window->findChildren<QCheckBox *>()) {
            if (box->text() == QStringLiteral("Auto scan zips against .dat file"))
                box->setChecked(true);
        }
        ASSERT_TRUE(session().scan().autoScan);
    }
    // One flag per ZIP row, in the list's row order.
    std::vector<bool> scannedRows() const
    {
        std::vector<bool> scanned;
        const ZipRows &rows = m_app->session.scan().zipRows();
        for (int row = 0; row < rows.rowCount(); ++row)
            scanned.push_back(rows.at(row)->scanned());
        return scanned;
    }
    // Returns the first row whose cell in the given column equals the text exactly, or -1 if there
    // is none.
    int rowOf(const ListTable &table, int column, const QString &text) const
    {
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.cell(r, column) == text)
                return r;
        return -1;
    }

    // Members are destroyed in reverse order, so the window goes before the app whose session it
    // refers to.
    TempSettings m_settings;
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<CTarvolendApp> m_app;
    std::unique_ptr<CTarvolendDlg> m_window;
};

TEST_F(GuidanceWindow, TheEmptyListSaysWhatToDoUntilRowsAreListed)
{
    // No settings point at a folder, so the list starts empty and the hint is shown laid over the
    // list's viewport.
    open();
    const QLabel *hint = m_window->emptyListHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->geometry(), m_window->zipListCtrl()->viewport()->rect());
    EXPECT_EQ(hint->text(), QStringLiteral("No ZIP files listed yet. To audit a collection:\n\n"
                                           "1. Load the collection's DAT catalogue: \"Settings and Tools\", then "
                                           "\"Load .DAT\".\n"
                                           "2. Press \"Browse\" and choose the folder of ZIP files.\n"
                                           "3. Press \"Scan\" to check every ZIP against the catalogue (or tick "
                                           "\"Auto scan zips against .dat file\" before Browse)."));

    // A folder without ZIPs says so, and how to look further.
    const QString empty = m_dir.path() + QStringLiteral("/empty");
    // The only ZIP sits in a subfolder, so a browse that does not recurse finds nothing.
    ZipBuilder().add(QStringLiteral("X.EXE"), "x").write(empty + QStringLiteral("/SUB/X.ZIP"));
    m_prompter.answerChooser(empty);
    m_window->run(CommandId::BrowseZipFolder);
    ASSERT_NE(m_window->emptyListHint(), nullptr);
    EXPECT_TRUE(m_window->emptyListHint()->text().startsWith(QStringLiteral("No ZIP files in ") + empty
                                                             + QStringLiteral(".\nTick \"Recursive\"")));

    m_prompter.answerChooser(zipFolder());
    m_window->run(CommandId::BrowseZipFolder);
    // Once rows are listed the window drops the hint, and the label read earlier is hidden.
    EXPECT_EQ(session().zipList().rowCount(), 4);
    EXPECT_EQ(m_window->emptyListHint(), nullptr);
    EXPECT_FALSE(hint->isVisible());
    // Auto-scan is not ticked here, so listing raises no information message.
    EXPECT_TRUE(m_prompter.texts(ScriptedPrompter::Kind::Information).isEmpty());
}

// Browse with auto-scan, and Scan, without a catalogue: one message each,
// the ZIPs listed and none of them scored.
TEST_F(GuidanceWindow, WithoutACatalogueBrowseAndScanSayWhyNothingIsScanned)
{
    open();
    tickAutoScan();
    m_prompter.answerChooser(zipFolder());
    // The Browse is asked with auto-scan on, but no DAT is loaded.
    m_window->run(CommandId::BrowseZipFolder);
    const QString noDat = QStringLiteral("No DAT file is loaded, so there is nothing to check the ZIPs against: they "
                                         "are listed but not scanned.\n\nLoad the collection's DAT with \"Load .DAT\" "
                                         "in Settings and Tools, then press Scan.");
    EXPECT_EQ(m_prompter.texts(ScriptedPrompter::Kind::Information), QStringList{noDat});
    EXPECT_EQ(scannedRows(), std::vector<bool>(4, false));
    // No progress was reported, so no scan was started.
    EXPECT_TRUE(m_prompter.progressLog.isEmpty());

    // Scan stays enabled without a DAT; pressing it gives the same message a second time and
    // scores nothing.
    ASSERT_TRUE(scanButton()->isEnabled());
    scanButton()->click();
    EXPECT_EQ(m_prompter.texts(ScriptedPrompter::Kind::Information), (QStringList{noDat, noDat}));
    EXPECT_EQ(scannedRows(), std::vector<bool>(4, false));
}

TEST_F(GuidanceWindow, F5ListsAgainAndWithAutoScanScansAgain)
{
    openOnCollection();
    CSortListCtrl *list = m_window->zipListCtrl();
    list->setFocus();
    // Without auto-scan, F5 lists: verdicts go.
    session().zipList().selectAll();
    // Every row gets a verdict before F5, so the next check shows that relisting clears them.
    m_window->run(CommandId::ScanSelected);
    QTest::keyClick(list, Qt::Key_F5);
    EXPECT_EQ(scannedRows(), std::vector<bool>(4, false));

    tickAutoScan();
    // A ZIP added on disk shows up on the next F5, giving five rows.
    ZipBuilder().add(QStringLiteral("D.EXE"), "delta-exe").write(zip(QStringLiteral("delta.zip")));
    QTest::keyClick(list, Qt::Key_F5);
    EXPECT_EQ(scannedRows(), std::vector<bool>(5, true));
    const int delta = rowOf(session().zipList(), ZipColumn::filename, QStringLiteral("delta.zip"));
    // delta.zip's content matches the Delta game, so the suggested new name is that game's.
    EXPECT_EQ(session().zipList().cell(delta, ZipColumn::newFilename), QStringLiteral("Delta (1993)(Maker).zip"));
    // As after Browse: the first row selected.
    EXPECT_EQ(session().zipList().selectedRows(), std::vector<int>{0});
    EXPECT_TRUE(m_prompter.texts(ScriptedPrompter::Kind::Information).isEmpty());
}

// The button beside Browse scans the selection, or with nothing selected
// every row the list shows, and leaves the selection as it was.
TEST_F(GuidanceWindow, TheScanButtonScansTheSelectionOrEveryRowShown)
{
    openOnCollection();
    CSortListCtrl *list = m_window->zipListCtrl();
    QPushButton *scan = scanButton();
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->text(), QStringLiteral("&Scan"));
    EXPECT_FALSE(scan->toolTip().isEmpty());

    // With one row selected, only that row is scanned.
    list->selectRow(2);
    scan->click();
    EXPECT_EQ(scannedRows(), (std::vector<bool>{false, false, true, false}));

    m_window->run(CommandId::RefreshZipList);
    // Row 1 is filtered out and nothing is selected, so the click scans the shown rows 0, 2 and 3
    // only.
    session().zipList().setRowFilter([](int row) { return row != 1; });
    ASSERT_TRUE(session().zipList().selectedRows().empty());
    scan->click();
    EXPECT_EQ(scannedRows(), (std::vector<bool>{true, false, true, true}));
    EXPECT_TRUE(session().zipList().selectedRows().empty());

    // The DAT view hides the ZIP list: nothing there to scan.
    m_window->run(CommandId::ToggleDatView);
    EXPECT_FALSE(scan->isEnabled());
}

// The DAT view colours each game by what the scanned rows hold of it, and
// lists only the missing ones on request.
TEST_F(GuidanceWindow, TheDatViewShowsTheGamesHadAndMissedAndCanListOnlyTheMissing)
{
    openOnCollection();
    session().zipList().selectAll();
    // Every ZIP is scanned before the DAT view opens, so each game's colour reflects the whole
    // collection.
    m_window->run(CommandId::ScanSelected);
    session().zipList().deselectAll();
    auto *missingOnly = m_window->findChild<QCheckBox *>(QStringLiteral("missingGamesOnly"));
    ASSERT_NE(missingOnly, nullptr);
    // The missing-only box shows only while the DAT view is open.
    EXPECT_FALSE(missingOnly->isVisible());

    m_window->run(CommandId::ToggleDatView);
    ASSERT_TRUE(missingOnly->isVisible());
    CSortListCtrl *games = m_window->gameListCtrl();
    const ListTable &table = session().gameList();
    const auto colourOf = [&](const char *name) {
        const int row = rowOf(table, GameColumn::name, QString::fromLatin1(name));
        EXPECT_GE(row, 0) << name;
        return games->model()->data(games->model()->index(row, GameColumn::name), Qt::ForegroundRole).value<QColor>();
    };
    const QColor green = ListTableModel::colourOf(CellColours::perfect.value);
    const QColor red = ListTableModel::colourOf(CellColours::missingFiles.value);
    EXPECT_EQ(colourOf("Alpha (1990)(Maker).zip"), green);
    EXPECT_EQ(colourOf("Beta (1991)(Maker).zip"), green); // whole, under another name
    // Gamma, held only in part, is expected plain, neither green nor red.
    EXPECT_EQ(colourOf("Gamma (1992)(Maker).zip"), ListTableModel::colourOf(CellColours::plain.value));
    // No ZIP holds any of Delta's files.
    EXPECT_EQ(colourOf("Delta (1993)(Maker).zip"), red);
    const int delta = rowOf(table, GameColumn::name, QStringLiteral("Delta (1993)(Maker).zip"));
    EXPECT_TRUE(games->toolTipAt(games->model()->index(delta, GameColumn::name)).contains(u"Missing"));

    // Ticking the box leaves only the missing games, here Delta alone.
    missingOnly->click();
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(0, GameColumn::name), QStringLiteral("Delta (1993)(Maker).zip"));
    EXPECT_TRUE(missingOnly->isChecked());

    // Scans made since are taken in as the view opens again: Delta is had now.
    m_window->run(CommandId::ToggleDatView);
    EXPECT_FALSE(missingOnly->isVisible());
    // A ZIP matching Delta is added, the list refreshed and every row rescanned while the ZIP list
    // is showing.
    ZipBuilder().add(QStringLiteral("D.EXE"), "delta-exe").write(zip(QStringLiteral("Delta (1993)(Maker).zip")));
    m_window->run(CommandId::RefreshZipList);
    session().zipList().selectAll();
    m_window->run(CommandId::ScanSelected);
    m_window->run(CommandId::ToggleDatView);
    // The missing-only box is still ticked and nothing is missing now, so the list is empty;
    // unticking it brings back all four games.
    EXPECT_EQ(table.rowCount(), 0);
    missingOnly->click();
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(colourOf("Delta (1993)(Maker).zip"), green);
}

// With no widths stored, the names decide the Filename column and the ZIP
// list's pane shows every column; a wider window widens both lists.
TEST_F(GuidanceWindow, FilenamesFitOnAFirstStartAndBothListsShareAWiderWindow)
{
    openOnCollection();
    // Lets pending layout events run before widths are read.
    QApplication::processEvents();
    CSortListCtrl *list = m_window->zipListCtrl();
    const int row = rowOf(session().zipList(), ZipColumn::filename, kLongName);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(list->cellTextFits(list->model()->index(row, ZipColumn::filename)));
    QSplitter *splitter = m_window->findChild<QSplitter *>();
    const QList<int> before = splitter->sizes();
    int columns = 0;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        columns += list->columnWidth(c);
    // The ZIP list's pane is at least as wide as all its columns together.
    EXPECT_GE(before.value(0), columns);

    m_window->resize(1600, 600);
    QApplication::processEvents();
    const QList<int> after = splitter->sizes();
    EXPECT_GT(after.value(0), before.value(0));
    EXPECT_GT(after.value(1), before.value(1));

    // A width the user chose stays, whatever is listed next.
    list->horizontalHeader()->resizeSection(ZipColumn::filename, 120);
    m_window->run(CommandId::RefreshZipList);
    EXPECT_EQ(list->columnWidth(ZipColumn::filename), 120);
}

} // namespace
