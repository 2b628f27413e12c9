/*
 * Keeps a list's rows, cells, tags and selection, and tells subscribers what changed as bit masks.
 * Each edit calls changed(), which ORs its bits into every subscriber's pending mask. Outside a
 * Hold they are told at once; inside one, they are told when the outermost Hold ends, with
 * tellWhileHeld notices in between. After rows or cells change, the filter judges the rows again
 * lazily, just before a notice or a selection.
 */
#include "base/ListTable.h"

#include "base/ScanfNumber.h"

#include <algorithm>
#include <optional>

namespace {

bool digitsOnly(const QString &text)
{
    // Empty text passes too, so an empty cell compares as a number.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// %d as every reader of ours takes it; no digits reads as 0. Compared as the
// number written, so a size of 2 GiB or more sorts after smaller ones.
qint64 leadingNumber(const QString &text)
{
    const std::optional<ScanfNumber::Decimal> value = ScanfNumber::readDecimal(text);
    return value ? value->clamped : 0;
}

} // namespace

ListTable::ListTable(const QString &heading) : m_columns(parseHeading(heading)) {}

int ListTable::subscribe(Listener listener)
{
    // Ids only grow, so an old id never removes a newer subscriber.
    const int id = m_nextListenerId++;
    Subscriber subscriber;
    subscriber.id = id;
    subscriber.listener = std::move(listener);
    m_listeners.push_back(std::move(subscriber));
    return id;
}

void ListTable::unsubscribe(int id)
{
    std::erase_if(m_listeners, [id](const Subscriber &entry) { return entry.id == id; });
}

void ListTable::tellWhileHeld(int id, std::chrono::milliseconds interval)
{
    for (Subscriber &subscriber : m_listeners) {
        if (subscriber.id == id) {
            subscriber.whileHeld = interval;
            subscriber.told.start();
        }
    }
    // Kept so changed() can skip its per-listener loop during a hold when nobody wants notices
    // before the hold ends.
    m_anyToldWhileHeld = std::any_of(m_listeners.begin(), m_listeners.end(),
                                     [](const Subscriber &s) { return s.whileHeld.count() >= 0; });
}

void ListTable::holdStarted()
{
    // A command quicker than the interval still makes one notice, at its end.
    for (Subscriber &subscriber : m_listeners) {
        subscriber.told.start();
        // Cleared so the first change of each kind in this hold counts as new and is told at once.
        subscriber.toldInHold = 0;
    }
}

void ListTable::tell(Subscriber &subscriber)
{
    const int changes = subscriber.pending;
    // Cleared before the call: changes the listener makes while being told pend for the next
    // notice instead of being wiped.
    subscriber.pending = 0;
    if (changes != 0)
        subscriber.listener(changes);
}

void ListTable::pend(int changes)
{
    for (Subscriber &subscriber : m_listeners)
        subscriber.pending |= changes;
}

void ListTable::changed(int changes)
{
    pend(changes);
    if (m_filter && (changes & (Rows | Cells))) {
        m_filterStale = true;
        // Set while held, so the hold's end judges the rows again even if a notice in between
        // already did.
        m_judgeAtHoldEnd = m_judgeAtHoldEnd || m_holdDepth > 0;
    }
    if (m_holdDepth == 0) {
        flush();
        return;
    }
    if (!m_anyToldWhileHeld)
        return;
    // By index: a listener may change the table (its selection) while told.
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        Subscriber &subscriber = m_listeners[i];
        const qint64 interval = subscriber.whileHeld.count();
        const bool newKind = (changes & ~subscriber.toldInHold) != 0;
        // With 500 ms and Cells told 200 ms ago, another Cells change waits but a first Rows
        // change is told now; zero tells every change, and a negative interval waits for the
        // hold's end.
        if (interval < 0 || (interval > 0 && !newKind && !subscriber.told.hasExpired(interval)))
            continue;
        subscriber.told.start();
        // Records the kinds it is about to hear, so later changes of these kinds wait for the
        // interval.
        subscriber.toldInHold |= subscriber.pending;
        // Judged before telling, so the listener never sees a row the filter would now hide.
        applyFilter();
        tell(m_listeners[i]);
    }
}

void ListTable::flush()
{
    // A row's owner may finish its record after the row's change was told
    // (a row is added before its record): rows are judged once more as a
    // hold that changed them ends.
    m_filterStale = m_filterStale || m_judgeAtHoldEnd;
    m_judgeAtHoldEnd = false;
    applyFilter();
    for (size_t i = 0; i < m_listeners.size(); ++i)
        tell(m_listeners[i]);
}

int ListTable::judgeRows()
{
    m_filterStale = false;
    int changes = 0;
    for (int i = 0; i < rowCount(); ++i) {
        Row &row = m_rows[size_t(i)];
        // The filter gets the current index, so the hidden flags follow the order as it stands;
        // without a filter every row shows.
        const bool hidden = m_filter && !m_filter(i);
        if (hidden == row.hidden)
            continue;
        row.hidden = hidden;
        changes |= Shown;
        if (hidden && row.selected) {
            row.selected = false;
            changes |= Selection;
        }
    }
    return changes;
}

void ListTable::applyFilter()
{
    // Pends rather than calls changed(): the caller is about to tell anyway, and changed() would
    // flush again from within.
    if (m_filterStale)
        pend(judgeRows());
}

