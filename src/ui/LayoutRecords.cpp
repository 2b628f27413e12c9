/*
 * Encodes and decodes the window, splitter and column-width layout records as arrays of
 * little-endian 32-bit values, stored through loadLayoutRecord and saveLayoutRecord under fixed
 * section and key names. A placement record stores its own byte length in its first value as a
 * check, and stores the normal rectangle as left, top, right, bottom. The column record holds 14
 * widths: seven for the ZIP list, six for the file list and one for the game list. Each restore
 * leaves the window as it is when its record fails to decode.
 */
#include "ui/LayoutRecords.h"

#include "base/Settings.h"
#include "ui/CSortListCtrl.h"

#include <QWidget>
#include <QtEndian>

namespace {
constexpr int kPlacementLength = 44;
constexpr int kColumnCount = 14;

const QString kMain = QStringLiteral("TarvolendMAIN");
const QString kSplit = QStringLiteral("TarvolendSPLIT");
const QString kCols = QStringLiteral("TarvolendCOLS");

// index counts 32-bit values, not bytes: index 7 is byte 28.
void put(QByteArray &bytes, int index, qint32 value) { qToLittleEndian(value, bytes.data() + index * 4); }

qint32 get(const QByteArray &bytes, int index) { return qFromLittleEndian<qint32>(bytes.constData() + index * 4); }
} // namespace

QByteArray LayoutRecords::encodePlacement(const Placement &p)
{
    QByteArray bytes(kPlacementLength, '\0');
    put(bytes, 0, kPlacementLength);
    put(bytes, 1, p.flags);
    put(bytes, 2, p.showState);
    // Values 3 to 6, the minimized and maximized positions, are written as -1 and never read back.
    for (int i = 3; i < 7; ++i)
        put(bytes, i, -1);
    put(bytes, 7, p.normal.left());
    put(bytes, 8, p.normal.top());
    // Right and bottom are stored as edges, not sizes. For example, left 100 and width 640 store
    // 740, and decodePlacement subtracts to get 640 back.
    put(bytes, 9, p.normal.left() + p.normal.width());
    put(bytes, 10, p.normal.top() + p.normal.height());
    return bytes;
}

bool LayoutRecords::decodePlacement(const QByteArray &bytes, Placement &p)
{
    // Both the byte count and the length stored in the record must equal 44.
    if (bytes.size() != kPlacementLength || get(bytes, 0) != kPlacementLength)
        return false;
    p.flags = get(bytes, 1);
    p.showState = get(bytes, 2);
    const qint32 left = get(bytes, 7), top = get(bytes, 8), right = get(bytes, 9), bottom = get(bytes, 10);
    p.normal = QRect(left, top, right - left, bottom - top);
    return true;
}

QList<int> LayoutRecords::columnWidthsToApply(const QByteArray &record)
{
    QList<int> widths;
    if (record.size() < kColumnCount * 4)
        return widths;
    for (int i = 0; i < kColumnCount; ++i) {
        const quint32 stored = quint32(get(record, i));
        // Only the low 16 bits count. A stored 0x00010064 applies as 100 in column 1, but in
        // columns 3 to 6 it becomes 40, because the full value 65636 is above 1000.
        int width = int(stored & 0xFFFF);
        // The check uses the full unsigned value, so a negative stored width counts as above 1000.
        if (i >= 3 && i <= 6 && stored > 1000)
            width = 40;
        else if (i == 13 && stored > 1000)
            width = 150;
        widths << width;
    }
    return widths;
}

QByteArray LayoutRecords::encodeColumnWidths(const QList<int> &widths)
{
    QByteArray bytes(kColumnCount * 4, '\0');
    // Missing trailing widths stay 0, and widths beyond 14 are dropped.
    for (int i = 0; i < kColumnCount && i < widths.size(); ++i)
        put(bytes, i, widths[i]);
    return bytes;
}

void LayoutRecords::restoreWindow(QWidget *window)
{
    Placement p;
    if (!decodePlacement(loadLayoutRecord(kMain, QStringLiteral("WP")), p))
        return;
    // Always restored to the normal state, whatever state it was stored in.
    if (p.normal.width() > 0 && p.normal.height() > 0)
        window->setGeometry(p.normal);
}

void LayoutRecords::saveWindow(const QWidget *window)
{
    Placement p;
    // 3 is maximized, 2 minimized and 1 normal; restoreWindow ignores this value.
    p.showState = window->isMaximized() ? 3 : window->isMinimized() ? 2 : 1;
    // Falls back to the current geometry when Qt has no valid normal geometry.
    p.normal = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    saveLayoutRecord(kMain, QStringLiteral("WP"), encodePlacement(p));
}

int LayoutRecords::restoreSplitter()
{
    Placement p;
    // Only the bar's left edge is used; a negative edge gives -1, as a missing record does.
    if (!decodePlacement(loadLayoutRecord(kSplit, QStringLiteral("SPLIT")), p) || p.normal.left() < 0)
        return -1;
    return p.normal.left();
}

void LayoutRecords::saveSplitter(const QRect &barInWindow)
{
    Placement p;
    p.normal = barInWindow;
    saveLayoutRecord(kSplit, QStringLiteral("SPLIT"), encodePlacement(p));
}

bool LayoutRecords::restoreColumns(CSortListCtrl *zipList, CSortListCtrl *fileList, CSortListCtrl *gameList)
{
    const QList<int> widths = columnWidthsToApply(loadLayoutRecord(kCols, QStringLiteral("COLS")));
    if (widths.size() != kColumnCount)
        return false;
    // Column 0 of each list stays hidden whatever width it had.
    for (int c = 1; c < 7; ++c)
        zipList->setColumnWidth(c, widths[c]);
    for (int c = 1; c < 6; ++c)
        fileList->setColumnWidth(c, widths[7 + c]);
    gameList->setColumnWidth(1, widths[13]);
    return true;
}

void LayoutRecords::saveColumns(const CSortListCtrl *zipList, const CSortListCtrl *fileList,
                                const CSortListCtrl *gameList)
{
    QList<int> widths;
    // Column 0 of both lists is saved as well, so each width keeps the index restoreColumns reads
    // it from.
    for (int c = 0; c < 7; ++c)
        widths << zipList->columnWidth(c);
    for (int c = 0; c < 6; ++c)
        widths << fileList->columnWidth(c);
    widths << gameList->columnWidth(1);
    saveLayoutRecord(kCols, QStringLiteral("COLS"), encodeColumnWidths(widths));
}
