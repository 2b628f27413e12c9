/*
 * Reads a query's result straight from the ODBC driver in blocks of rows, using column-wise row
 * arrays instead of one Qt call per cell. start() checks each result column against the kind the
 * caller expects, picks a C type and binds a buffer holding rowsPerBlock cells of it; fetch() then
 * fills those buffers one block at a time. Text that overflows its cell is read again whole with
 * SQLSetPos and SQLGetData, and kept per block in m_longTexts, or recorded in m_cutCells when it
 * cannot be read again. The accessors decode one cell of the current block, so they are valid only
 * until the next fetch().
 */
#include "database/OdbcBulkReader.h"

#include "database/QzrSchema.h"

#include <QSqlDriver>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

// Text buffers are reinterpreted as char16_t for QString, which holds only where SQLWCHAR is two
// bytes.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide text is UTF-16 here");
// The statement attributes below pass SQLULEN values as pointers and read SQLUSMALLINT row status
// codes, so their exact types are pinned here.
static_assert(std::is_same_v<SQLULEN, unsigned long> && std::is_same_v<SQLUSMALLINT, unsigned short>);

namespace {
// Room for a VARCHAR(255) in UTF-16 and its terminator; a longer text is read again on its own.
constexpr SQLLEN kMaxTextUnits = 256;
// A floor on a text cell's size, so a column described as very narrow still gets room for a short
// value.
constexpr SQLLEN kMinTextUnits = 16;

bool isTextType(SQLSMALLINT type)
{
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

// The types Qt reads as a whole number: anything else (a decimal, a 64-bit
// number) it converts its own way, which is left to it.
bool isIntegerType(SQLSMALLINT type)
{
    return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT || type == SQL_BIT;
}

bool isTimestampType(SQLSMALLINT type) { return type == SQL_TYPE_TIMESTAMP || type == SQL_TIMESTAMP; }

QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QString text;
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1];
    SQLWCHAR message[SQL_MAX_MESSAGE_LENGTH];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Diagnostic records are numbered from 1; the loop reads them until the driver reports no more
    // and joins their messages with spaces.
    for (SQLSMALLINT i = 1; SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, i, state, &native, message,
                                                         SQLSMALLINT(std::size(message)), &length));
         ++i) {
        if (!text.isEmpty())
            text += u' ';
        // The length is in characters and counts the whole message even when it was truncated, so
        // it is clamped to the buffer minus its terminator.
        text += QString::fromUtf16(reinterpret_cast<const char16_t *>(message),
                                   std::min<qsizetype>(length, qsizetype(std::size(message)) - 1));
    }
    return text;
}
} // namespace

struct OdbcBulkReader::Column
{
    bool textual = false;   // bound as UTF-16 text (a flag may come as "1"/"0")
    SQLLEN width = 0;       // bytes of one cell's buffer
    std::vector<char> data; // column-wise: rowsPerBlock cells of width bytes
    // One entry per row of the block: the cell's length in bytes, SQL_NULL_DATA for NULL or
    // SQL_NO_TOTAL when the driver does not know the length.
    std::vector<SQLLEN> indicators;
    // dateTime() is const yet updates this one-stamp cache, hence mutable.
    mutable SQL_TIMESTAMP_STRUCT lastStamp{};
    mutable QDateTime lastTime;
};

OdbcBulkReader::OdbcBulkReader(const QSqlDatabase &db, int rowsPerBlock) : m_rowsPerBlock(rowsPerBlock)
{
    // Only an open QODBC connection exposes an ODBC handle; otherwise m_connection stays null and
    // start() and dbmsName() fail.
    if (!db.isOpen() || !db.driver() || db.driverName() != QStringLiteral("QODBC"))
        return;
    // SQLHANDLE is a void *: Qt may name the type either way.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && (qstrcmp(handle.typeName(), "SQLHANDLE") == 0 || qstrcmp(handle.typeName(), "void*") == 0))
        m_connection = *static_cast<SQLHANDLE const *>(handle.constData());
}

OdbcBulkReader::~OdbcBulkReader()
{
    if (m_statement) {
        SQLCloseCursor(m_statement);
        SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
    }
}

bool OdbcBulkReader::fail(const QString &what)
{
    m_error = what;
    if (m_statement) {
        const QString detail = diagnostics(SQL_HANDLE_STMT, m_statement);
        if (!detail.isEmpty())
            m_error += QStringLiteral(": ") + detail;
    }
    return false;
}

