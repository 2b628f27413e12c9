#include "core/DatabaseCommands.h"

#include "audit/ZipRows.h"
#include "base/OperationError.h"
#include "base/Prompter.h"
#include "core/CurationSession.h"
#include "core/DialogHost.h"
#include "database/DatabaseUpdates.h"
#include "database/DbConnection.h"
#include "database/YearLists.h"

#include <QDir>

namespace {

using C = CommandContext;
using S = CurationSession;

bool commitMode(const S &s) { return s.flags().commitMode; }

DatabaseWork workOf(C &c)
{
    S &s = c.session;
    // The path set at start-up, unless the user picked a file since.
    if (!s.database().dbLoaded && s.database().dbPath.isEmpty())
        s.database().dbPath = s.settings().dbPath;
    return DatabaseWork{s.database(), c.prompter, c.dialogs, s.flags().quietMode};
}

// The batch modes' database load: an error ends the mode with its text
// (exit status 1) before anything is written.
int loadForBatch(S &s)
{
    try {
        ensureSessionDatabase(s, s.prompter());
    } catch (const OperationError &error) {
        s.prompter().warning(error.message());
        return 1;
    }
    return 0;
}

// A connection string may carry a password: only a file path is named.
QString databaseName(const QString &dbPath)
{
    return DbConnection::isConnectionString(dbPath) ? QStringLiteral("(ODBC connection)")
                                                    : QDir::toNativeSeparators(dbPath);
}

// What the scan said of a ZIP that is not perfect; empty for a perfect one
// and for one never scanned (nothing is known against it).
QString imperfection(const ZipRow &row)
{
    if (!row.scanned())
        return QString();
    if (!row.judged())
        return QStringLiteral("bad zip file");
    switch (row.verdict ? row.verdict->match : RowMatch::NoGoodMatch) {
    case RowMatch::Perfect:
        return QString();
    case RowMatch::Rename:
        return QStringLiteral("misnamed");
    case RowMatch::MissingFiles:
        return QStringLiteral("missing files");
    case RowMatch::ExtraFiles:
        return QStringLiteral("extra files");
    case RowMatch::MissingAndExtra:
        return QStringLiteral("missing and extra files");
    case RowMatch::NoGoodMatch:
    case RowMatch::Unclassed:
        break;
    }
    return QStringLiteral("no good matches");
}

} // namespace

QString imperfectCommitQuestion(const ZipRows &rows)
{
    QString lines;
    for (const int row : rows.table().selectedRows()) {
        const ZipRow *record = rows.at(row);
        const QString why = record ? imperfection(*record) : QString();
        if (!why.isEmpty())
            lines += record->relativePath + QStringLiteral(" (") + why + QStringLiteral(")\r\n");
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("The scan found these ZIPs not perfect:\r\n") + lines
           + QStringLiteral("Commit them to the collection anyway?");
}

bool ensureSessionDatabase(CurationSession &session, Prompter &prompter)
{
    CollectionDb &db = session.database();
    if (!db.dbLoaded && db.dbPath.isEmpty())
        db.dbPath = session.settings().dbPath;
    db.EnsureDatabase(prompter, session.flags().quietMode);
    return db.dbLoaded;
}

std::vector<Command> databaseCommands()
{
    using Id = CommandId;
    using Scope = CommandScope;
    std::vector<Command> commands = {
        {Id::CommitSelected,
         QStringLiteral("Commit"),
         {},
         Scope::ZipList,
         true,
         [](const S &s) { return s.zipList().firstSelectedRow() >= 0; },
         [](C &c) {
             S &s = c.session;
             // Asked before anything else: a curator committing an incomplete ZIP should mean it.
             if (const QString question = imperfectCommitQuestion(s.scan().zipRows());
                 !question.isEmpty() && !c.prompter.question(question))
                 return;
             DatabaseWork work = workOf(c);
             CommitSelected(work, s.scan().zipRows(), s.scan().zipFolder, s.settings().collectionPath,
                            s.flags().autoAdd);
         },
         {},
         true},
        {Id::AuditDatabase,
         QStringLiteral("mdb check"),
         {},
         Scope::SettingsAndTools,
         true,
         commitMode,
         [](C &c) {
             DatabaseWork work = workOf(c);
             const QString report = AuditDatabase(work, c.session.settings().collectionPath);
             c.dialogs.showText(report, QStringLiteral("Missing report"));
         },
         {},
         true},
        {Id::ImportMissingList,
         QStringLiteral("import\nmissing list"),
         {},
         Scope::SettingsAndTools,
         true,
         commitMode,
         [](C &c) {
             DatabaseWork work = workOf(c);
             importMissingList(work);
         },
         {},
         true},
    };
    return commands;
}

int runMakeListsMode(CurationSession &session, QTextStream &)
{
    if (const int status = loadForBatch(session))
        return status;
    // Lists from a table with no rows would blank every published list: a
    // database that is new or not the one meant is never taken for that.
    const CollectionDb &db = session.database();
    if (!db.dbLoaded || db.rowCount == 0) {
        session.prompter().warning(QStringLiteral("The collection database has no entries; no list was written: ")
                                   + databaseName(db.dbPath));
        return 1;
    }
    makeDefaultDosBoxFolder(session.settings().DOSBoxPath);
    const QStringList failures = writeYearLists(db, session.settings().DOSBoxPath, db.clock().date().year());
    for (const QString &failure : failures)
        session.prompter().warning(QStringLiteral("Cannot write ") + failure);
    return failures.isEmpty() ? 0 : 1;
}

int runMdbUpdatesMode(CurationSession &session, QTextStream &) { return loadForBatch(session); }
