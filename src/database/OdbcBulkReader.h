#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// Reads a query's result a block of rows at a time through the ODBC handle
// under an open QODBC connection, every column bound to one buffer that is
// reused for each block. Qt's driver asks for every cell on its own, which
// costs more than the rest of a whole-table load together.
//
// Each accessor gives what QSqlQuery::value() would have given, converted the
// way the collection load converts it. A text longer than its buffer is read
// again on its own where the driver can go back to a row of the block;
// where it cannot, the cell is listed in cutCells() for the caller to read
// by the row's key. Any step the driver refuses (not ODBC, no row arrays, a
// column of an unexpected type) makes start() or fetch() return failure,
// and the caller reads through QSqlQuery instead.
class OdbcBulkReader
{
public:
    // Key: a row's 64-bit key, such as SQLite's rowid, of any type the driver likes.
    enum class Kind { Text, Integer, Flag, DateTime, Key };

    explicit OdbcBulkReader(const QSqlDatabase &db, int rowsPerBlock = 512);
    ~OdbcBulkReader();
    OdbcBulkReader(const OdbcBulkReader &) = delete;
    OdbcBulkReader &operator=(const OdbcBulkReader &) = delete;

    // Runs sql, whose result columns have the given kinds, and binds them.
    bool start(const QString &sql, const std::vector<Kind> &kinds);
    // Reads the next block: its row count, 0 after the last row, -1 on failure.
    int fetch();
    // Why start() or fetch() failed.
    const QString &error() const { return m_error; }
    // The database's own name for itself ("SQLite", "PostgreSQL"); empty when unknown.
    QString dbmsName() const;

    // The texts of this block cut short, as (row, column): setText() gives them whole.
    const std::vector<std::pair<int, int>> &cutCells() const { return m_cutCells; }
    void setText(int row, int column, const QString &text) { m_longTexts[{row, column}] = text; }

    bool isNull(int row, int column) const;
    // Empty for null.
    QString text(int row, int column) const;
    qint32 integer(int row, int column, qint32 ifNull) const;
    // False for null; a text column holds "0", "false", "f" or nothing for no.
    bool flag(int row, int column) const;
    // Invalid for null.
    QDateTime dateTime(int row, int column) const;
    qint64 key(int row, int column) const;

private:
    struct Column;

    bool fail(const QString &what);
    // The bound value of a cell, copied out of its column's buffer.
    template <class T>
    T cell(int row, int column) const;
    // False when the driver cannot go back to the row (the cell is then listed as cut).
    bool readWhole(int row, int column);

    void *m_connection = nullptr; // SQLHDBC, owned by Qt's driver
    void *m_statement = nullptr;  // SQLHSTMT, ours
    int m_rowsPerBlock;
    unsigned long m_rowsFetched = 0; // SQLULEN, written by the driver
    std::vector<unsigned short> m_rowStatus;
    std::vector<std::unique_ptr<Column>> m_columns;
    // Cells of this block too long for their buffer, read whole: (row, column) -> text.
    std::map<std::pair<int, int>, QString> m_longTexts;
    std::vector<std::pair<int, int>> m_cutCells;
    bool m_canPosition = true;
    QString m_error;
};
