#pragma once

#include "base/ListTable.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <chrono>
#include <functional>

// Qt model over a core ListTable: cell texts, and the text colour from the
// hidden colour column (ColourCell).
class ListTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ListTableModel(ListTable &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table's rows changed: show them again.
    void reset();
    // Cell texts changed, rows stayed.
    void cellsChanged();

    // A colour cell's 0x00BBGGRR value as a colour.
    static QColor rowColour(const QString &colourCell);
    static QColor colourOf(quint32 value);

    // What each column shows, as the header's tooltips (by column number).
    void setHeaderToolTips(const QStringList &tips) { m_headerTips = tips; }

private:
    ListTable &m_table;
    QStringList m_headerTips;
};

// The list of every window: columns from the table's heading, column 0 hidden,
// rows coloured by it, full-row multi-selection kept in step with the table,
// header clicks sorting by the table's rule (a second click reverses), only
// the rows the table's filter shows. It follows the table's change notices,
// so it never shows stale rows. View rows are the table's rows.
class CSortListCtrl : public QTableView
{
    Q_OBJECT
public:
    // The table must outlive the view.
    explicit CSortListCtrl(ListTable &table, QWidget *parent = nullptr);

    ListTable &table() { return m_table; }
    ListTableModel *listModel() { return m_model; }

    // Sorts as a header click on column does.
    void sortByHeader(int column);
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }

    // The headings' widths were chosen for the 8-point dialog font at 96 DPI;
    // a font whose letters are wider on average gets columns wider alike.
    static int scaledWidth(int designWidth, const QFontMetrics &metrics);
    // Widens a column (never narrows it) so that sample shows whole.
    void fitColumnTo(int column, const QString &sample);
    // Whether a cell's text shows whole at the column's present width.
    bool cellTextFits(const QModelIndex &index) const;

    // How often the view takes the table's changes while a command holds
    // them: often enough that rows show as they come, seldom enough that
    // redrawing costs the work little.
    static constexpr std::chrono::milliseconds kNoticeInterval{100};
    void setNoticeInterval(std::chrono::milliseconds interval) { m_subscription.tellWhileHeld(interval); }

    // A row's explanation (its colour's meaning), shown as every cell's tooltip.
    void setRowToolTip(std::function<QString(int row)> rowToolTip) { m_rowToolTip = std::move(rowToolTip); }
    // The tooltip of a cell: its whole text when the column cuts it, and the row's explanation.
    QString toolTipAt(const QModelIndex &index) const;

protected:
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void tableChanged(int changes);
    // Hides the rows the table's filter hides, shows the others again.
    void followShownRows();
    void keepCurrentInSelection();
    void pushSelectionToTable();
    void pullSelectionFromTable();

    ListTable &m_table;
    ListTableModel *m_model;
    int m_sortColumn = -1;
    bool m_ascending = true;
    bool m_syncing = false;
    // Changes told while this view pushed its own selection, taken once it is done.
    int m_missedChanges = 0;
    bool m_anyRowHidden = false;
    std::function<QString(int row)> m_rowToolTip;
    ListTable::Subscription m_subscription;
};
