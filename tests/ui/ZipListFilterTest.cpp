/*
 * Tests the filter bar over the ZIP list against a generated collection of 30 ZIPs and its DAT. It
 * checks that name text and the class box hide rows, that sorting keeps hidden rows hidden, that
 * the counts line follows the scan, and that selection covers only shown rows. The fixture writes
 * the collection and turns on DAT auto-loading. It has the prompter answer folder choice with the
 * zips folder, then builds the app, window and filter bar. browseAndScan turns on auto-scan and
 * runs BrowseZipFolder, so the whole scan happens inside that call.
 */
#include "app/CTarvolendApp.h"
#include "audit/AuditTypes.h"
#include "base/Settings.h"
#include "common/TempSettings.h"
#include "ui/BoxlessQtPrompter.h"
#include "ui/CProgressDlg.h"
#include "ui/CSortListCtrl.h"
#include "ui/CTarvolendDlg.h"
#include "ui/ScanCollection.h"
#include "ui/UiTestSupport.h"
#include "ui/ZipListFilterBar.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Of 30 ZIPs 10 lack a file (incomplete, whatever their name), 4 others
// carry another name (misnamed), 16 are perfect; 6 are named OTHERnnn.
constexpr int kZipCount = 30;
// The classes add up to the total, 10 + 4 + 16 = 30; the OTHER names cut across the classes.
constexpr int kOtherNames = 6;
constexpr int kIncomplete = 10;
constexpr int kMisnamed = 4;
constexpr int kPerfect = 16;

// Answers every folder choice with folder, without showing a dialog.
class BrowsingPrompter : public BoxlessQtPrompter
{
public:
    QString chooseFolder(const QString &, const QString &) override { return folder; }
    QString folder;
};

// Notes what the counts line said while the progress window showed.
class CountsWatcher : public QObject
{
public:
    // A zero-interval timer fires on each pass of the event loop, so the label is sampled whenever
    // the scan lets events run.
    CountsWatcher(const QLabel &counts, QtPrompter &prompter) : m_counts(counts), m_prompter(prompter)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const CProgressDlg *progress = m_prompter.progressWindow();
            // Records only while the progress window is visible, and only text that differs from
            // the last entry, so an unchanged label across many ticks yields one entry.
            if (progress && progress->isVisible() && (seen.isEmpty() || seen.back() != m_counts.text()))
                seen << m_counts.text();
        });
        m_timer.start(0);
    }
    QStringList seen;

private:
    // Held by reference, so the label and prompter must outlive the watcher; here the fixture owns
    // both and the watcher is local to a test.
    const QLabel &m_counts;
    QtPrompter &m_prompter;
    QTimer m_timer;
};

class ZipListFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::ensureApplication();
        scancollection::write(m_dir.path(), kZipCount);
        const QString datPath = m_dir.path() + QStringLiteral("/scan.dat");
        storeSetting(QStringLiteral("datFolders"), datPath);
        storeSetting(QStringLiteral("autoLoadDAT"), QStringLiteral("1"));
        storeSetting(QStringLiteral("workingFolder"), m_dir.path());
        m_prompter.folder = m_dir.path() + QStringLiteral("/zips");
        m_prompter.setProgressInterval(std::chrono::milliseconds(0));
        m_app = std::make_unique<CTarvolendApp>(m_dir.path(), m_prompter);
        m_app->session.prepare();
        m_window = std::make_unique<CTarvolendDlg>(m_app->session, m_prompter);
        m_prompter.setParent(m_window.get());
        // Parented to the window, which deletes it, so m_bar is a raw pointer valid only while
        // m_window lives.
        m_bar = new ZipListFilterBar(m_app->session, m_window.get());
        m_window->show();
    }

    void browseAndScan()
    {
        m_app->session.scan().autoScan = true;
        m_window->run(CommandId::BrowseZipFolder);
        // An ASSERT in a void helper only returns from the helper; the calling test keeps running
        // after a failure.
        ASSERT_EQ(zips().rowCount(), kZipCount);
    }

    const ListTable &zips() const { return m_app->session.zipList(); }
    CSortListCtrl &view() const { return *m_window->zipListCtrl(); }

    // The Filename cells of the rows the view shows, top to bottom.
    QStringList namesShown() const
    {
        QStringList names;
        for (int row = 0; row < zips().rowCount(); ++row) {
            if (!view().isRowHidden(row))
                names << zips().cell(row, ZipColumn::filename);
        }
        return names;
    }

    // On a combo box, setting the current text selects the matching item, which filters the list
    // as a user's choice would.
    void choose(const QString &shown) { m_bar->shownBox()->setCurrentText(shown); }

    TempSettings m_settings;
    QTemporaryDir m_dir;
    BrowsingPrompter m_prompter;
    std::unique_ptr<CTarvolendApp> m_app;
    std::unique_ptr<CTarvolendDlg> m_window;
    ZipListFilterBar *m_bar = nullptr;
};

