#include "ui/CSortListCtrl.h"

#include "base/ColourCell.h"
#include "base/ListTable.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <utility>

namespace {
// The widths in the headings are pixels of the 8-point dialog font at 96 DPI,
// whose letters (a-z, A-Z) average 6 pixels across.
constexpr int kDesignLetterWidth = 6;
const QString kLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Selected rows keep their verdict colour on a pale highlight, so a selection
// never hides what the scan found; the row with the focus is framed across all
// its cells, so it still shows when every row is selected.
class RowColourDelegate : public QStyledItemDelegate
{
public:
    explicit RowColourDelegate(QTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!m_view->hasFocus() || m_view->currentIndex().row() != index.row())
            return;
        const QHeaderView *header = m_view->horizontalHeader();
        int first = -1, last = -1;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            if (first < 0)
                first = logical;
            last = logical;
        }
        painter->save();
        painter->setPen(option.palette.color(QPalette::Active, QPalette::Text));
        const QRect r = option.rect.adjusted(0, 0, -1, -1);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (index.column() == first)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        if (index.column() == last)
            painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The row frame replaces the one-cell focus rectangle.
        option->state &= ~QStyle::State_HasFocus;
        const QVariant colour = index.data(Qt::ForegroundRole);
        if (colour.canConvert<QColor>()) {
            option->palette.setColor(QPalette::HighlightedText, colour.value<QColor>());
            option->palette.setColor(QPalette::Highlight, QColor(204, 224, 255));
        }
    }

private:
    QTableView *m_view;
};
} // namespace

ListTableModel::ListTableModel(ListTable &table, QObject *parent) : QAbstractTableModel(parent), m_table(table) {}

int ListTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_table.rowCount(); }

int ListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QColor ListTableModel::rowColour(const QString &colourCell) { return colourOf(ColourCell::parse(colourCell).value()); }

QColor ListTableModel::colourOf(quint32 value)
{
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
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_table.columns()[size_t(section)].caption;
    if (role == Qt::ToolTipRole && section < m_headerTips.size())
        return m_headerTips[section];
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
    // Every row is one line high: nothing measures rows to lay them out.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < table.columnCount(); ++c)
        setColumnWidth(c, scaledWidth(table.columns()[size_t(c)].width, fontMetrics()));
    // The colour column is never seen.
    setColumnHidden(0, true);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CSortListCtrl::sortByHeader);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { pushSelectionToTable(); });
    // The focus frame spans the whole row, beyond the cells Qt repaints for a new current cell.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, viewport(), qOverload<>(&QWidget::update));
    m_subscription.tellWhileHeld(kNoticeInterval);
    pullSelectionFromTable();
}

int CSortListCtrl::scaledWidth(int designWidth, const QFontMetrics &metrics)
{
    return int(qint64(designWidth) * metrics.horizontalAdvance(kLetters) / (kLetters.size() * kDesignLetterWidth));
}

bool CSortListCtrl::cellTextFits(const QModelIndex &index) const
{
    // The style keeps this much space on each side of a cell's text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(index.data().toString()) + 2 * margin <= columnWidth(index.column());
}

void CSortListCtrl::fitColumnTo(int column, const QString &sample)
{
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    setColumnWidth(column, std::max(columnWidth(column), fontMetrics().horizontalAdvance(sample) + 2 * margin));
}

QString CSortListCtrl::toolTipAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return QString();
    QStringList lines;
    if (!cellTextFits(index))
        lines << index.data().toString();
    if (m_rowToolTip) {
        const QString why = m_rowToolTip(index.row());
        if (!why.isEmpty())
            lines << why;
    }
    return lines.join(u'\n');
}

bool CSortListCtrl::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = toolTipAt(index);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    return true;
}

void CSortListCtrl::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void CSortListCtrl::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void CSortListCtrl::tableChanged(int changes)
{
    // The table's own selection changes while this view pushes its selection
    // into it; anything else told meanwhile is taken once that is done.
    if (m_syncing) {
        m_missedChanges |= changes & ~ListTable::Selection;
        return;
    }
    if (changes & ListTable::Rows) {
        m_syncing = true;
        m_model->reset();
        m_anyRowHidden = false;
        m_syncing = false;
    } else if (changes & ListTable::Cells) {
        m_model->cellsChanged();
    }
    if (changes & (ListTable::Rows | ListTable::Shown))
        followShownRows();
    if (changes & (ListTable::Rows | ListTable::Selection | ListTable::Shown))
        pullSelectionFromTable();
}

void CSortListCtrl::followShownRows()
{
    if (!m_anyRowHidden && !m_table.hasRowFilter())
        return;
    // Hiding a row moves every row below it; the header works the positions
    // out once at the end rather than for every row hidden.
    QHeaderView *rows = verticalHeader();
    const bool updates = rows->updatesEnabled();
    rows->setUpdatesEnabled(false);
    bool anyHidden = false;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const bool hide = !m_table.isRowShown(row);
        anyHidden = anyHidden || hide;
        if (rows->isSectionHidden(row) != hide)
            setRowHidden(row, hide);
    }
    rows->setUpdatesEnabled(updates);
    m_anyRowHidden = anyHidden;
    viewport()->update();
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
    // A click that deselects the current row keeps the focus there.
    if (!currentIndex().isValid())
        keepCurrentInSelection();
    m_syncing = false;
    // The table takes no hidden row; one the view selected stays unseen, and
    // the next change of the filter selects in the view as the table does.
    if (const int missed = std::exchange(m_missedChanges, 0))
        tableChanged(missed);
}

void CSortListCtrl::keepCurrentInSelection()
{
    const int first = m_table.firstSelectedRow();
    const QModelIndex current = currentIndex();
    if (first < 0 || (current.isValid() && m_table.isSelected(current.row())))
        return;
    // The focus follows a selection made elsewhere (a command, Ctrl+A before
    // any click) to a column the user can see.
    int column = 0;
    while (column < m_model->columnCount() - 1 && isColumnHidden(column))
        ++column;
    selectionModel()->setCurrentIndex(m_model->index(first, column), QItemSelectionModel::NoUpdate);
}

void CSortListCtrl::pullSelectionFromTable()
{
    m_syncing = true;
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    // One range per run of selected rows: the view looks a cell up in every
    // range as it paints, and Select All makes a single run of 50,000 rows.
    // Rows the filter hides between two selected ones join their run: nobody
    // sees them, and the table never takes them, so a filtered Select All is
    // one run too.
    const std::vector<int> rows = m_table.selectedRows();
    const auto joins = [this](int from, int to) {
        for (int row = from + 1; row < to; ++row) {
            if (m_table.isRowShown(row))
                return false;
        }
        return true;
    };
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        while (end < rows.size() && joins(rows[end - 1], rows[end]))
            ++end;
        selection.select(m_model->index(rows[i], 0), m_model->index(rows[end - 1], lastColumn));
        i = end;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    keepCurrentInSelection();
    m_syncing = false;
}
