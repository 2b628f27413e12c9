#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The data behind every list of the program: rows of cell texts plus the
// selected rows. Commands read and write lists through this table, so they
// run the same in a test as behind a window; the list view adapts it.
class ListTable
{
public:
    struct Column
    {
        QString caption;
        int width = 0;
    };

    // heading: "caption,width; caption,width; ..." (a trailing ";" is allowed).
    explicit ListTable(const QString &heading = QString());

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
    void removeRow(int row);
    void clear();

    // Selection, kept with its row through sorting.
    bool isSelected(int row) const;
    void select(int row);
    void deselect(int row);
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
    struct Row
    {
        QStringList cells;
        bool selected = false;
    };

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
};