void ListTable::judgeBeforeSelecting()
{
    if (!m_filterStale)
        return;
    // Goes through changed(), so the rows this hid and deselected are told like any other edit.
    if (const int changes = judgeRows())
        changed(changes);
}

void ListTable::setRowFilter(RowFilter filter)
{
    m_filter = std::move(filter);
    // Judges every row at once, stale or not; an empty filter unhides every hidden row.
    if (const int changes = judgeRows())
        changed(changes);
}

// Reads the last judgement, which inside a hold may predate the latest row or cell change.
bool ListTable::isRowShown(int row) const { return row >= 0 && row < rowCount() && !m_rows[size_t(row)].hidden; }

int ListTable::shownRowCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &row) { return !row.hidden; }));
}

std::vector<ListTable::Column> ListTable::parseHeading(const QString &heading)
{
    std::vector<Column> columns;
    const QStringList parts = heading.split(u';');
    for (const QString &part : parts) {
        if (part.trimmed().isEmpty())
            continue;
        // The last comma splits, so a caption may hold commas: "Name, first,120" gives caption
        // "Name, first" and width 120; a width that is no number reads as 0.
        const qsizetype comma = part.lastIndexOf(u',');
        Column column;
        if (comma < 0) {
            column.caption = part.trimmed();
        } else {
            column.caption = part.left(comma).trimmed();
            column.width = part.mid(comma + 1).trimmed().toInt();
        }
        columns.push_back(column);
    }
    return columns;
}

QString ListTable::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    const QStringList &cells = m_rows[size_t(row)].cells;
    return column >= 0 && column < cells.size() ? cells[column] : QString();
}

void ListTable::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0)
        return;
    QStringList &cells = m_rows[size_t(row)].cells;
    // With declared columns every row has exactly columnCount cells, so a column beyond them is
    // ignored; without columns the row grows to take it.
    if (column >= cells.size()) {
        if (!m_columns.empty())
            return;
        cells.resize(column + 1);
    }
    if (cells[column] == text)
        return;
    cells[column] = text;
    changed(Cells);
}

int ListTable::appendRow(const QStringList &cells) { return appendRow(cells, -1); }

int ListTable::appendRow(const QStringList &cells, qint32 tag)
{
    Row row;
    row.cells = cells;
    row.tag = tag;
    if (!m_columns.empty())
        row.cells.resize(columnCount());
    m_rows.push_back(std::move(row));
    changed(Rows);
    return rowCount() - 1;
}

qint32 ListTable::rowTag(int row) const { return row >= 0 && row < rowCount() ? m_rows[size_t(row)].tag : -1; }

void ListTable::removeRow(int row)
{
    if (row >= 0 && row < rowCount()) {
        m_rows.erase(m_rows.begin() + row);
        changed(Rows);
    }
}

void ListTable::clear()
{
    if (m_rows.empty())
        return;
    m_rows.clear();
    changed(Rows);
}

bool ListTable::isSelected(int row) const { return row >= 0 && row < rowCount() && m_rows[size_t(row)].selected; }

void ListTable::select(int row)
{
    // Judged first, so a row that a pending change would hide cannot be selected.
    judgeBeforeSelecting();
    if (row >= 0 && row < rowCount() && !m_rows[size_t(row)].selected && !m_rows[size_t(row)].hidden) {
        m_rows[size_t(row)].selected = true;
        changed(Selection);
    }
}

void ListTable::deselect(int row)
{
    if (row >= 0 && row < rowCount() && m_rows[size_t(row)].selected) {
        m_rows[size_t(row)].selected = false;
        changed(Selection);
    }
}

void ListTable::selectAll()
{
    judgeBeforeSelecting();
    bool any = false;
    for (Row &row : m_rows) {
        any = any || (!row.selected && !row.hidden);
        // Hidden rows are already never selected, so any is true only when a shown row became
        // selected.
        row.selected = !row.hidden;
    }
    if (any)
        changed(Selection);
}

void ListTable::deselectAll()
{
    bool any = false;
    for (Row &row : m_rows) {
        any = any || row.selected;
        row.selected = false;
    }
    if (any)
        changed(Selection);
}

std::vector<int> ListTable::selectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[size_t(i)].selected)
            rows.push_back(i);
    }
    return rows;
}

int ListTable::firstSelectedRow() const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[size_t(i)].selected)
            return i;
    }
    return -1;
}

int ListTable::compareCells(const QString &a, const QString &b)
{
    // Only a decides the kind: "10" against "9" compares 10 with 9 and gives 1, where text order
    // would put "10" first.
    if (digitsOnly(a)) {
        const qint64 x = leadingNumber(a);
        const qint64 y = leadingNumber(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::localeAwareCompare(a, b);
}

void ListTable::sortByColumn(int column, bool ascending)
{
    // Stable, and rows move whole, so equal cells keep their order and each row keeps its
    // selection, hidden flag and tag.
    std::stable_sort(m_rows.begin(), m_rows.end(), [column, ascending](const Row &x, const Row &y) {
        const QString a = column < x.cells.size() ? x.cells[column] : QString();
        const QString b = column < y.cells.size() ? y.cells[column] : QString();
        // Descending swaps the operands, as the list control does.
        return ascending ? compareCells(a, b) < 0 : compareCells(b, a) < 0;
    });
    changed(Rows);
}
