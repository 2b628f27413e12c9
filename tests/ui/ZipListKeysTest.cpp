/*
 * Checks the ZIP list's keys against three one-file ZIPs: M merges the selected ZIPs, F2 renames
 * one through the new-filename dialog, and Delete moves the selected ones to the trash after a
 * question. The fixture writes ALPHA.ZIP, BETA.ZIP and MIKE.ZIP and builds the app and window on a
 * shared ScriptedPrompter. It focuses the ZIP list so key clicks reach it, and zipFiles lists the
 * folder on disk for checks beside the table.
 */
#include "app/CTarvolendApp.h"
#include "audit/AuditTypes.h"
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

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window over a folder of ALPHA.ZIP, BETA.ZIP and MIKE.ZIP, the ZIP list focused.
class ZipListKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::ensureApplication();
        ZipBuilder().add(QStringLiteral("A.TXT"), "a").write(zip(QStringLiteral("ALPHA.ZIP")));
        ZipBuilder().add(QStringLiteral("B.TXT"), "b").write(zip(QStringLiteral("BETA.ZIP")));
        ZipBuilder().add(QStringLiteral("M.TXT"), "m").write(zip(QStringLiteral("MIKE.ZIP")));
        storeSetting(QStringLiteral("zipFolders"), m_dir.path() + QStringLiteral("/zips/"));
        storeSetting(QStringLiteral("workingFolder"), m_dir.path());
        m_app = std::make_unique<CTarvolendApp>(m_dir.path(), m_prompter);
        m_app->session.prepare();
        m_window = std::make_unique<CTarvolendDlg>(m_app->session, m_prompter);
        m_window->show();
        list()->setFocus();
    }

    QString zip(const QString &name) const { return m_dir.path() + QStringLiteral("/zips/") + name; }
    ListTable &zips() { return m_app->session.zipList(); }
    CSortListCtrl *list() { return m_window->zipListCtrl(); }
    QStringList zipFiles() const
    {
        // Sorted by name, so comparisons do not depend on the order the directory returns.
        return QDir(m_dir.path() + QStringLiteral("/zips")).entryList(QDir::Files, QDir::Name);
    }

    TempSettings m_settings;
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<CTarvolendApp> m_app;
    std::unique_ptr<CTarvolendDlg> m_window;
};

TEST_F(ZipListKeys, MMergesTheSelectionInsteadOfJumpingToARow)
{
    ASSERT_EQ(zips().rowCount(), 3);
    zips().select(0);
    // With a single row selected, M has nothing to merge.
    QTest::keyClick(list(), Qt::Key_M);
    // One row is no merge, and the letter does not move the selection to MIKE.ZIP.
    EXPECT_EQ(zips().selectedRows(), std::vector<int>{0});
    EXPECT_EQ(zipFiles().size(), 3);

    // select adds to the selection here, giving rows 0 and 1, ALPHA and BETA.
    zips().select(1);
    QTest::keyClick(list(), Qt::Key_M);
    // The merged file's name joins the two base names with "_" and ends in "_merged.zip".
    EXPECT_TRUE(QFileInfo::exists(zip(QStringLiteral("ALPHA_BETA_merged.zip"))));
    ASSERT_EQ(zips().rowCount(), 4);
    // The merged ZIP is appended as row 3, after the three originals.
    EXPECT_EQ(zips().cell(3, ZipColumn::filename), QStringLiteral("ALPHA_BETA_merged.zip"));
}

TEST_F(ZipListKeys, F2RenamesThroughTheNewFilenameWindow)
{
    zips().select(1);
    uitest::ModalScript script;
    QString offered;
    script.then<CNewFilenameDlg>([&offered](CNewFilenameDlg *dialog) {
        offered = dialog->edit()->text();
        // The typed name has leading and trailing spaces, which the cell and file name below lack.
        dialog->edit()->setText(QStringLiteral(" Beta (1990)(Maker).zip "));
        dialog->accept();
    });
    QTest::keyClick(list(), Qt::Key_F2);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(offered, QStringLiteral("BETA.ZIP"));
    EXPECT_EQ(zips().cell(1, ZipColumn::filename), QStringLiteral("Beta (1990)(Maker).zip"));
    EXPECT_TRUE(QFileInfo::exists(zip(QStringLiteral("Beta (1990)(Maker).zip"))));
}

TEST_F(ZipListKeys, DeleteAsksThenTakesTheZipsAway)
{
    QTemporaryDir dataHome;
    // Redirects XDG_DATA_HOME to a temporary folder, so the freedesktop trash under it receives
    // the ZIPs; the old value is restored right after the key.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    zips().select(0);
    zips().select(2);
    m_prompter.answerQuestion(true);
    QTest::keyClick(list(), Qt::Key_Delete);
    qputenv("XDG_DATA_HOME", oldDataHome);
    // The question counts the two selected ZIPs.
    EXPECT_EQ(m_prompter.texts(ScriptedPrompter::Kind::Question),
              QStringList{QStringLiteral("Move 2 ZIP(s) to the trash?")});
    // Only BETA.ZIP, the unselected row, stays on disk.
    EXPECT_EQ(zipFiles(), QStringList{QStringLiteral("BETA.ZIP")});
    ASSERT_EQ(zips().rowCount(), 1);
    EXPECT_EQ(zips().cell(0, ZipColumn::filename), QStringLiteral("BETA.ZIP"));
}

} // namespace
