#pragma once

// The two real databases the database tests run against: an SQLite file
// through the SQLite3 ODBC driver, and a PostgreSQL server this process
// starts on a loopback port (its socket in a temporary folder) and stops
// when it ends. Tests take one by parameter and skip PostgreSQL, saying why,
// where its server programs are not installed.

#include "base/OperationError.h"
#include "database/DbConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>

namespace testdb {

enum class Backend { SQLite, PostgreSQL };

inline std::string backendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// The SQL drivers are plugins: they load only under an application object.
inline void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_database";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

class PostgresServer
{
public:
    static PostgresServer &instance()
    {
        static PostgresServer server;
        return server;
    }
    bool available() const { return m_running; }
    const QString &problem() const { return m_problem; }
    QString connectionString() const
    {
        return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=postgres;UID=postgres;")
            .arg(m_port);
    }

    ~PostgresServer()
    {
        if (m_running)
            runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                                               QStringLiteral("immediate"), QStringLiteral("stop")});
    }

private:
    PostgresServer()
    {
        m_binDir = findBinDir();
        if (m_binDir.isEmpty()) {
            m_problem = QStringLiteral("the PostgreSQL server programs (initdb, pg_ctl) are not installed; "
                                       "scripts/install-deps.sh installs them");
            return;
        }
        if (!m_dir.isValid()) {
            m_problem = QStringLiteral("no temporary folder for the server");
            return;
        }
        // As root the server runs as the postgres user, who must own its folder.
        if (geteuid() == 0) {
            const passwd *user = getpwnam("postgres");
            if (!user) {
                m_problem = QStringLiteral("running as root and there is no postgres user to run the server");
                return;
            }
            m_runAs = QStringLiteral("postgres");
            if (chown(QFile::encodeName(m_dir.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
                m_problem = QStringLiteral("cannot hand the server's folder to the postgres user");
                return;
            }
        }
        m_port = freePort();
        QString output;
        if (!runTool(QStringLiteral("initdb"),
                     {QStringLiteral("-D"), dataDir(), QStringLiteral("-A"), QStringLiteral("trust"),
                      QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--no-sync"),
                      QStringLiteral("--locale=C"), QStringLiteral("-E"), QStringLiteral("UTF8")},
                     &output)) {
            m_problem = QStringLiteral("initdb failed: ") + output;
            return;
        }
        const QString options = QStringLiteral("-h 127.0.0.1 -p %1 -k %2 -c fsync=off -c full_page_writes=off")
                                    .arg(m_port)
                                    .arg(m_dir.path());
        if (!runTool(QStringLiteral("pg_ctl"),
                     {QStringLiteral("-D"), dataDir(), QStringLiteral("-o"), options, QStringLiteral("-l"),
                      m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("start")},
                     &output)) {
            m_problem = QStringLiteral("the server did not start: ") + output;
            return;
        }
        m_running = true;
    }

    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }

    static QString findBinDir()
    {
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
        for (const QString &version : names) {
            const QString bin = versions.filePath(version + QStringLiteral("/bin"));
            if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable())
                return bin;
        }
        return {};
    }

    // A port nobody listens on now, from the system.
    static int freePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            close(fd);
        return port;
    }

    bool runTool(const QString &tool, const QStringList &arguments, QString *output = nullptr) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = m_binDir + u'/' + tool;
        if (m_runAs.isEmpty())
            process.start(program, arguments);
        else
            process.start(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), m_runAs, QStringLiteral("--"), program} + arguments);
        const bool finished = process.waitForFinished(120000);
        if (output)
            *output = QString::fromLocal8Bit(process.readAll());
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QString m_binDir;
    QString m_runAs;
    QString m_problem;
    int m_port = 0;
    bool m_running = false;
};

// A fresh, empty database of one kind for one test: a new SQLite file in a
// temporary folder, or the test server with its table dropped.
class FreshDatabase
{
public:
    // Empty when the kind is not available here (reason in skipReason).
    QString open(Backend backend)
    {
        ensureCoreApplication();
        if (backend == Backend::SQLite) {
            // Made here: the program makes no database file but its built-in one.
            const QString path = m_dir.filePath(QStringLiteral("collection.sqlite"));
            DbConnection made(path, DbConnection::MissingFile::Create);
            return path;
        }
        PostgresServer &server = PostgresServer::instance();
        if (!server.available()) {
            skipReason = QStringLiteral("PostgreSQL tests skipped: ") + server.problem();
            return {};
        }
        const QString connection = server.connectionString();
        DbConnection db(connection);
        db.run(QStringLiteral("DROP TABLE IF EXISTS ") + db.table());
        return connection;
    }
    QString folder() const { return m_dir.path(); }

    QString skipReason;

private:
    QTemporaryDir m_dir;
};

// Makes every DELETE on the table fail, in each dialect: a replacement then
// fails between its add and its delete.
inline void refuseDeletes(const QString &dbPath, Backend backend)
{
    DbConnection db(dbPath);
    if (backend == Backend::PostgreSQL) {
        db.run(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_delete() RETURNS trigger AS "
                              "$$ BEGIN RAISE EXCEPTION 'deleting is refused'; END $$ LANGUAGE plpgsql"));
        db.run(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON ") + db.table()
               + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION refuse_delete()"));
    } else {
        db.run(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON ") + db.table()
               + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'deleting is refused'); END"));
    }
}

} // namespace testdb
