#include "database/CollectionDb.h"

#include "base/OperationError.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "database/BatchWorker.h"
#include "database/CQZRSet.h"
#include "database/DbConnection.h"
#include "database/OdbcBulkReader.h"
#include "database/QzrSchema.h"
#include "naming/CdizInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <type_traits>
#include <variant>
#include <vector>

namespace {
// The columns a load reads, in this order: the file name, which the name
// parser reads, and the stored fields the name does not give.
const char *const kLoadColumns[] = {
    "filename",
    "83name",
    "play",
    "setup",
    "notes",
    "eXoName",
    "DOSID",
    "Date Added",
    "Last Modified",
    "mobyURL",
    "FTP",
    "in_QZR",
    "title_translation",
    "title_transliteration",
    "title_box",
    "title_screen",
    "majorID",
    "minorID",
    "df_majorID",
    "df_minorID",
    "groupID",
    "media_360k",
    "media_720k",
    "media_1200k",
    "media_1440k",
    "media_cart",
    "media_cd",
    "media_dl",
    "media_home",
    "cd_audio",
    "cpu_8086",
    "cpu_8088",
    "cpu_286",
    "cpu_386",
    "cpu_486",
    "cpu_pentium",
};
constexpr int kLoadColumnCount = int(std::size(kLoadColumns));

// The query of a load, in file-name order; extra, when given, is one more column at the end.
QString selectLoaded(const DbConnection &connection, const QString &extra = QString())
{
    QStringList names;
    for (const char *name : kLoadColumns)
        names << connection.quoted(QLatin1String(name));
    if (!extra.isEmpty())
        names << extra;
    return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + connection.table()
           + QStringLiteral(" ORDER BY ") + connection.quoted(QStringLiteral("filename")) + QStringLiteral(" ASC");
}

// The loaded columns' fields, from the schema.
const std::vector<QzrSchema::Field> &loadedFields()
{
    static const std::vector<QzrSchema::Field> fields = [] {
        std::vector<QzrSchema::Field> all;
        for (const char *name : kLoadColumns)
            all.push_back(QzrSchema::columns()[size_t(QzrSchema::indexOf(QLatin1String(name)))].field);
        return all;
    }();
    return fields;
}

std::vector<OdbcBulkReader::Kind> loadedKinds()
{
    std::vector<OdbcBulkReader::Kind> kinds;
    for (const char *name : kLoadColumns) {
        switch (QzrSchema::columns()[size_t(QzrSchema::indexOf(QLatin1String(name)))].type()) {
        case QzrSchema::Type::Text:
            kinds.push_back(OdbcBulkReader::Kind::Text);
            break;
        case QzrSchema::Type::Integer:
        case QzrSchema::Type::Byte:
            kinds.push_back(OdbcBulkReader::Kind::Integer);
            break;
        case QzrSchema::Type::Flag:
            kinds.push_back(OdbcBulkReader::Kind::Flag);
            break;
        case QzrSchema::Type::DateTime:
            kinds.push_back(OdbcBulkReader::Kind::DateTime);
            break;
        }
    }
    return kinds;
}

// QSqlQuery's current row through the reader's accessors (the row is ignored),
// for a driver that cannot hand out blocks of rows.
class QueryRow
{
public:
    explicit QueryRow(const QSqlQuery &query) : m_query(query) {}
    QString text(int, int column) const { return m_query.value(column).toString(); }
    qint32 integer(int, int column, qint32 ifNull) const
    {
        const QVariant value = m_query.value(column);
        return value.isNull() ? ifNull : value.toInt();
    }
    bool flag(int, int column) const
    {
        return QzrSchema::normalised(QzrSchema::Type::Flag, m_query.value(column)).toBool();
    }
    QDateTime dateTime(int, int column) const { return m_query.value(column).toDateTime(); }

private:
    const QSqlQuery &m_query;
};

// The stored fields of one row into record; the file name goes to record.fileName.
template <class Row>
void takeStoredFields(EntryRecord &record, const Row &source, int row)
{
    const auto &fields = loadedFields();
    for (int c = 0; c < kLoadColumnCount; ++c) {
        const QzrSchema::Field &field = fields[size_t(c)];
        if (const auto *text = std::get_if<QzrSchema::TextField>(&field))
            record.*(*text) = source.text(row, c);
        else if (const auto *number = std::get_if<QzrSchema::IntField>(&field))
            record.*(*number) = source.integer(row, c, QzrSchema::kNullInteger);
        else if (const auto *flag = std::get_if<QzrSchema::FlagField>(&field))
            record.*(*flag) = source.flag(row, c);
        else if (const auto *time = std::get_if<QzrSchema::TimeField>(&field))
            record.*(*time) = source.dateTime(row, c);
    }
    if (!record.inQZR) {
        record.majorID = -1;
        record.minorID = -1;
    }
    // An empty df_majorID means derived from nothing.
    if (record.dfMajorID == QzrSchema::kNullInteger) {
        record.dfMajorID = 0;
        record.dfMinorID = 0;
    }
}

// Resets record to what its file name says, then gives it the stored fields of
// row (everything takeStoredFields filled but the file name, which the parser
// takes from the path as it likes).
void parseAndKeepStoredFields(const CdizInfo &parser, EntryRecord &row)
{
    EntryRecord parsed;
    parser.ParseName(row.fileName, true, parsed, false);
    const auto &fields = loadedFields();
    for (int c = 1; c < kLoadColumnCount; ++c) {
        std::visit(
            [&](auto field) {
                if constexpr (!std::is_same_v<decltype(field), QzrSchema::LanguageBit>)
                    parsed.*field = std::move(row.*field);
            },
            fields[size_t(c)]);
    }
    row = std::move(parsed);
}
} // namespace

