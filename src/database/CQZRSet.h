#pragma once

#include "naming/EntryRecord.h"

#include <QSqlQuery>
#include <QVariant>

#include <vector>

class DbConnection;

// The collection table's recordset: one buffer per column, in binding order.
// A fresh set holds nulls in every column, as a newly added row does.
class CQZRSet
{
public:
    CQZRSet();

    // Columns 1 to 59 from the record; the language columns stay as they are.
    void FillRow(const EntryRecord &record);
    // Sets language column i to yes for every bit i (0 to 36) set in mask;
    // the others are left untouched.
    void SetLanguageColumns(quint64 mask);

    const QVariant &value(int column) const { return m_values[size_t(column)]; }
    void setValue(int column, const QVariant &value) { m_values[size_t(column)] = value; }

    // Adds the buffers as a new row of the table.
    void addNew(DbConnection &connection) const;
    // The current row of a query that selected every column in binding order.
    static CQZRSet fromRow(const QSqlQuery &query);
    // "SELECT every column FROM the table", as this connection spells it.
    static QString selectAll(const DbConnection &connection);

private:
    std::vector<QVariant> m_values;
};
