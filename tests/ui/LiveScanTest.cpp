#include "app/CTarvolendApp.h"
#include "audit/AuditCollection.h"
#include "audit/AuditTypes.h"
#include "base/ColourCell.h"
#include "base/Settings.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "ui/BoxlessQtPrompter.h"
#include "ui/CProgressDlg.h"
#include "ui/CSortListCtrl.h"
#include "ui/CTarvolendDlg.h"
#include "ui/QtPrompter.h"
#include "ui/UiTestSupport.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using auditcollection::data;

constexpr int kZipCount = 60;

// Any message box fails the test.
using LiveScanPrompter = BoxlessQtPrompter;

// How each ZIP of the collection differs from its game, so rows take several colours.
enum class Kind { Perfect, Misnamed, MissingFile };

Kind kindOf(int i) { return i % 4 == 2 ? Kind::MissingFile : i % 3 == 1 ? Kind::Misnamed : Kind::Perfect; }
QString gameName(int i) { return QStringLiteral("GAME%1.ZIP").arg(i, 2, 10, QChar(u'0')); }
QString zipName(int i)
{
    return kindOf(i) == Kind::Misnamed ? QStringLiteral("OTHER%1.ZIP").arg(i, 2, 10, QChar(u'0')) : gameName(i);
}

const CellColour &expectedColour(Kind kind)
{
    switch (kind) {
    case Kind::Perfect:
        return CellColours::perfect;
    case Kind::Misnamed:
        return CellColours::renameNeeded;
    case Kind::MissingFile:
        break;
    }
    return CellColours::missingFiles;
}

bool scored(const ListTable &zips, int row) { return !zips.cell(row, ZipColumn::newFilename).isEmpty(); }

int scoredRows(const ListTable &zips)
{
    int n = 0;
    for (int row = 0; row < zips.rowCount(); ++row)
        n += scored(zips, row) ? 1 : 0;
    return n;
}

// Watches the progress window from the event-loop turns the scan gives, the
// way a user's eye and hand would, and clicks Cancel once the count says
// enough ZIPs are done. A zero-interval timer fires on those turns only, so
// nothing here depends on how fast the machine is.
class CancelWhenCounted : public QObject
{
public:
    CancelWhenCounted(QtPrompter &prompter, const ListTable &zips, int threshold)
        : m_prompter(prompter), m_zips(zips), m_threshold(threshold)
    {
        connect(&m_timer, &QTimer::timeout, this, &CancelWhenCounted::look);
        m_timer.start(0);
    }

    QStringList countTexts; // every count the window showed, in order
    int doneAtClick = -1;   // the count's first number when Cancel was clicked
    int scoredAtClick = -1; // rows holding their cells at that moment
    bool barFollowedCount = false;

private:
    void look()
    {
        CProgressDlg *dialog = m_prompter.progressWindow();
        if (doneAtClick >= 0 || !dialog || !dialog->isVisible())
            return;
        const QString text = dialog->countText();
        if (text.isEmpty())
            return;
        if (countTexts.isEmpty() || countTexts.back() != text)
            countTexts << text;
        const int done = text.section(u' ', 0, 0).toInt();
        if (done < m_threshold)
            return;
        const auto *bar = dialog->findChild<QProgressBar *>();
        // The bar may count in finer steps than ZIPs: within one ZIP of the text.
        const qint64 span = bar ? bar->maximum() - bar->minimum() : 0;
        barFollowedCount = bar && bar->isVisible() && span > 0
                           && qAbs(qint64(bar->value() - bar->minimum()) * kZipCount - qint64(done) * span) < span;
        doneAtClick = done;
        scoredAtClick = scoredRows(m_zips);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }

    QtPrompter &m_prompter;
    const ListTable &m_zips;
    const int m_threshold;
    QTimer m_timer;
};

class LiveScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::ensureApplication();
        const QString zips = m_dir.path() + QStringLiteral("/zips/");
        QByteArray dat = auditcollection::datHeader();
        for (int i = 0; i < kZipCount; ++i) {
            const auditcollection::File first{"A.EXE", data(2 * i)};
            const auditcollection::File second{"B.DAT", data(2 * i + 1)};
            dat += "\ngame (\n\tname \"" + gameName(i).toLatin1() + "\"\n"
                   + auditcollection::datLine(first.name, first.data)
                   + auditcollection::datLine(second.name, second.data) + ")\n";
            std::vector<auditcollection::File> files{first};
            if (kindOf(i) != Kind::MissingFile)
                files.push_back(second);
            ASSERT_TRUE(auditcollection::writeZip(zips + zipName(i), files));
        }
        const QString datPath = m_dir.path() + QStringLiteral("/live.dat");
        testutil::writeFile(datPath, dat);
        testutil::writeFile(m_dir.path() + QStringLiteral("/TLignore.ini"), "min_filesize = -1\r\n");
        storeSetting(QStringLiteral("zipFolders"), zips);
        storeSetting(QStringLiteral("datFolders"), datPath);
        storeSetting(QStringLiteral("autoLoadDAT"), QStringLiteral("1"));
        storeSetting(QStringLiteral("workingFolder"), m_dir.path());
        m_app = std::make_unique<CTarvolendApp>(m_dir.path(), m_prompter);
        m_app->session.prepare();
        m_window = std::make_unique<CTarvolendDlg>(m_app->session, m_prompter);
        m_prompter.setParent(m_window.get());
        // Every report shown and every ZIP followed by a turn of the event
        // loop: the watcher sees each count, however fast the machine is.
        m_prompter.setProgressInterval(std::chrono::milliseconds(0));
        m_window->show();
    }

    const ListTable &zips() const { return m_app->session.zipList(); }

    // Selects every row and presses S, as a user starts a scan.
    void scanAllRows()
    {
        CSortListCtrl *list = m_window->zipListCtrl();
        list->setFocus();
        list->selectAll();
        QTest::keyClick(list, Qt::Key_S);
    }

    TempSettings m_settings;
    QTemporaryDir m_dir;
    LiveScanPrompter m_prompter;
    std::unique_ptr<CTarvolendApp> m_app;
    std::unique_ptr<CTarvolendDlg> m_window;
};

