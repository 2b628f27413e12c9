/*
 * Drives the main window in tests against a real GAME.ZIP holding README.TXT and SETUP.EXE, and
 * checks the file-list context menus, the Delete and F2 keys and dropped files against the ZIP on
 * disk. The fixture writes the ZIP and points the zipFolders and workingFolder settings at a
 * temporary folder. It then builds the app and window on one shared ScriptedPrompter, selects the
 * first ZIP row and runs ShowZipFiles, so each test starts with that ZIP's entries listed. Tests
 * queue prompt answers on the prompter, and script modal dialogs with ModalScript, before pressing
 * the key that triggers them.
 */
#include "app/CTarvolendApp.h"
#include "archive/ZipEditor.h"
#include "base/Settings.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "common/ZipChecks.h"
#include "ui/CNewFilenameDlg.h"
#include "ui/CSortListCtrl.h"
#include "ui/CTarvolendDlg.h"
#include "ui/UiTestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Collects action texts in menu order, with a submenu counted by its title, so a whole menu level
// can be compared with one list.
QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->text();
    return out;
}

// Returns the first action's menu whose text equals title, or nullptr; a plain action with the
// same text is skipped because only actions carrying a menu qualify.
const QMenu *submenu(const QMenu *menu, const QString &title)
{
    for (const QAction *a : menu->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// The window with GAME.ZIP shown in the file list.
class ZipCommandsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::ensureApplication();
        // Entries are written in this order, so the file list's rows 0 and 1 are README.TXT and
        // SETUP.EXE, which the tests select by index.
        ZipBuilder().add(QStringLiteral("README.TXT"), "read me").add(QStringLiteral("SETUP.EXE"), "MZ").write(zip());
        storeSetting(QStringLiteral("zipFolders"), m_dir.path() + QStringLiteral("/zips/"));
        storeSetting(QStringLiteral("workingFolder"), m_dir.path());
        m_app = std::make_unique<CTarvolendApp>(m_dir.path(), m_prompter);
        m_app->session.prepare();
        m_window = std::make_unique<CTarvolendDlg>(m_app->session, m_prompter);
        m_window->show();
        // GAME.ZIP is the only ZIP, so it is row 0; ShowZipFiles then fills the file list from it.
        m_app->session.zipList().select(0);
        m_window->run(CommandId::ShowZipFiles);
    }

    QString zip() const { return m_dir.path() + QStringLiteral("/zips/GAME.ZIP"); }
    // Returned by reference, so select and cell act on the very table the window shows.
    ListTable &files() { return m_app->session.fileList(); }

    // Members are destroyed in reverse order: the window goes before the app whose session it
    // uses, and the prompter outlives both.
    TempSettings m_settings;
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<CTarvolendApp> m_app;
    std::unique_ptr<CTarvolendDlg> m_window;
};

TEST_F(ZipCommandsWindow, TheMenusNestTheZipCommandsAndTheExportForms)
{
    files().select(0);
    // The unique_ptr takes the returned menu, so it is deleted when the test ends.
    std::unique_ptr<QMenu> menu(m_window->buildFileListMenu());
    ASSERT_TRUE(menu);
    const QMenu *zipCommands = submenu(menu.get(), QStringLiteral("Zip commands"));
    ASSERT_TRUE(zipCommands);
    // QStringList equality compares position by position, so this also checks the order of the
    // commands.
    EXPECT_EQ(texts(zipCommands), (QStringList{QStringLiteral("Delete from zip"), QStringLiteral("Rename File"),
                                               QStringLiteral("Extract to zip"), QStringLiteral("Extract here"),
                                               QStringLiteral("Touch File"), QStringLiteral("Move Files Up")}));
    const QMenu *exporting = submenu(menu.get(), QStringLiteral("Export File Listing"));
    ASSERT_TRUE(exporting);
    ASSERT_TRUE(submenu(exporting, QStringLiteral("To Clipboard")));
    EXPECT_EQ(texts(submenu(exporting, QStringLiteral("To Clipboard"))),
              (QStringList{QStringLiteral("No color"), QStringLiteral("Color")}));
    ASSERT_TRUE(submenu(exporting, QStringLiteral("To File")));
    // The two lists differ in case ("No color" and "No Color"), and each is checked exactly as
    // shown.
    EXPECT_EQ(texts(submenu(exporting, QStringLiteral("To File"))),
              (QStringList{QStringLiteral("No Color"), QStringLiteral("Color")}));
    // Only in commit mode.
    EXPECT_FALSE(texts(menu.get()).contains(QStringLiteral("Add to spam")));

    std::unique_ptr<QMenu> zipMenu(m_window->buildZipListMenu());
    ASSERT_TRUE(zipMenu);
    EXPECT_TRUE(texts(zipMenu.get()).contains(QStringLiteral("Unzip to DOSBox")));
    EXPECT_TRUE(texts(zipMenu.get()).contains(QStringLiteral("Fix Zipfile")));
}

