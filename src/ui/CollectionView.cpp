/*
 * Shows two bar charts in one dialog: titles had and missed per year above, ZIP counts per verdict
 * below, and a line naming where the yearly figures come from. The constructor turns the
 * CollectionPicture's year tallies and verdict tally into bar sets and hands each group to
 * barChart. pngBytes() paints both chart views, at their current sizes, into one image, and
 * saveAsPng() asks the Prompter for a path and writes those bytes through ReplaceFile.
 */
#include "ui/CollectionView.h"

#include "base/Prompter.h"
#include "base/ReplaceFile.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

// A bar chart of one or more sets over categories, values from zero up.
QChartView *barChart(const QString &title, const QStringList &categories, const QList<QBarSet *> &sets, QWidget *parent)
{
    auto *series = new QBarSeries;
    int top = 0;
    for (QBarSet *set : sets) {
        series->append(set);
        for (int i = 0; i < set->count(); ++i)
            top = std::max(top, int(set->at(i)));
    }
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->addSeries(series);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *xAxis = new QBarCategoryAxis;
    xAxis->append(categories);
    auto *yAxis = new QValueAxis;
    // With every value zero the range would be 0 to 0, so the top is kept at least 1.
    yAxis->setRange(0, std::max(top, 1));
    yAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    series->attachAxis(xAxis);
    series->attachAxis(yAxis);
    // Only the year chart, with its have and miss sets, gets a legend; the single-set verdict
    // chart has none.
    chart->legend()->setVisible(sets.size() > 1);
    // The series takes the sets, the chart takes the series and the view takes the chart, so the
    // view's parent ends up owning them all.
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(560, 260);
    return view;
}

} // namespace

std::vector<std::pair<QString, int>> CollectionView::verdictBars(const VerdictTally &t)
{
    // This order is the order of bars on the axis. Captions differ from the field names: rename
    // shows as "misnamed" and unreadable as "bad zip file".
    return {
        {QStringLiteral("perfect"), t.perfect},
        {QStringLiteral("misnamed"), t.rename},
        {QStringLiteral("missing files"), t.missingFiles},
        {QStringLiteral("extra files"), t.extraFiles},
        {QStringLiteral("missing and extra"), t.missingAndExtra},
        {QStringLiteral("no good matches"), t.noGoodMatch},
        {QStringLiteral("bad zip file"), t.unreadable},
        {QStringLiteral("not scanned"), t.unscanned},
    };
}

QString CollectionView::sourceText(CollectionPicture::Source source)
{
    switch (source) {
    case CollectionPicture::Source::Database:
        return QStringLiteral("Titles per year from the collection database's year lists.");
    case CollectionPicture::Source::Catalogue:
        return QStringLiteral("Games per year from the loaded DAT: had when a scanned ZIP holds all their files.");
    // None, and any value outside the three cases, falls through to the closing message.
    case CollectionPicture::Source::None:
        break;
    }
    return QStringLiteral("No collection database and no DAT loaded: no titles per year to show.");
}

CollectionView::CollectionView(const CollectionPicture &picture, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_picture(picture), m_prompter(prompter), m_source(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Collection"));
    m_source->setText(sourceText(picture.source));
    m_source->setTextFormat(Qt::PlainText);

    QStringList years;
    auto *have = new QBarSet(QStringLiteral("have"));
    auto *miss = new QBarSet(QStringLiteral("miss"));
    have->setColor(QColor(0x00, 0x99, 0x00)); // the ZIP list's "perfect!" green
    miss->setColor(QColor(0xff, 0x00, 0x00)); // and its "missing files" red
    // Each year adds one category and one value to each set, keeping categories and bar values
    // aligned by index.
    for (const YearTally &year : picture.years) {
        years << year.year;
        *have << year.have;
        *miss << year.miss;
    }
    m_years = barChart(QStringLiteral("Have and miss per year"), years, {have, miss}, this);

    QStringList classes;
    auto *zips = new QBarSet(QStringLiteral("ZIPs"));
    for (const auto &[caption, count] : verdictBars(picture.verdicts)) {
        classes << caption;
        *zips << count;
    }
    m_verdicts = barChart(QStringLiteral("ZIP list by verdict"), classes, {zips}, this);

    m_save = new QPushButton(QStringLiteral("Save as PNG"), this);
    m_save->setAutoDefault(false);
    m_save->setToolTip(QStringLiteral("Write both charts as they are shown to a PNG picture"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setToolTip(QStringLiteral("Close the Collection view"));
    buttons->addButton(m_save, QDialogButtonBox::ActionRole);
    connect(m_save, &QPushButton::clicked, this, [this] { saveAsPng(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_source);
    // The year chart gets three parts of spare height to the verdict chart's two.
    layout->addWidget(m_years, 3);
    layout->addWidget(m_verdicts, 2);
    layout->addWidget(buttons);
    resize(820, 680);
}

QByteArray CollectionView::pngBytes() const
{
    const QSize yearSize = m_years->size();
    const QSize verdictSize = m_verdicts->size();
    // The image is as wide as the wider view and as tall as both stacked. A 800×400 year chart
    // over a 780×260 verdict chart gives 800×660, with the verdict chart drawn from y 400 and
    // white left beside it.
    QPixmap picture(std::max(yearSize.width(), verdictSize.width()), yearSize.height() + verdictSize.height());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    m_years->render(&painter, QRectF(QPointF(0, 0), QSizeF(yearSize)));
    m_verdicts->render(&painter, QRectF(QPointF(0, yearSize.height()), QSizeF(verdictSize)));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

bool CollectionView::saveAsPng()
{
    QString path = m_prompter.chooseSaveFile(QStringLiteral("Save the collection chart"),
                                             QDir::home().filePath(QStringLiteral("collection.png")),
                                             QStringLiteral("PNG pictures (*.png)"));
    // An empty path counts as a cancel: false, with no warning.
    if (path.isEmpty())
        return false;
    // The check ignores case, so "Chart.PNG" is kept as typed while "chart" becomes "chart.png".
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    ReplaceFile file(path);
    // On a failed write, the warning gives the native path, a line break and ReplaceFile's reason,
    // and the method returns false.
    if (!file.writeAll(pngBytes())) {
        m_prompter.warning(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n")
                           + file.reason());
        return false;
    }
    return true;
}