TEST_F(ZipListFilter, NameTextAndProblemsOnlyNarrowTheListAndSortingKeepsTheNarrowing)
{
    browseAndScan();
    // Typed in lower case against upper-case OTHER names, so this also checks that matching
    // ignores case.
    QTest::keyClicks(m_bar->nameBox(), QStringLiteral("other"));
    EXPECT_EQ(namesShown().size(), kOtherNames);
    for (const QString &name : namesShown())
        EXPECT_TRUE(name.startsWith(QStringLiteral("OTHER"))) << name.toStdString();

    m_bar->nameBox()->clear();
    choose(QStringLiteral("Problems only"));
    // 10 incomplete + 4 misnamed = 14 rows.
    EXPECT_EQ(namesShown().size(), kIncomplete + kMisnamed);
    choose(QStringLiteral("Incomplete"));
    const QStringList incomplete = namesShown();
    ASSERT_EQ(incomplete.size(), kIncomplete);

    // Descending by name, the same rows in reverse.
    view().sortByHeader(ZipColumn::filename);
    // The second click on the same header turns ascending into descending.
    view().sortByHeader(ZipColumn::filename);
    QStringList reversed = incomplete;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(namesShown(), reversed);

    choose(QStringLiteral("All"));
    EXPECT_EQ(namesShown().size(), kZipCount);
    // The header still counts all 30 rows, so filtering hid rows rather than removing them.
    EXPECT_EQ(view().verticalHeader()->count(), kZipCount);
}

TEST_F(ZipListFilter, CountsFollowTheScanAndNameEveryClass)
{
    // Made before the scan so its timer runs while the progress window shows.
    CountsWatcher watcher(*m_bar->countsLabel(), m_prompter);
    browseAndScan();
    // After the full scan, for example "16 perfect · 4 misnamed · 10 incomplete", joined by middle
    // dots.
    EXPECT_EQ(m_bar->countsLabel()->text(), QStringLiteral("%1 perfect \u00B7 %2 misnamed \u00B7 %3 incomplete")
                                                .arg(kPerfect)
                                                .arg(kMisnamed)
                                                .arg(kIncomplete));
    // While the scan ran, the line counted rows scored so far beside those still to come.
    const bool partial = std::any_of(watcher.seen.begin(), watcher.seen.end(), [](const QString &text) {
        return text.contains(QStringLiteral("perfect")) && text.contains(QStringLiteral("unscanned"));
    });
    // On failure, every recorded label text is printed, separated by bars.
    EXPECT_TRUE(partial) << watcher.seen.join(u'|').toStdString();
}

TEST_F(ZipListFilter, RowsTheFilterHidesLeaveTheSelectionAndSelectAllTakesOnlyShownRows)
{
    browseAndScan();
    view().setFocus();
    // With no filter set, Ctrl+A selects all 30 rows.
    QTest::keyClick(&view(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(zips().selectedRows().size(), size_t(kZipCount));

    choose(QStringLiteral("Misnamed"));
    std::vector<int> shown;
    for (int row = 0; row < zips().rowCount(); ++row) {
        if (!view().isRowHidden(row))
            shown.push_back(row);
    }
    ASSERT_EQ(shown.size(), size_t(kMisnamed));
    // Choosing Misnamed hides 26 rows, and those must drop out of the selection.
    EXPECT_EQ(zips().selectedRows(), shown) << "hidden rows stayed selected";

    // Selected again with the filter on: still only what the list shows.
    view().clearSelection();
    ASSERT_TRUE(zips().selectedRows().empty());
    QTest::keyClick(&view(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(zips().selectedRows(), shown);

    // Widening the list selects nothing more.
    choose(QStringLiteral("All"));
    // Showing all rows again must not bring back the 26 rows dropped from the selection.
    EXPECT_EQ(zips().selectedRows(), shown);
    // The view's own selection model agrees with the table: 4 rows.
    EXPECT_EQ(view().selectionModel()->selectedRows().size(), qsizetype(kMisnamed));
}

} // namespace
