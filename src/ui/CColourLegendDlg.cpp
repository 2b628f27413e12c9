/*
 * Builds the colour legend dialog: three group boxes, one per list, and a Close button below them.
 * Each box is a grid whose rows hold a swatch, a sample text drawn in the colour and its meaning,
 * taken from ColourLegend::entries. Every sample label carries an object name and a property
 * naming its list, and samples uses both to find one section's labels again.
 */
#include "ui/CColourLegendDlg.h"

#include "ui/CSortListCtrl.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
// Dynamic property holding the ColourLegend::List a sample label belongs to.
const char *const kSampleProperty = "legendList";

QLabel *swatch(const QColor &colour, QWidget *parent)
{
    // Two pixels under the font height, so the square fits within a line of text.
    const int side = parent->fontMetrics().height() - 2;
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(colour.darker(160));
    // side - 1 keeps the darker outline inside the pixmap, since drawRect covers width plus one
    // pixel.
    painter.drawRect(0, 0, side - 1, side - 1);
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    return label;
}

QGroupBox *section(const QString &title, ColourLegend::List list, const QString &note, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    // Column 2, the meaning, takes the spare width, so swatches and samples stay narrow.
    grid->setColumnStretch(2, 1);
    grid->setHorizontalSpacing(10);
    int row = 0;
    // Lines are broken by hand: wrapped labels in a grid lose their last lines.
    if (!note.isEmpty())
        grid->addWidget(new QLabel(note, box), row++, 0, 1, 3);
    for (const ColourLegend::Entry &entry : ColourLegend::entries(list)) {
        const QColor colour = ListTableModel::colourOf(entry.value);
        auto *sample = new QLabel(entry.sample, box);
        sample->setObjectName(QStringLiteral("legendSample"));
        sample->setProperty(kSampleProperty, int(list));
        // Plain text, so a sample string is never read as rich text.
        sample->setTextFormat(Qt::PlainText);
        QPalette palette = sample->palette();
        palette.setColor(QPalette::WindowText, colour);
        sample->setPalette(palette);
        auto *meaning = new QLabel(entry.meaning, box);
        meaning->setTextFormat(Qt::PlainText);
        grid->addWidget(swatch(colour, box), row, 0);
        grid->addWidget(sample, row, 1);
        grid->addWidget(meaning, row, 2);
        ++row;
    }
    return box;
}
} // namespace

CColourLegendDlg::CColourLegendDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("What the colours mean"));

    auto *zips = section(
        QStringLiteral("ZIP list (left), after a scan"), ColourLegend::List::Zip,
        QStringLiteral("Score: how well the ZIP's files agree with its catalogue game. 100 is every file and nothing "
                       "else;\nbelow 100 files are missing, above 100 the ZIP holds extra files (those on the ignore "
                       "list do not raise it).\n"
                       "==  files found in the game        xx  files of the game missing        "
                       "??  files the game does not list, ignored ones included"),
        this);
    auto *files = section(QStringLiteral("File list (right), for the ZIP shown"), ColourLegend::List::File,
                          QStringLiteral("File Info (right-click a file) says in words what is wrong with it."), this);
    auto *games = section(QStringLiteral("DAT view"), ColourLegend::List::Game, QString(), this);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so rejected is the signal it emits.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(zips);
    layout->addWidget(files);
    layout->addWidget(games);
    layout->addWidget(buttons);
}

QList<QLabel *> CColourLegendDlg::samples(ColourLegend::List list) const
{
    QList<QLabel *> found;
    // Every sample label in the dialog, then filtered by the list number stored on each.
    const QList<QLabel *> all = findChildren<QLabel *>(QStringLiteral("legendSample"));
    for (QLabel *label : all) {
        if (label->property(kSampleProperty).toInt() == int(list))
            found << label;
    }
    return found;
}
