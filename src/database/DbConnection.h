#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// One piece of database work: opens the connection dbPath names, and closes
// and forgets it when the work ends. dbPath is a database file (an SQLite
// file through the SQLite3 ODBC driver, or an Access file) or a whole ODBC
// connection string ("DRIVER={PostgreSQL Unicode};SERVER=...").
// Failures raise OperationError with the driver's text.
class DbConnection
{
public:
    // Whether a database file that is not there may be made. The SQLite
    // driver makes any file it is pointed at: a mistyped path would start an
    // empty collection that the lists are then written from.
    enum class MissingFile { Refuse, Create };

    explicit DbConnection(const QString &dbPath, MissingFile missing = MissingFile::Refuse);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    QSqlDatabase &database() { return m_db; }
    // An identifier as this driver quotes it ("Date Added" -> "\"Date Added\"").
    QString quoted(const QString &identifier) const;
    // The collection table's name, quoted.
    QString table() const;
    // Every column of the table in binding order, quoted and comma-separated.
    QString allColumns() const;
    // The engine's own name for a row, usable in a WHERE clause ("rowid" on
    // SQLite, "ctid" on PostgreSQL); empty on an engine that has none we know.
    QString rowIdentity() const;

    // Creates the collection table when the database has none.
    void ensureTable();
    // Prepares and runs sql with values bound in order; raises on failure.
    QSqlQuery run(const QString &sql, const QVariantList &values = {}, bool forwardOnly = true);

    void begin();
    void commit();
    void rollback();

    // The ODBC connection string for a database path or connection string.
    static QString connectionString(const QString &dbPath);
    static bool isConnectionString(const QString &dbPath);

private:
    [[noreturn]] void fail(const QString &what, const QString &reason) const;
    void close();

    QString m_dbPath;
    QString m_name;
    QSqlDatabase m_db;
    bool m_inTransaction = false;
};