CollectionDb::CollectionDb()
    : builtInPath(defaultDatabasePath()), updateLogPath(perUserDataFolder() + QStringLiteral("/dailyUpdates.log"))
{
}

void CollectionDb::EnsureDatabase(Prompter &prompter, bool quiet)
{
    if (dbLoaded)
        return;
    if (dbPath.isEmpty()) {
        const QString picked =
            prompter.chooseOpenFile(QStringLiteral("Gimme a accdb file please..."), QString(),
                                    QStringLiteral("dat files (*.accdb);;SQLite files (*.sqlite *.sqlite3 *.db)"));
        if (!picked.isEmpty()) {
            dbPath = picked;
            storeSetting(QStringLiteral("MDBFolders"), picked);
        }
        return;
    }
    LoadDatabase(dbPath, prompter, quiet);
}

void CollectionDb::LoadDatabase(const QString &path, Prompter &prompter, bool quiet)
{
    if (dbLoaded)
        return;
    Progress progress(prompter, quiet, QStringLiteral("Loading .mdb file..."));
    const bool builtIn = !path.isEmpty() && !builtInPath.isEmpty()
                         && QDir::cleanPath(QFileInfo(path).absoluteFilePath())
                                == QDir::cleanPath(QFileInfo(builtInPath).absoluteFilePath());
    DbConnection connection(path, builtIn ? DbConnection::MissingFile::Create : DbConnection::MissingFile::Refuse);
    connection.ensureTable();
    idSearchStart = kFirstFreeMajorID;
    const quint32 before = rowCount;
    loadedInBlocks = false;
    if (readInBlocks) {
        // A driver that fails halfway leaves nothing behind for the row-by-row read.
        const auto namesBefore = nameIndex;
        const auto majorsBefore = majorIndex;
        loadedInBlocks = loadBlocks(connection);
        if (!loadedInBlocks) {
            entries.resize(before);
            nameIndex = namesBefore;
            majorIndex = majorsBefore;
            rowCount = before;
        }
    }
    if (!loadedInBlocks) {
        QSqlQuery query = connection.run(selectLoaded(connection));
        const CdizInfo parser;
        const QueryRow source(query);
        while (query.next()) {
            EntryRecord record;
            takeStoredFields(record, source, 0);
            parseAndKeepStoredFields(parser, record);
            RegisterEntry(std::move(record));
        }
    }
    sortLoaded(before);
    // The last row read stays the current entry, as parsing leaves it.
    if (rowCount > before)
        currentEntry = entries.back();
    dbLoaded = true;
}

void CollectionDb::sortLoaded(quint32 from)
{
    // One rule on every engine: SQLite orders by bytes ("de Blob" after
    // "Zork") and PostgreSQL by its collation. Names equal but for case go
    // by code units; the same name twice keeps the order the engine gave.
    const size_t count = entries.size() - from;
    std::vector<QString> keys;
    keys.reserve(count);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) {
        keys.push_back(entries[from + i].fileName.toCaseFolded());
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (const int c = keys[a].compare(keys[b]); c != 0)
            return c < 0;
        return entries[from + a].fileName < entries[from + b].fileName;
    });
    std::vector<EntryRecord> sorted;
    sorted.reserve(count);
    for (const size_t i : order)
        sorted.push_back(std::move(entries[from + i]));
    for (size_t i = 0; i < count; ++i) {
        entries[from + i] = std::move(sorted[i]);
        // The later of two rows of one name still wins the name index.
        nameIndex[entries[from + i].fileName] = quint32(from + i);
    }
}

