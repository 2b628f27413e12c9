/*
 * Opens one ODBC connection through Qt's QODBC driver for a database file or a full connection
 * string and runs the collection's SQL on it. The constructor builds the connection string,
 * refuses or prepares a missing file, and opens a uniquely named Qt connection that close()
 * removes again. run() prepares, binds and executes statements; begin, commit and rollback track
 * whether a transaction is open so the destructor can roll back one left open. Every failure goes
 * through fail(), which raises OperationError and never puts a connection string's text into the
 * message.
 */
#include "database/DbConnection.h"

#include "base/OperationError.h"
#include "database/OdbcBulkReader.h"
#include "database/QzrSchema.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

namespace {
// Qt keeps connections in a process-wide registry by name, so each DbConnection gets a fresh
// number and two live connections never share a name.
QAtomicInteger<quint32> connectionCounter;

// Braces keep a semicolon in a path from splitting the string; the SQLite3
// driver reads its value up to the next semicolon and takes no braces.
QString quotedValue(const QString &value) { return value.contains(u';') ? u'{' + value + u'}' : value; }
} // namespace

bool DbConnection::isConnectionString(const QString &dbPath)
{
    // Both tests are needed: "DSN=Collection" is a connection string, while "D:/games/qzr.sqlite"
    // has no '=' and is a file path.
    return dbPath.contains(u'=')
           && (dbPath.contains(QStringLiteral("DRIVER"), Qt::CaseInsensitive)
               || dbPath.contains(QStringLiteral("DSN"), Qt::CaseInsensitive));
}

QString DbConnection::connectionString(const QString &dbPath)
{
    if (isConnectionString(dbPath))
        return dbPath;
    const QString suffix = QFileInfo(dbPath).suffix().toLower();
    // Only the .accdb and .mdb suffixes, in any case, choose the Access driver; any other file
    // name goes to the SQLite3 driver.
    if (suffix == QStringLiteral("accdb") || suffix == QStringLiteral("mdb"))
        return QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=") + quotedValue(dbPath);
    // StepAPI=1: rows are stepped through one by one instead of the whole
    // result being copied into memory first (half the peak memory of a load).
    return QStringLiteral("DRIVER={SQLite3};StepAPI=1;Database=") + quotedValue(dbPath);
}

DbConnection::DbConnection(const QString &dbPath, MissingFile missing)
    : m_dbPath(dbPath), m_name(QStringLiteral("tarvolend-db-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    // Connection strings are never checked for existence; there may be no local file behind them.
    if (!isConnectionString(dbPath) && !QFileInfo::exists(dbPath)) {
        if (missing == MissingFile::Refuse)
            fail(QStringLiteral("Cannot open the database "), QStringLiteral("the file does not exist"));
        const QString folder = QFileInfo(dbPath).absolutePath();
        // Only the folder is made here; the file itself is left for the driver to create when it
        // opens.
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("Cannot create the database "),
                 QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(folder));
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    if (!m_db.isValid()) {
        // close() runs before fail() raises because a throwing constructor runs no destructor, and
        // the named connection would otherwise stay registered.
        close();
        fail(QStringLiteral("Cannot open the database "),
             QStringLiteral("the Qt ODBC driver (QODBC) is not installed"));
    }
    m_db.setDatabaseName(connectionString(dbPath));
    if (!m_db.open()) {
        const QString reason = m_db.lastError().text();
        close();
        fail(QStringLiteral("Cannot open the database "), reason);
    }
}

DbConnection::~DbConnection()
{
    // A transaction begun but neither committed nor rolled back, for example because an exception
    // left the scope, is undone here.
    if (m_inTransaction)
        m_db.rollback();
    close();
}

// A constructor that raises runs no destructor: it forgets its connection itself.
void DbConnection::close()
{
    m_db.close();
    // The member handle is dropped before removeDatabase, so no QSqlDatabase still refers to the
    // connection when Qt removes it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void DbConnection::fail(const QString &what, const QString &reason) const
{
    // A connection string may carry a password: name only a file path.
    const QString where = isConnectionString(m_dbPath) ? QStringLiteral("(ODBC connection)") : m_dbPath;
    throw OperationError(what + where + QStringLiteral(": ") + reason);
}

QString DbConnection::quoted(const QString &identifier) const
{
    return m_db.driver()->escapeIdentifier(identifier, QSqlDriver::FieldName);
}

QString DbConnection::table() const
{
    return m_db.driver()->escapeIdentifier(QzrSchema::tableName(), QSqlDriver::TableName);
}

QString DbConnection::allColumns() const
{
    QStringList names;
    for (const QzrSchema::Column &column : QzrSchema::columns())
        names << quoted(column.name);
    return names.join(QStringLiteral(", "));
}

QString DbConnection::rowIdentity() const
{
    // The engine name comes from the ODBC driver itself; an engine other than SQLite or
    // PostgreSQL, such as Access, gives an empty result.
    const QString engine = OdbcBulkReader(m_db).dbmsName();
    if (engine.startsWith(QStringLiteral("SQLite"), Qt::CaseInsensitive))
        return QStringLiteral("rowid");
    if (engine.startsWith(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive))
        return QStringLiteral("ctid");
    return {};
}

void DbConnection::ensureTable()
{
    const QStringList tables = m_db.tables(QSql::Tables);
    for (const QString &name : tables) {
        // The name is compared without regard to case, so a table made with different
        // capitalisation counts as present.
        if (name.compare(QzrSchema::tableName(), Qt::CaseInsensitive) == 0)
            return;
    }
    const bool postgres = m_db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    QStringList definitions;
    for (const QzrSchema::Column &column : QzrSchema::columns()) {
        QString type;
        switch (column.type()) {
        case QzrSchema::Type::Text:
            type = QStringLiteral("VARCHAR(255)");
            break;
        case QzrSchema::Type::Integer:
            type = QStringLiteral("INTEGER");
            break;
        case QzrSchema::Type::Byte:
            type = QStringLiteral("SMALLINT");
            break;
        case QzrSchema::Type::Flag:
            // PostgreSQL gets BOOLEAN for a flag; every other engine gets BIT.
            type = postgres ? QStringLiteral("BOOLEAN") : QStringLiteral("BIT");
            break;
        case QzrSchema::Type::DateTime:
            type = QStringLiteral("TIMESTAMP");
            break;
        }
        definitions << quoted(column.name) + u' ' + type;
    }
    run(QStringLiteral("CREATE TABLE ") + table() + QStringLiteral(" (") + definitions.join(QStringLiteral(", "))
        + u')');
}

QSqlQuery DbConnection::run(const QString &sql, const QVariantList &values, bool forwardOnly)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql))
        fail(QStringLiteral("Database error in "), query.lastError().text());
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    // Values are bound by position in the order given, so their order must match the '?'
    // placeholders in sql.
    if (!query.exec())
        fail(QStringLiteral("Database error in "), query.lastError().text());
    return query;
}

void DbConnection::begin()
{
    if (!m_db.transaction())
        fail(QStringLiteral("Database error in "), m_db.lastError().text());
    // The flag is set only after the driver accepted the transaction, so a failed begin leaves
    // nothing for the destructor to roll back.
    m_inTransaction = true;
}

void DbConnection::commit()
{
    if (!m_db.commit())
        fail(QStringLiteral("Database error in "), m_db.lastError().text());
    // A failed commit raises before the flag is cleared, so the destructor still rolls the
    // transaction back.
    m_inTransaction = false;
}

void DbConnection::rollback()
{
    m_db.rollback();
    m_inTransaction = false;
}
