/*
 * Checks the CollectionView window, which draws a collection as a year chart and a verdict chart.
 * It is reached two ways: opened from Settings and Tools on a session's database, and built
 * directly from a CollectionPicture. barValues and categories read the charts back into plain
 * lists. ModalScript answers the window that the Collection button opens. Saving goes through the
 * prompter's save chooser and is then repeated under a file-fault hook.
 */
#include "ui/CollectionView.h"
#include "UiTestSupport.h"
#include "common/FileFaults.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "core/CurationSession.h"
#include "database/DatedEntries.h"
#include "ui/CSettingsandTools.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// The bar values of a chart's sets, by set label.
std::map<QString, QList<qreal>> barValues(const QChartView *view)
{
    // Every series on the chart is assumed to be a QBarSeries. Values of sets sharing a label are
    // appended in series order.
    std::map<QString, QList<qreal>> values;
    for (QAbstractSeries *series : view->chart()->series()) {
        for (const QBarSet *set : static_cast<QBarSeries *>(series)->barSets()) {
            for (int i = 0; i < set->count(); ++i)
                values[set->label()] << set->at(i);
        }
    }
    return values;
}

QStringList categories(const QChartView *view)
{
    const QList<QAbstractAxis *> axes = view->chart()->axes(Qt::Horizontal);
    // Treats the first horizontal axis as a category axis, and gives an empty list when the chart
    // has none.
    return axes.isEmpty() ? QStringList() : static_cast<QBarCategoryAxis *>(axes.front())->categories();
}

class CollectionViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { uitest::ensureApplication(); }

    TempSettings store;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // Declared after dir and prompter, so both are built before the session that is given them.
    CurationSession session{dir.path(), prompter};
};

// Settings and Tools opens the view on the session's database: its year
// lists' have and miss per year, and the ZIP list's verdicts.
TEST_F(CollectionViewTest, SettingsAndToolsShowsTheDatabaseYearsAndTheVerdicts)
{
    CollectionDb &db = session.database();
    // A, C and D count as have and B as miss, giving have {1, 2} and miss {1, 0} for 1991 and
    // 1994.
    addDatedEntry(db, u"A (1991)(P) [Action].zip"_s, u"1991"_s, true, true);
    addDatedEntry(db, u"B (1991)(P) [Action].zip"_s, u"1991"_s, false, false);
    addDatedEntry(db, u"C (1994)(P) [Action].zip"_s, u"1994"_s, true, true);
    addDatedEntry(db, u"D (1994)(P) [Action].zip"_s, u"1994"_s, true, true);
    db.dbLoaded = true;
    session.scan().zipRows().append(u"NEW.ZIP"_s); // listed, not scanned

    CSettingsandTools tools(session, prompter);
    auto *button = tools.findChild<QPushButton *>(u"collectionView"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"Collection"_s);
    EXPECT_FALSE(button->toolTip().isEmpty());

    uitest::ModalScript script;
    script.then<CollectionView>([](CollectionView *view) {
        EXPECT_EQ(view->windowTitle(), u"Collection"_s);
        EXPECT_EQ(view->sourceLine()->text(), CollectionView::sourceText(CollectionPicture::Source::Database));
        EXPECT_EQ(categories(view->yearChart()), (QStringList{u"1991"_s, u"1994"_s}));
        const auto years = barValues(view->yearChart());
        EXPECT_EQ(years.at(u"have"_s), (QList<qreal>{1, 2}));
        EXPECT_EQ(years.at(u"miss"_s), (QList<qreal>{1, 0}));
        const auto verdicts = barValues(view->verdictChart());
        // Of the eight verdict bars only the last is set, and it comes from the one listed ZIP.
        EXPECT_EQ(verdicts.at(u"ZIPs"_s), (QList<qreal>{0, 0, 0, 0, 0, 0, 0, 1})); // one not scanned
        for (const QPushButton *b : view->findChildren<QPushButton *>())
            EXPECT_FALSE(b->toolTip().isEmpty()) << b->text().toStdString();
        view->reject();
    });
    button->click();
    EXPECT_TRUE(script.finished());
}

TEST_F(CollectionViewTest, SaveAsPngWritesThePictureWhereTheUserSays)
{
    CollectionPicture picture;
    picture.source = CollectionPicture::Source::Catalogue;
    picture.years = {{u"1990"_s, 3, 1}};
    CollectionView view(picture, prompter);
    view.show();

    const QString chosen = dir.filePath(u"chart"_s);
    prompter.answerChooser(chosen);
    view.saveButton()->click();
    QImage image;
    ASSERT_TRUE(image.load(chosen + u".png"_s, "PNG")); // the extension is added
    // The picture is exactly as tall as the two charts together, so they are drawn one above the
    // other.
    EXPECT_EQ(image.size().height(), view.yearChart()->height() + view.verdictChart()->height());

    prompter.answerChooser(QString()); // cancelled: nothing written
    EXPECT_FALSE(view.saveAsPng());
    EXPECT_TRUE(prompter.texts(ScriptedPrompter::Kind::Warning).isEmpty());

    // A full disk keeps the picture saved before and says why.
    const QByteArray saved = testutil::readFile(chosen + u".png"_s);
    prompter.answerChooser(chosen);
    {
        // While the scope lives, every write step fails with ENOSPC and the other steps go
        // through.
        FileFaultScope faults([](const QString &, FileStep step, qint64 &) {
            return step == FileStep::Write ? ENOSPC : 0;
        });
        EXPECT_FALSE(view.saveAsPng());
    }
    // The PNG saved earlier still reads back byte for byte, and the warning starts with the path
    // followed by CRLF.
    EXPECT_EQ(testutil::readFile(chosen + u".png"_s), saved);
    const QStringList warnings = prompter.texts(ScriptedPrompter::Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().startsWith(u"Cannot write "_s + chosen + u".png\r\n"_s));
}

} // namespace
