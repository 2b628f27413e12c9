#pragma once

#include "reports/CollectionChart.h"

#include <QDialog>

class Prompter;
class QChartView;
class QLabel;
class QPushButton;

// "Collection": a picture of the collection. Bars of the titles had and
// missed per year (the database's year lists, or the catalogue against the
// last scan) above bars of the ZIP list's verdicts; "Save as PNG" writes
// what the window shows.
class CollectionView : public QDialog
{
    Q_OBJECT
public:
    CollectionView(const CollectionPicture &picture, Prompter &prompter, QWidget *parent = nullptr);

    const CollectionPicture &picture() const { return m_picture; }
    QChartView *yearChart() const { return m_years; }
    QChartView *verdictChart() const { return m_verdicts; }
    QLabel *sourceLine() const { return m_source; }
    QPushButton *saveButton() const { return m_save; }

    // The two charts as one PNG image.
    QByteArray pngBytes() const;
    // Asks for a file and writes pngBytes() there whole (or not at all);
    // false when cancelled or not written (after a warning).
    bool saveAsPng();

    // The verdict bars' captions and values, in the order drawn.
    static std::vector<std::pair<QString, int>> verdictBars(const VerdictTally &tally);
    // What the line above the charts says about where the years come from.
    static QString sourceText(CollectionPicture::Source source);

private:
    CollectionPicture m_picture;
    Prompter &m_prompter;
    QLabel *m_source;
    QChartView *m_years;
    QChartView *m_verdicts;
    QPushButton *m_save;
};
