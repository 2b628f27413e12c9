#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

// The data behind every list of the program: rows of cell texts plus the
// selected rows. Commands read and write lists through this table, so they
// run the same in a test as behind a window; the list view adapts it and
// follows the table's change notices, so no command has to refresh a screen.
class ListTable
{
public:
    // What changed, as bits: rows added, removed or reordered; cell texts; the
    // selection; which rows the filter shows.
    enum Change { Rows = 1, Cells = 2, Selection = 4, Shown = 8 };
    using Listener = std::function<void(int changes)>;
    // Whether the list shows a row; it may read the row's cells or whatever
    // the table's owner keeps for it (through the row's tag).
    using RowFilter = std::function<bool(int row)>;

    // Holds change notices back while it lives and sends them as one when the
    // outermost hold ends: a scan of 5,000 rows redraws the list once. A
    // listener that asked for them hears of held changes in batches meanwhile.
    class Hold
    {
    public:
        explicit Hold(ListTable &table) : m_table(table)
        {
            if (m_table.m_holdDepth++ == 0)
                m_table.holdStarted();
        }
        ~Hold()
        {
            if (--m_table.m_holdDepth == 0)
                m_table.flush();
        }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        ListTable &m_table;
    };

    struct Column
    {
        QString caption;
        int width = 0;
    };

    // heading: "caption,width; caption,width; ..." (a trailing ";" is allowed).
    explicit ListTable(const QString &heading = QString());
    // Listeners belong to one table: a copy would notify views of another.
    ListTable(const ListTable &) = delete;
    ListTable &operator=(const ListTable &) = delete;

    // Returns an id for unsubscribe; the listener must not subscribe or
    // unsubscribe from inside a notice.
    int subscribe(Listener listener);
    void unsubscribe(int id);
    // While a hold lasts, the listener hears of what changed at most once per
    // interval (counted from the hold's start) rather than when it ends: a
    // view shows a long command's rows as they come. A kind of change it was
    // not yet told of in this hold (the first rows of a listing, the first
    // scored row of a scan) is told at once: the user sees a command start
    // to show without waiting a whole interval. Zero: at once, as if nothing
    // were held. Changes a hold ends with are told as always.
    void tellWhileHeld(int id, std::chrono::milliseconds interval);

    // A listener for as long as this object lives; the table must outlive it.
    class Subscription
    {
    public:
        Subscription(ListTable &table, Listener listener) : m_table(table), m_id(table.subscribe(std::move(listener)))
        {
        }
        ~Subscription() { m_table.unsubscribe(m_id); }
        void tellWhileHeld(std::chrono::milliseconds interval) { m_table.tellWhileHeld(m_id, interval); }
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;

    private:
        ListTable &m_table;
        int m_id;
    };

    // Parses a heading text into its columns; captions are trimmed.
    static std::vector<Column> parseHeading(const QString &heading);

    const std::vector<Column> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_rows.size()); }

    // An out-of-range cell reads as empty; writing one does nothing.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    const QStringList &rowCells(int row) const { return m_rows[size_t(row)].cells; }

    // Adds a row (padded or cut to the column count when columns are declared)
    // and returns its index.
    int appendRow(const QStringList &cells);
    // As above, with a number the table's owner keeps with the row (the file
    // list: the entry's place in the ZIP's directory). It moves with its row
    // through sorting, so a command never has to read it back from the cells.
    int appendRow(const QStringList &cells, qint32 tag);
    // The row's number; -1 for a row added without one, or out of range.
    qint32 rowTag(int row) const;
    void removeRow(int row);
    void clear();

    // Narrows the rows the list shows; an empty filter shows every row. A
    // hidden row is never selected: a command acts only on what the user
    // sees. Rows are judged again, after rows or cells changed, before
    // anybody is told of the change (so at most once per notice, however
    // many rows a scan scores in between) and before every selection.
    void setRowFilter(RowFilter filter);
    bool hasRowFilter() const { return bool(m_filter); }
    // False for a row the filter hides and for a row out of range.
    bool isRowShown(int row) const;
    int shownRowCount() const;

    // Selection, kept with its row through sorting. A hidden row cannot be selected.
    bool isSelected(int row) const;
    void select(int row);
    void deselect(int row);
    // Every row the list shows.
    void selectAll();
    void deselectAll();
    // Ascending row order.
    std::vector<int> selectedRows() const;
    // -1 when nothing is selected.
    int firstSelectedRow() const;

    // The list's sort rule: two cells compare as whole numbers ("%d") when the
    // first consists of digits only (an empty cell counts), otherwise as text,
    // locale-aware and case-sensitive. Negative, zero or positive.
    static int compareCells(const QString &a, const QString &b);
    // Sorts every row by one column; equal cells keep their order.
    void sortByColumn(int column, bool ascending);

private:
    struct Subscriber
    {
        int id = 0;
        Listener listener;
        int pending = 0;
        // Negative: told only when the hold ends.
        std::chrono::milliseconds whileHeld{-1};
        QElapsedTimer told;
        // The kinds of change told since the hold started.
        int toldInHold = 0;
    };

    void changed(int changes);
    void flush();
    void pend(int changes);
    // Judges every row by the filter; hides and deselects the rows it turns
    // down. Returns what changed: Shown, and Selection.
    int judgeRows();
    // The rows judged again if rows or cells changed since, for the notice under way.
    void applyFilter();
    // The same, told at once, so a selection never takes a row the filter turns down.
    void judgeBeforeSelecting();
    void holdStarted();
    void tell(Subscriber &subscriber);

    struct Row
    {
        QStringList cells;
        bool selected = false;
        bool hidden = false;
        qint32 tag = -1; // fits beside the flags: a row takes no more room
    };
    static_assert(sizeof(Row) <= sizeof(QStringList) + 8);

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::vector<Subscriber> m_listeners;
    int m_nextListenerId = 1;
    int m_holdDepth = 0;
    bool m_anyToldWhileHeld = false;
    RowFilter m_filter;
    // Rows or cells changed since the filter last judged the rows.
    bool m_filterStale = false;
    bool m_judgeAtHoldEnd = false;
};