TEST_F(LiveScan, CancelStopsBetweenZipsKeepingFinishedRowsAndALaterScanFillsThemAll)
{
    ASSERT_EQ(zips().rowCount(), kZipCount);
    ASSERT_EQ(scoredRows(zips()), 0);

    auto watcher = std::make_unique<CancelWhenCounted>(m_prompter, zips(), 5);
    scanAllRows();
    ASSERT_GE(watcher->doneAtClick, 5) << "the scan gave the window no turn to take a click";

    // The window counted the whole selection and its bar kept pace.
    ASSERT_FALSE(watcher->countTexts.isEmpty());
    const QRegularExpression countForm(QStringLiteral("^([0-9]+) of 60$"));
    int previous = -1;
    for (const QString &text : watcher->countTexts) {
        const QRegularExpressionMatch match = countForm.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        EXPECT_GE(match.captured(1).toInt(), previous) << "the count went back";
        previous = match.captured(1).toInt();
    }
    EXPECT_TRUE(watcher->barFollowedCount);
    // Rows show their verdicts as they are scored, not when the scan ends.
    EXPECT_GE(watcher->scoredAtClick, watcher->doneAtClick);

    // Only the ZIP under way when Cancel came was finished; the scan went top
    // to bottom, so the scored rows are the first ones.
    const int kept = scoredRows(zips());
    EXPECT_GE(kept, watcher->scoredAtClick);
    EXPECT_LE(kept, watcher->scoredAtClick + 1);
    EXPECT_LT(kept, kZipCount);
    for (int row = 0; row < kZipCount; ++row)
        EXPECT_EQ(scored(zips(), row), row < kept) << "row " << row;
    std::vector<QStringList> keptRows;
    for (int row = 0; row < kept; ++row)
        keptRows.push_back(zips().rowCells(row));
    for (int row = kept; row < kZipCount; ++row) {
        EXPECT_EQ(zips().cell(row, ZipColumn::colourCell), CellColours::plain.toString()) << "row " << row;
        for (int column : {ZipColumn::score, ZipColumn::matchCount, ZipColumn::missing, ZipColumn::extra})
            EXPECT_EQ(zips().cell(row, column), QString()) << "row " << row << " column " << column;
    }

    // The progress window is gone and nothing modal is left in the way.
    EXPECT_EQ(m_prompter.progressWindow(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<CProgressDlg *>(w), nullptr);

    // The window takes the next scan, which runs to the end.
    watcher.reset();
    scanAllRows();
    EXPECT_EQ(m_prompter.progressWindow(), nullptr);
    ASSERT_EQ(scoredRows(zips()), kZipCount);
    for (int row = 0; row < kZipCount; ++row) {
        const QString name = zips().cell(row, ZipColumn::filename);
        const int i = name.chopped(4).right(2).toInt(); // "GAME07.ZIP" is ZIP 7
        ASSERT_EQ(name, zipName(i));
        const bool perfectSet = kindOf(i) != Kind::MissingFile;
        const QStringList counts{zips().cell(row, ZipColumn::matchCount), zips().cell(row, ZipColumn::missing),
                                 zips().cell(row, ZipColumn::extra)};
        const QStringList expectedCounts = perfectSet ? QStringList{u"2"_s, u"0"_s, u"0"_s}
                                                      : QStringList{u"1"_s, u"1"_s, u"0"_s};
        EXPECT_EQ(counts, expectedCounts) << name.toStdString();
        if (perfectSet)
            EXPECT_EQ(zips().cell(row, ZipColumn::score), u"100"_s) << name.toStdString();
        else
            EXPECT_GT(zips().cell(row, ZipColumn::score).toInt(), 0) << name.toStdString();
        EXPECT_EQ(zips().cell(row, ZipColumn::newFilename), kindOf(i) == Kind::Perfect ? u"perfect!"_s : gameName(i))
            << name.toStdString();
        EXPECT_TRUE(ColourCell::parse(zips().cell(row, ZipColumn::colourCell)).is(expectedColour(kindOf(i))))
            << name.toStdString() << ' ' << zips().cell(row, ZipColumn::colourCell).toStdString();
    }
    // A row scored before the Cancel holds what the full scan gives it, colour included.
    for (int row = 0; row < kept; ++row)
        EXPECT_EQ(keptRows[size_t(row)], zips().rowCells(row)) << "row " << row;
}

} // namespace
