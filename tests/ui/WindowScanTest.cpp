#include "app/CTarvolendApp.h"
#include "audit/AuditCollection.h"
#include "audit/AuditTypes.h"
#include "base/ListTable.h"
#include "base/Progress.h"
#include "base/Settings.h"
#include "base/SilentPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "core/AuditCommand.h"
#include "ui/BoxlessQtPrompter.h"
#include "ui/CProgressDlg.h"
#include "ui/CSortListCtrl.h"
#include "ui/CTarvolendDlg.h"
#include "ui/QtPrompter.h"
#include "ui/ScanCollection.h"
#include "ui/UiTestSupport.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Browse is answered with one folder, and what the progress window shows as
// it closes is kept. A message box fails the test.
class WindowScanPrompter : public BoxlessQtPrompter
{
public:
    QString chooseFolder(const QString &, const QString &) override { return folder; }
    void progressClose() override
    {
        if (CProgressDlg *window = progressWindow())
            shownAtClose << window->heading() + u'|' + window->detail() + u'|' + window->countText();
        QtPrompter::progressClose();
    }

    QString folder;
    QStringList shownAtClose; // "heading|detail|count" of every progress window as it closed
};

std::vector<QStringList> rowsOf(const ListTable &table)
{
    std::vector<QStringList> rows;
    for (int row = 0; row < table.rowCount(); ++row)
        rows.push_back(table.rowCells(row));
    return rows;
}

// What the ZIP list showed on the event-loop turns a scan gives, looked at
// the way the user's eye would: only rows the view was told of count.
class ListWatcher : public QObject
{
public:
    ListWatcher(const CSortListCtrl &view, const ListTable &table, QtPrompter &prompter)
        : m_view(view), m_table(table), m_prompter(prompter)
    {
        connect(&m_timer, &QTimer::timeout, this, &ListWatcher::look);
        m_timer.start(0);
    }

    int scoredRowsSeen = 0;    // most scored rows the view knew of while the progress window showed
    bool scrolledDown = false; // the list left its top during the scan

private:
    void look()
    {
        const CProgressDlg *progress = m_prompter.progressWindow();
        if (!progress || !progress->isVisible())
            return;
        const int known = m_view.verticalHeader()->count();
        int scored = 0;
        for (int row = 0; row < known; ++row)
            scored += m_table.cell(row, ZipColumn::newFilename).isEmpty() ? 0 : 1;
        scoredRowsSeen = std::max(scoredRowsSeen, scored);
        scrolledDown = scrolledDown || m_view.verticalScrollBar()->value() > 0;
    }

    const CSortListCtrl &m_view;
    const ListTable &m_table;
    QtPrompter &m_prompter;
    QTimer m_timer;
};

class WindowScan : public ::testing::Test
{
protected:
    static constexpr int kZipCount = 150;

    void SetUp() override
    {
        uitest::ensureApplication();
        scancollection::write(m_dir.path(), kZipCount);
        storeSetting(QStringLiteral("datFolders"), datPath());
        storeSetting(QStringLiteral("autoLoadDAT"), QStringLiteral("1"));
        storeSetting(QStringLiteral("workingFolder"), m_dir.path());
        m_prompter.folder = zipFolder();
        m_app = std::make_unique<CTarvolendApp>(m_dir.path(), m_prompter);
        m_app->session.prepare();
        m_window = std::make_unique<CTarvolendDlg>(m_app->session, m_prompter);
        m_prompter.setParent(m_window.get());
        m_window->show();
    }

    QString datPath() const { return m_dir.path() + QStringLiteral("/scan.dat"); }
    QString zipFolder() const { return m_dir.path() + QStringLiteral("/zips"); }

    TempSettings m_settings;
    QTemporaryDir m_dir;
    WindowScanPrompter m_prompter;
    std::unique_ptr<CTarvolendApp> m_app;
    std::unique_ptr<CTarvolendDlg> m_window;
};

