#pragma once

#include <QByteArray>
#include <QRect>

class QWidget;
class CSortListCtrl;

// The three window-layout records: the main window's placement ("WP"), the
// splitter's placement ("SPLIT"), both 11 signed 32-bit values (length 44,
// flags, show state, minimized x/y, maximized x/y, normal rectangle), and the
// 14 column widths ("COLS").
namespace LayoutRecords {

struct Placement
{
    qint32 flags = 0;
    qint32 showState = 1; // normal
    QRect normal;
};

QByteArray encodePlacement(const Placement &placement);
// false for a record of another length.
bool decodePlacement(const QByteArray &bytes, Placement &placement);

// Widths as applied: the low 16 bits; a ZIP-list width in columns 3-6 above
// 1000 (compared unsigned) becomes 40, the game list's column 1 above 1000
// becomes 150.
QList<int> columnWidthsToApply(const QByteArray &record);
QByteArray encodeColumnWidths(const QList<int> &widths);

void restoreWindow(QWidget *window);
void saveWindow(const QWidget *window);
// The splitter bar's placement is its rectangle in the window's client
// coordinates; restoring gives the bar's stored left edge, -1 when none.
int restoreSplitter();
void saveSplitter(const QRect &barInWindow);
// false when no widths were stored: the lists keep the widths they were made with.
bool restoreColumns(CSortListCtrl *zipList, CSortListCtrl *fileList, CSortListCtrl *gameList);
void saveColumns(const CSortListCtrl *zipList, const CSortListCtrl *fileList, const CSortListCtrl *gameList);

} // namespace LayoutRecords