bool CollectionDb::loadBlocks(DbConnection &connection)
{
    OdbcBulkReader reader(connection.database());
    // SQLite's driver cannot go back to a row of a block: a text too long
    // for its buffer is read again by the row's rowid.
    const bool byRowid = reader.dbmsName().startsWith(QStringLiteral("SQLite"), Qt::CaseInsensitive);
    const QString rowid = QStringLiteral("rowid");
    std::vector<OdbcBulkReader::Kind> kinds = loadedKinds();
    if (byRowid)
        kinds.push_back(OdbcBulkReader::Kind::Key);
    if (!reader.start(selectLoaded(connection, byRowid ? rowid : QString()), kinds))
        return false;
    const auto readCut = [&] {
        if (!reader.cutCells().empty() && !byRowid)
            return false;
        const QString sql = QStringLiteral("SELECT %1 FROM ") + connection.table() + QStringLiteral(" WHERE ") + rowid
                            + QStringLiteral(" = ?");
        try {
            for (const auto &[row, column] : reader.cutCells()) {
                QSqlQuery again = connection.run(sql.arg(connection.quoted(QLatin1String(kLoadColumns[column]))),
                                                 {reader.key(row, kLoadColumnCount)});
                if (!again.next())
                    return false;
                reader.setText(row, column, again.value(0).toString());
            }
        } catch (const OperationError &) {
            return false;
        }
        return true;
    };
    // The names are parsed on a pool thread while the next block is
    // read; the parser is that thread's alone (it only reads its tables, and
    // the zone for the year check). The entries are filed here, in row order.
    const CdizInfo parser;
    BatchWorker worker([&parser](EntryRecord &record) { parseAndKeepStoredFields(parser, record); });
    std::vector<BatchWorker::Batch> spares;
    const auto fileDone = [&](bool wait) {
        for (BatchWorker::Batch &batch : worker.takeDone(wait)) {
            for (EntryRecord &record : batch)
                RegisterEntry(std::move(record));
            batch.clear(); // keeps its room for a later block
            spares.push_back(std::move(batch));
        }
    };
    int rows = 0;
    while ((rows = reader.fetch()) > 0) {
        BatchWorker::Batch batch;
        if (!spares.empty()) {
            batch = std::move(spares.back());
            spares.pop_back();
        }
        if (!readCut())
            return false;
        batch.resize(size_t(rows));
        for (int row = 0; row < rows; ++row)
            takeStoredFields(batch[size_t(row)], reader, row);
        worker.push(std::move(batch));
        fileDone(false);
    }
    if (rows < 0)
        return false;
    fileDone(true);
    return true;
}

void CollectionDb::RegisterEntry(const EntryRecord &record) { RegisterEntry(EntryRecord(record)); }

void CollectionDb::RegisterEntry(EntryRecord &&record)
{
    nameIndex[record.fileName] = rowCount;
    const EntryRecord &added = entries.emplace_back(std::move(record));
    if (added.inQZR) {
        auto [at, inserted] = majorIndex.try_emplace(added.majorID, 0);
        at->second = std::max(at->second, added.minorID);
    }
    ++rowCount;
}

quint32 CollectionDb::NextFreeMajorID()
{
    quint32 c = idSearchStart;
    while (c < rowCount && majorIndex.count(qint32(c)))
        ++c;
    if (c >= rowCount)
        c = rowCount;
    idSearchStart = c;
    return c;
}

const EntryRecord *CollectionDb::find(const QString &fileName) const
{
    const auto at = nameIndex.find(fileName);
    return at == nameIndex.end() ? nullptr : &entries[at->second];
}

bool CollectionDb::writeEntry(const EntryRecord &record, const QString &oldName, const RowWriteStep &step) const
{
    DbConnection connection(dbPath);
    connection.ensureTable();
    connection.begin();
    if (!oldName.isEmpty()) {
        // The old row goes first, so the new row can never be taken for it.
        const QString table = connection.table();
        const QString filename = connection.quoted(QStringLiteral("filename"));
        const QString id = connection.rowIdentity();
        if (!id.isEmpty()) {
            connection.run(
                QStringLiteral("DELETE FROM %1 WHERE %2 = (SELECT %2 FROM %1 WHERE %3 = ? ORDER BY %2 LIMIT 1)")
                    .arg(table, id, filename),
                {oldName});
        } else {
            // An engine whose rows we cannot name: the name alone must say which row goes.
            QSqlQuery named =
                connection.run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, filename), {oldName});
            const int rows = named.next() ? named.value(0).toInt() : 0;
            named.finish();
            if (rows > 1)
                throw OperationError(QStringLiteral("Several rows are named ") + oldName
                                     + QStringLiteral("; this database cannot tell them apart."));
            connection.run(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, filename), {oldName});
        }
    }
    CQZRSet row;
    row.FillRow(record);
    row.SetLanguageColumns(record.languages);
    row.addNew(connection);
    if (step.apply && !step.apply()) {
        connection.rollback();
        return false;
    }
    try {
        connection.commit();
    } catch (const OperationError &) {
        if (step.revert)
            step.revert();
        throw;
    }
    return true;
}