bool OdbcBulkReader::start(const QString &sql, const std::vector<Kind> &kinds)
{
    if (!m_connection)
        return fail(QStringLiteral("not an ODBC connection"));
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &m_statement))) {
        m_statement = nullptr;
        return fail(QStringLiteral("no statement handle"));
    }
    // The row status array is sized before its address is handed to the driver and is never
    // resized afterwards, since the driver writes into it on each fetch.
    m_rowStatus.assign(size_t(m_rowsPerBlock), SQL_ROW_NOROW);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(SQLULEN(m_rowsPerBlock)), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_rowsFetched, 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0)))
        return fail(QStringLiteral("no row arrays"));
    // A driver may settle on fewer rows per block than asked for.
    SQLULEN granted = 0;
    // Buffers are sized for exactly m_rowsPerBlock rows, so any other granted size is refused
    // rather than used.
    if (!SQL_SUCCEEDED(SQLGetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr))
        || granted != SQLULEN(m_rowsPerBlock))
        return fail(QStringLiteral("no row arrays of the size asked for"));
    if (!SQL_SUCCEEDED(SQLExecDirectW(m_statement,
                                      const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(sql.utf16())),
                                      SQLINTEGER(sql.size()))))
        return fail(QStringLiteral("the query failed"));
    SQLSMALLINT count = 0;
    // The caller's kinds must describe the result column for column; a different count refuses the
    // whole read.
    if (!SQL_SUCCEEDED(SQLNumResultCols(m_statement, &count)) || size_t(count) != kinds.size())
        return fail(QStringLiteral("the result has other columns"));

    for (size_t i = 0; i < kinds.size(); ++i) {
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        // Some drivers refuse to describe a column without room for its name.
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(m_statement, number, name, SQLSMALLINT(std::size(name)), &nameLength, &type,
                                           &size, &digits, &nullable)))
            return fail(QStringLiteral("a column cannot be described"));
        auto column = std::make_unique<Column>();
        SQLSMALLINT cType = 0;
        switch (kinds[i]) {
        case Kind::Text:
            if (!isTextType(type))
                return fail(QStringLiteral("a text column of another type"));
            column->textual = true;
            break;
        case Kind::Flag:
            // A yes/no may come as text ("1"/"0") or as a number, as the driver likes.
            column->textual = isTextType(type);
            if (!column->textual && !isIntegerType(type))
                return fail(QStringLiteral("a yes/no column of another type"));
            cType = SQL_C_SLONG;
            column->width = sizeof(SQLINTEGER);
            break;
        case Kind::Integer:
            if (!isIntegerType(type))
                return fail(QStringLiteral("a number column of another type"));
            cType = SQL_C_SLONG;
            column->width = sizeof(SQLINTEGER);
            break;
        case Kind::DateTime:
            if (!isTimestampType(type))
                return fail(QStringLiteral("a date column of another type"));
            cType = SQL_C_TYPE_TIMESTAMP;
            column->width = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        // A key column is bound as a 64-bit integer whatever type the driver reports.
        case Kind::Key:
            cType = SQL_C_SBIGINT;
            column->width = sizeof(SQLBIGINT);
            break;
        }
        if (column->textual) {
            cType = SQL_C_WCHAR;
            // Example: a VARCHAR(255) gets 256 units (512 bytes); a VARCHAR(5) is raised to 16
            // units; a long text described as thousands of characters is capped at 256 units and
            // re-read whole when longer.
            const SQLLEN units = std::clamp(SQLLEN(size) + 1, kMinTextUnits, kMaxTextUnits);
            column->width = units * SQLLEN(sizeof(SQLWCHAR));
        }
        column->data.resize(size_t(column->width) * size_t(m_rowsPerBlock));
        column->indicators.resize(size_t(m_rowsPerBlock));
        // The driver keeps these addresses, so data and indicators must not be resized after
        // binding.
        if (!SQL_SUCCEEDED(SQLBindCol(m_statement, number, cType, column->data.data(), column->width,
                                      column->indicators.data())))
            return fail(QStringLiteral("a column cannot be bound"));
        m_columns.push_back(std::move(column));
    }
    return true;
}

int OdbcBulkReader::fetch()
{
    m_longTexts.clear();
    m_cutCells.clear();
    const SQLRETURN r = SQLFetch(m_statement);
    if (r == SQL_NO_DATA)
        return 0;
    if (!SQL_SUCCEEDED(r)) {
        fail(QStringLiteral("reading a block of rows failed"));
        return -1;
    }
    // The last block may hold fewer rows than asked for; a return of 0 means the result is
    // finished and -1 that m_error says why.
    const int rows = int(m_rowsFetched);
    for (int row = 0; row < rows; ++row) {
        const SQLUSMALLINT status = m_rowStatus[size_t(row)];
        if (status != SQL_ROW_SUCCESS && status != SQL_ROW_SUCCESS_WITH_INFO) {
            fail(QStringLiteral("a row could not be read"));
            return -1;
        }
        for (int c = 0; c < int(m_columns.size()); ++c) {
            const Column &column = *m_columns[size_t(c)];
            const SQLLEN length = column.indicators[size_t(row)];
            // The buffer keeps one unit for the terminator.
            const bool cut = length == SQL_NO_TOTAL || length > column.width - SQLLEN(sizeof(SQLWCHAR));
            // When reading again fails, the cell is recorded as cut and text() returns the part
            // that fitted.
            if (column.textual && length != SQL_NULL_DATA && cut && !readWhole(row, c))
                m_cutCells.emplace_back(row, c);
        }
    }
    return rows;
}

