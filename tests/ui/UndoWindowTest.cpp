// "Undo" in the real window: the ZIP list's key takes the last repair back.
#include "app/CTarvolendApp.h"
#include "audit/AuditTypes.h"
#include "base/Settings.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "ui/CSortListCtrl.h"
#include "ui/CTarvolendDlg.h"
#include "ui/UiTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets two single-file ZIPs in a fresh temporary folder and a shown main window. The
// zipFolders and workingFolder settings are stored before CTarvolendApp is built, and the session
// is prepared before the window is created.
class UndoWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::ensureApplication();
        ZipBuilder().add(QStringLiteral("A.TXT"), "a").write(zip(QStringLiteral("ALPHA.ZIP")));
        ZipBuilder().add(QStringLiteral("B.TXT"), "b").write(zip(QStringLiteral("BETA.ZIP")));
        storeSetting(QStringLiteral("zipFolders"), m_dir.path() + QStringLiteral("/zips/"));
        storeSetting(QStringLiteral("workingFolder"), m_dir.path());
        m_app = std::make_unique<CTarvolendApp>(m_dir.path(), m_prompter);
        m_app->session.prepare();
        m_window = std::make_unique<CTarvolendDlg>(m_app->session, m_prompter);
        m_window->show();
        // Focus on the ZIP list lets QTest key clicks on it act as the user's keys.
        list()->setFocus();
    }

    QString zip(const QString &name) const { return m_dir.path() + QStringLiteral("/zips/") + name; }
    ListTable &zips() { return m_app->session.zipList(); }
    CSortListCtrl *list() { return m_window->zipListCtrl(); }
    QStringList zipFiles() const
    {
        return QDir(m_dir.path() + QStringLiteral("/zips")).entryList(QDir::Files, QDir::Name);
    }
    // Selects row 0, builds the ZIP list's context menu and reports whether the first action whose
    // text starts with "Undo" is enabled. A menu without such an action fails the test.
    bool undoOffered()
    {
        zips().select(0);
        std::unique_ptr<QMenu> menu(m_window->buildZipListMenu());
        for (const QAction *a : menu->actions())
            if (a->text().startsWith(QStringLiteral("Undo")))
                return a->isEnabled();
        ADD_FAILURE() << "no Undo in the ZIP list's menu";
        return false;
    }

    TempSettings m_settings;
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<CTarvolendApp> m_app;
    std::unique_ptr<CTarvolendDlg> m_window;
};

TEST_F(UndoWindow, CtrlZOnTheZipListAfterAMergeGivesBackBothZipsAndRemovesTheMergedOne)
{
    // The journal must use its default folder; the rest of the test relies on that folder.
    ASSERT_EQ(m_app->session.journal().folder(), RepairJournal::defaultFolder());
    // The original bytes are kept so the undo can be shown to restore each ZIP exactly.
    const QByteArray alpha = testutil::readFile(zip(QStringLiteral("ALPHA.ZIP")));
    const QByteArray beta = testutil::readFile(zip(QStringLiteral("BETA.ZIP")));
    EXPECT_FALSE(undoOffered());

    zips().selectAll();
    // With both rows selected, the M key merges them into ALPHA_BETA_merged.zip.
    QTest::keyClick(list(), Qt::Key_M);
    ASSERT_TRUE(QFileInfo::exists(zip(QStringLiteral("ALPHA_BETA_merged.zip"))));
    EXPECT_TRUE(undoOffered());

    // The ZIP list's own Ctrl+Z (an offscreen window gets no key shortcuts routed).
    QAction *undo = nullptr;
    // If several actions carry Ctrl+Z, the last one found is used.
    for (QAction *a : list()->actions())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Z))
            undo = a;
    ASSERT_NE(undo, nullptr);
    undo->trigger();
    // One undo leaves only the two original files, byte for byte, two rows in the list and nothing
    // more to undo.
    EXPECT_EQ(zipFiles(), (QStringList{QStringLiteral("ALPHA.ZIP"), QStringLiteral("BETA.ZIP")}));
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("ALPHA.ZIP"))), alpha);
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("BETA.ZIP"))), beta);
    EXPECT_EQ(zips().rowCount(), 2);
    EXPECT_FALSE(undoOffered());
}

} // namespace
