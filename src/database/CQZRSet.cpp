/*
 * Holds one QVariant per collection-table column in schema order and moves rows between
 * EntryRecord and the database. The constructor fills every slot with the null of its column's
 * type. FillRow and SetLanguageColumns then overwrite the field columns and the language flags,
 * and addNew inserts the whole set with one positional placeholder per column. fromRow reads a
 * selected row back in the same column order, normalising each value to its type.
 */
#include "database/CQZRSet.h"

#include "database/DbConnection.h"
#include "database/QzrSchema.h"

#include <QStringList>

CQZRSet::CQZRSet()
{
    m_values.reserve(QzrSchema::kColumnCount);
    for (const QzrSchema::Column &column : QzrSchema::columns())
        m_values.push_back(QzrSchema::nullOf(column.type()));
}

void CQZRSet::FillRow(const EntryRecord &record)
{
    const auto &columns = QzrSchema::columns();
    for (int i = 0; i < QzrSchema::kFirstLanguageColumn; ++i)
        m_values[size_t(i)] = QzrSchema::valueOf(columns[size_t(i)], record);
}

void CQZRSet::SetLanguageColumns(quint64 mask)
{
    for (int bit = 0; bit < QzrSchema::kColumnCount - QzrSchema::kFirstLanguageColumn; ++bit) {
        // Bit i maps to column kFirstLanguageColumn + i, so mask 0b101 sets the first and third
        // language columns. Clear bits leave earlier values in place, so a reused set keeps any
        // yes it held before.
        if (mask >> bit & 1u)
            m_values[size_t(QzrSchema::kFirstLanguageColumn + bit)] = true;
    }
}

void CQZRSet::addNew(DbConnection &connection) const
{
    QStringList marks;
    for (int i = 0; i < QzrSchema::kColumnCount; ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO ") + connection.table() + QStringLiteral(" (")
                        + connection.allColumns() + QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    connection.run(sql, QVariantList(m_values.begin(), m_values.end()));
}

CQZRSet CQZRSet::fromRow(const QSqlQuery &query)
{
    CQZRSet set;
    const auto &columns = QzrSchema::columns();
    for (size_t i = 0; i < columns.size(); ++i)
        set.m_values[i] = QzrSchema::normalised(columns[i].type(), query.value(int(i)));
    return set;
}

QString CQZRSet::selectAll(const DbConnection &connection)
{
    return QStringLiteral("SELECT ") + connection.allColumns() + QStringLiteral(" FROM ") + connection.table();
}