QString OdbcBulkReader::dbmsName() const
{
    if (!m_connection)
        return {};
    SQLWCHAR name[128];
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_connection, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length)))
        return {};
    // SQLGetInfoW reports the length in bytes, so it is halved to UTF-16 units and clamped to the
    // buffer minus its terminator.
    const qsizetype units = std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), qsizetype(std::size(name)) - 1);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name), units);
}

bool OdbcBulkReader::readWhole(int row, int column)
{
    // Positions the cursor on the row inside the block, then reads the cell in pieces.
    if (!m_canPosition
        || !SQL_SUCCEEDED(SQLSetPos(m_statement, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
        // Once positioning fails it is not tried again, so each later cut cell goes straight to
        // m_cutCells.
        m_canPosition = false;
        return false;
    }
    QString whole;
    SQLWCHAR piece[4096];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN r =
            SQLGetData(m_statement, SQLUSMALLINT(column + 1), SQL_C_WCHAR, piece, sizeof piece, &length);
        // No data left, or a NULL cell, ends the read with what has been gathered so far.
        if (r == SQL_NO_DATA || (SQL_SUCCEEDED(r) && length == SQL_NULL_DATA))
            break;
        if (!SQL_SUCCEEDED(r)) {
            m_canPosition = false;
            return false;
        }
        const qsizetype capacity = qsizetype(std::size(piece)) - 1;
        // Each piece holds at most 4095 units plus a terminator. Example: a 5000-unit text comes
        // as 4095 units with SQL_SUCCESS_WITH_INFO, then the remaining 905 units with SQL_SUCCESS.
        const qsizetype units = length == SQL_NO_TOTAL ? capacity : std::min<qsizetype>(length / 2, capacity);
        whole += QStringView(reinterpret_cast<const char16_t *>(piece), units);
        if (r == SQL_SUCCESS)
            break;
    }
    m_longTexts[{row, column}] = whole;
    return true;
}

bool OdbcBulkReader::isNull(int row, int column) const
{
    return m_columns[size_t(column)]->indicators[size_t(row)] == SQL_NULL_DATA;
}

QString OdbcBulkReader::text(int row, int column) const
{
    const Column &c = *m_columns[size_t(column)];
    const SQLLEN length = c.indicators[size_t(row)];
    if (length == SQL_NULL_DATA)
        return {};
    if (const auto at = m_longTexts.find({row, column}); at != m_longTexts.end())
        return at->second;
    // A cut cell not read again gives what its buffer holds.
    const qsizetype units = std::min<qsizetype>(length == SQL_NO_TOTAL ? c.width : length, c.width - 2) / 2;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(c.data.data() + size_t(row) * size_t(c.width)), units);
}

template <class T>
T OdbcBulkReader::cell(int row, int column) const
{
    const Column &c = *m_columns[size_t(column)];
    T value{};
    // The cell is copied out of the byte buffer rather than read in place, since an offset of row
    // * width gives no alignment guarantee for T.
    std::memcpy(&value, c.data.data() + size_t(row) * size_t(c.width), sizeof value);
    return value;
}

qint32 OdbcBulkReader::integer(int row, int column, qint32 ifNull) const
{
    // ifNull is the caller's value for a NULL cell, since the buffer holds no number then.
    return isNull(row, column) ? ifNull : cell<SQLINTEGER>(row, column);
}

bool OdbcBulkReader::flag(int row, int column) const
{
    const Column &c = *m_columns[size_t(column)];
    if (c.indicators[size_t(row)] == SQL_NULL_DATA)
        return false;
    if (!c.textual)
        return cell<SQLINTEGER>(row, column) != 0;
    // A flag bound as text is judged by QzrSchema::textMeansYes, and a NULL flag reads as no.
    return QzrSchema::textMeansYes(text(row, column));
}

qint64 OdbcBulkReader::key(int row, int column) const { return cell<SQLBIGINT>(row, column); }

QDateTime OdbcBulkReader::dateTime(int row, int column) const
{
    const Column &c = *m_columns[size_t(column)];
    if (c.indicators[size_t(row)] == SQL_NULL_DATA)
        return {};
    const auto t = cell<SQL_TIMESTAMP_STRUCT>(row, column);
    // A local time costs a look at the zone each: rows added together share
    // their stamps, so the last one is kept.
    if (c.lastTime.isValid() && std::memcmp(&t, &c.lastStamp, sizeof t) == 0)
        return c.lastTime;
    std::memcpy(&c.lastStamp, &t, sizeof t);
    // As Qt's driver builds it: the fraction is in nanoseconds.
    c.lastTime = QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000)));
    return c.lastTime;
}