TEST_F(ZipCommandsWindow, DeleteAndF2OnTheFileListEditTheZip)
{
    CSortListCtrl *list = m_window->fileListCtrl();
    list->setFocus();
    files().select(1); // SETUP.EXE
    // Queues a yes for the confirmation that Delete asks, before the key is pressed.
    m_prompter.answerQuestion(true);
    QTest::keyClick(list, Qt::Key_Delete);
    // Entry names are read back from the file on disk, so this proves the ZIP itself changed, not
    // only the list.
    EXPECT_EQ(testutil::zipEntryNames(zip()), QStringList{QStringLiteral("README.TXT")});

    // After the delete, README.TXT is the only row left, at 0.
    files().select(0);
    uitest::ModalScript script;
    // Registered before F2 because the rename dialog is modal and keyClick does not return until
    // it closes.
    script.then<CNewFilenameDlg>([](CNewFilenameDlg *dialog) {
        dialog->edit()->setText(QStringLiteral("INFO.TXT"));
        dialog->accept();
    });
    QTest::keyClick(list, Qt::Key_F2);
    // Confirms the dialog actually opened and the callback ran.
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(testutil::zipEntryNames(zip()), QStringList{QStringLiteral("INFO.TXT")});
    // Column 1 shows the name without its extension: INFO.TXT appears as INFO.
    EXPECT_EQ(files().cell(0, 1), QStringLiteral("INFO"));
}

TEST_F(ZipCommandsWindow, DeleteAfterAClickOnAnotherZipEditsTheZipStillShown)
{
    const QString other = m_dir.path() + QStringLiteral("/zips/OTHER.ZIP");
    ZipBuilder().add(QStringLiteral("README.TXT"), "other").add(QStringLiteral("SETUP.EXE"), "MZ").write(other);
    // Refreshing adds OTHER.ZIP as row 1 without showing its files.
    m_window->run(CommandId::RefreshZipList);
    CSortListCtrl *zips = m_window->zipListCtrl();
    // A click selects OTHER.ZIP; its files are not shown.
    QTest::mouseClick(zips->viewport(), Qt::LeftButton, {}, zips->visualRect(zips->model()->index(1, 1)).center());
    ASSERT_EQ(m_app->session.zipList().selectedRows(), std::vector<int>{1});
    // A byte copy is taken first, so any write to OTHER.ZIP by the delete would show.
    const QByteArray before = testutil::readFile(other);

    CSortListCtrl *list = m_window->fileListCtrl();
    list->setFocus();
    files().select(1); // SETUP.EXE of GAME.ZIP
    m_prompter.answerQuestion(true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(testutil::zipEntryNames(zip()), QStringList{QStringLiteral("README.TXT")});
    // The delete edited GAME.ZIP, whose files are shown, not the newly clicked row.
    EXPECT_EQ(testutil::readFile(other), before);
}

TEST_F(ZipCommandsWindow, FilesDroppedOnTheWindowGoIntoTheSelectedZip)
{
    const QString dropped = m_dir.path() + QStringLiteral("/NEW.TXT");
    QFile file(dropped);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    file.close();
    // The mime data stays on the stack and outlives the event that points to it.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's handler, as the platform's drag machinery delivers it.
    static_cast<QObject *>(m_window.get())->event(&drop);
    EXPECT_EQ(testutil::zipEntryNames(zip()).last(), QStringLiteral("NEW.TXT"));
    // Three rows now: README.TXT, SETUP.EXE and NEW.TXT.
    EXPECT_EQ(files().rowCount(), 3);
}

} // namespace
