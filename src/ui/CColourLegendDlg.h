#pragma once

#include "ui/ColourLegend.h"

#include <QDialog>

class QLabel;

// "What the colours mean": every row and file colour of the main window's
// lists with a sample drawn in it and its meaning, and what the ZIP list's
// number columns count. Opened by F1 or the "?" button, beside the lists.
class CColourLegendDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CColourLegendDlg(QWidget *parent = nullptr);

    // The sample texts of one list's section, in legend order.
    QList<QLabel *> samples(ColourLegend::List list) const;
};