TEST_F(WindowScan, RowsShowAsTheyAreScoredAndEndAsTheBatchAuditLeavesThem)
{
    // Every change reaches the view and the window paints after every ZIP, so
    // what the user could see does not depend on the machine's speed.
    m_prompter.setProgressInterval(0ms);
    m_window->zipListCtrl()->setNoticeInterval(0ms);
    m_app->session.scan().autoScan = true;
    ListWatcher watcher(*m_window->zipListCtrl(), m_app->session.zipList(), m_prompter);
    m_window->run(CommandId::BrowseZipFolder);

    const ListTable &zips = m_app->session.zipList();
    ASSERT_EQ(zips.rowCount(), kZipCount);
    EXPECT_GT(watcher.scoredRowsSeen, 0) << "the list stayed blank while the scan ran";
    EXPECT_TRUE(watcher.scrolledDown) << "the list did not follow the scan";
    // As before: the first row selected and in view, the progress window gone.
    EXPECT_EQ(zips.selectedRows(), std::vector<int>{0});
    EXPECT_EQ(m_window->zipListCtrl()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_window->zipListCtrl()->verticalHeader()->count(), kZipCount);
    EXPECT_EQ(m_prompter.progressWindow(), nullptr);
    // The scan's texts, its last ZIP and count shown as the window closed.
    EXPECT_EQ(m_prompter.shownAtClose.value(m_prompter.shownAtClose.size() - 1),
              QStringLiteral("Scanning files...|") + zips.cell(kZipCount - 1, ZipColumn::filename)
                  + QStringLiteral("|149 of 150"));

    // The batch audit of the same folder, with nothing presented, gives the same rows.
    SilentPrompter quiet;
    CurationSession batch(m_dir.path(), quiet);
    batch.flags().quietMode = true;
    ASSERT_TRUE(auditFolder(batch, AuditRequest{.dat = datPath(), .folder = zipFolder()}));
    EXPECT_EQ(rowsOf(zips), rowsOf(batch.zipList()));
}

// The window's own pace: reports merged to about 15 a second, the last
// report shown before the window closes.
TEST_F(WindowScan, ProgressWindowTakesReportsAtItsPaceAndClosesOnTheLastOne)
{
    int showsTaken = 0;
    class CountingPrompter : public WindowScanPrompter
    {
    public:
        explicit CountingPrompter(int &shows) : m_shows(shows) {}
        void progressShow(const QString &heading, const QString &detail) override
        {
            ++m_shows;
            QtPrompter::progressShow(heading, detail);
        }

    private:
        int &m_shows;
    } prompter(showsTaken);
    prompter.setParent(m_window.get());

    QElapsedTimer clock;
    clock.start();
    int reports = 0;
    {
        Progress progress(prompter, false, QStringLiteral("Scanning files, hang on..."));
        while (!clock.hasExpired(400)) {
            progress.count(reports, 1000000);
            progress.show(QStringLiteral("Scanning files..."), QString::number(reports));
            ++reports;
        }
    }
    ASSERT_GT(reports, 100);
    // 400 ms at 66 ms apart, the first report of the phase and the last one at close.
    EXPECT_LE(showsTaken, 400 / 66 + 3);
    EXPECT_EQ(prompter.shownAtClose, QStringList{QStringLiteral("Scanning files...|%1|%2 of 1,000,000")
                                                     .arg(reports - 1)
                                                     .arg(QLocale(QLocale::English).toString(reports - 1))});
}

// Held notices reach a view in batches while a command runs, and in full when
// it ends; the first change of each kind does not wait for the interval.
TEST(ListViewNotices, HeldChangesReachTheViewInBatchesAndWholeAtTheEnd)
{
    uitest::ensureApplication();
    ListTable table(QStringLiteral("colour,0;name,100"));
    CSortListCtrl view(table);
    view.setNoticeInterval(200ms);
    {
        ListTable::Hold hold(table);
        table.appendRow({QString(), QStringLiteral("A")});
        EXPECT_EQ(view.verticalHeader()->count(), 1) << "the first rows waited for the interval";
        table.appendRow({QString(), QStringLiteral("B")});
        EXPECT_EQ(view.verticalHeader()->count(), 1) << "told before the interval passed";
        QThread::msleep(250);
        table.appendRow({QString(), QStringLiteral("C")});
        EXPECT_EQ(view.verticalHeader()->count(), 3) << "not told once the interval passed";
        table.appendRow({QString(), QStringLiteral("D")});
        table.setCell(0, 1, QStringLiteral("a"));
        EXPECT_EQ(view.verticalHeader()->count(), 4) << "the first changed cell waited for the interval";
        table.appendRow({QString(), QStringLiteral("E")});
        table.selectAll();
        EXPECT_EQ(view.verticalHeader()->count(), 5);
        table.appendRow({QString(), QStringLiteral("F")});
        EXPECT_EQ(view.verticalHeader()->count(), 5);
    }
    EXPECT_EQ(view.verticalHeader()->count(), 6);
    // The selection arrives as one run of rows.
    EXPECT_EQ(view.selectionModel()->selection().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 5);
}

} // namespace
