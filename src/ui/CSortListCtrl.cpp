#include "ui/CSortListCtrl.h"

#include "base/ColourCell.h"
#include "base/ListTable.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QItemSelectionModel>

namespace {
// Selected rows keep their verdict colour on a pale highlight, so a selection
// never hides what the scan found.
class RowColourDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(Qt::ForegroundRole);
        if (colour.canConvert<QColor>()) {
            option->palette.setColor(QPalette::HighlightedText, colour.value<QColor>());
            option->palette.setColor(QPalette::Highlight, QColor(204, 224, 255));
        }
    }
};
} // namespace

ListTableModel::ListTableModel(ListTable &table, QObject *parent) : QAbstractTableModel(parent), m_table(table) {}

int ListTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount();
}

int ListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QColor ListTableModel::rowColour(const QString &colourCell)
{
    const quint32 value = ColourCell::parse(colourCell).value();
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QVariant ListTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_table.cell(index.row(), index.column());
    if (role == Qt::ForegroundRole)
        return rowColour(m_table.cell(index.row(), 0));
    return QVariant();
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_table.columnCount())
        return m_table.columns()[size_t(section)].caption;
    return QVariant();
}

void ListTableModel::reset()
{
    beginResetModel();
    endResetModel();
}

void ListTableModel::cellsChanged()
{
    if (m_table.rowCount() > 0 && m_table.columnCount() > 0)
        emit dataChanged(index(0, 0), index(m_table.rowCount() - 1, m_table.columnCount() - 1));
}

CSortListCtrl::CSortListCtrl(ListTable &table, QWidget *parent)
    : QTableView(parent), m_table(table), m_model(new ListTableModel(table, this)),
      m_subscription(table, [this](int changes) { tableChanged(changes); })
{
    setModel(m_model);
    setItemDelegate(new RowColourDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < table.columnCount(); ++c)
        setColumnWidth(c, table.columns()[size_t(c)].width);
    // The colour column is never seen.
    setColumnHidden(0, true);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CSortListCtrl::sortByHeader);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { pushSelectionToTable(); });
    pullSelectionFromTable();
}

void CSortListCtrl::tableChanged(int changes)
{
    // The table's own selection changes while this view pushes its selection into it.
    if (m_syncing)
        return;
    if (changes & ListTable::Rows) {
        m_syncing = true;
        m_model->reset();
        m_syncing = false;
    } else if (changes & ListTable::Cells) {
        m_model->cellsChanged();
    }
    if (changes & (ListTable::Rows | ListTable::Selection))
        pullSelectionFromTable();
}

void CSortListCtrl::sortByHeader(int column)
{
    m_ascending = column == m_sortColumn ? !m_ascending : true;
    m_sortColumn = column;
    m_table.sortByColumn(column, m_ascending);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CSortListCtrl::pushSelectionToTable()
{
    if (m_syncing)
        return;
    m_syncing = true;
    {
        ListTable::Hold hold(m_table);
        m_table.deselectAll();
        const QModelIndexList rows = selectionModel()->selectedRows();
        for (const QModelIndex &index : rows)
            m_table.select(index.row());
    }
    m_syncing = false;
}

void CSortListCtrl::pullSelectionFromTable()
{
    m_syncing = true;
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    for (int row : m_table.selectedRows())
        selection.select(m_model->index(row, 0), m_model->index(row, lastColumn));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}
