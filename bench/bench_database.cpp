// The collection database at its expected size: a table of n entries
// (default 100,000) in an SQLite file through the SQLite3 ODBC driver is
// loaded with LoadDatabase (time and the process's peak memory), then again
// row by row as a driver without row arrays is read, and one closest-match
// search runs over it by file name and by title.
//
//   bench_database [entries]

#include "base/SilentPrompter.h"
#include "database/CQZRSet.h"
#include "database/CollectionDb.h"
#include "database/DbConnection.h"
#include "database/PickList.h"
#include "database/QzrSchema.h"
#include "naming/CdizInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

double msSince(QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }
// Processor time of this process: on a shared machine the wall clock also counts the neighbours.
double cpuMs() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

// The process's peak resident memory in KiB, as the kernel counts it.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

const char *const kWords[] = {"Space",  "Quest",   "Dungeon", "Master", "Racing", "Tank",   "Chess",  "Castle",
                              "Empire", "Pinball", "Island",  "Legend", "Robot",  "Dragon", "Soccer", "Star"};
const char *const kGenres[] = {"Action", "Adventure", "Puzzle", "Sports", "Strategy", "Simulation"};

EntryRecord sample(int i)
{
    EntryRecord e;
    const QString title = QLatin1String(kWords[i % 16]) + u' ' + QLatin1String(kWords[(i / 16) % 16]) + u' '
                          + QString::number(i);
    e.titleBox = title;
    e.year = QString::number(1981 + i % 20);
    e.fileName = title + QStringLiteral(" (") + e.year + QStringLiteral(")(Publisher ") + QString::number(i % 300)
                 + QStringLiteral(") [") + QLatin1String(kGenres[i % 6]) + QStringLiteral("].zip");
    e.majorID = i;
    e.inQZR = true;
    e.ftp = i % 3 != 0;
    e.play = QStringLiteral("GAME.EXE");
    e.notes = QStringLiteral("a note of some length for entry ") + QString::number(i);
    e.dateAdded = QDateTime(QDate(2010, 1, 1), QTime(12, 0));
    e.lastModified = e.dateAdded;
    e.languages = 1;
    return e;
}

void fill(const QString &dbPath, int n)
{
    DbConnection db(dbPath);
    db.ensureTable();
    QStringList marks;
    for (int i = 0; i < QzrSchema::kColumnCount; ++i)
        marks << QStringLiteral("?");
    QSqlQuery insert(db.database());
    insert.prepare(QStringLiteral("INSERT INTO ") + db.table() + QStringLiteral(" (") + db.allColumns()
                   + QStringLiteral(") VALUES (") + marks.join(u',') + u')');
    db.begin();
    for (int i = 0; i < n; ++i) {
        CQZRSet row;
        const EntryRecord e = sample(i);
        row.FillRow(e);
        row.SetLanguageColumns(e.languages);
        for (int c = 0; c < QzrSchema::kColumnCount; ++c)
            insert.bindValue(c, row.value(c));
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed at %d\n", i);
            std::exit(1);
        }
    }
    insert.finish();
    db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("collection.sqlite"));

    QElapsedTimer timer;
    timer.start();
    fill(dbPath, n);
    std::printf("fill %d rows:           %9.1f ms\n", n, msSince(timer));

    const long before = peakKiB();
    SilentPrompter prompter;
    const auto timedLoad = [&](CollectionDb &into) {
        timer.restart();
        const double cpuStart = cpuMs();
        into.LoadDatabase(dbPath, prompter, true);
        return std::pair{msSince(timer), cpuMs() - cpuStart};
    };
    CollectionDb db;
    db.dbPath = dbPath;
    const auto [wall, cpu] = timedLoad(db);
    std::printf("LoadDatabase:            %9.1f ms  (%u entries; %.1f ms processor time; %s)\n", wall, db.rowCount, cpu,
                db.loadedInBlocks ? "blocks of rows" : "row by row");
    std::printf("peak memory:             %9ld KiB before the load, %ld KiB after\n", before, peakKiB());
    {
        // What a driver without row arrays gets: every cell through QSqlQuery.
        CollectionDb rowByRow;
        rowByRow.readInBlocks = false;
        const auto [slowWall, slowCpu] = timedLoad(rowByRow);
        std::printf("LoadDatabase row by row: %9.1f ms  (%.1f ms processor time)\n", slowWall, slowCpu);
    }

    // The two floors under the load: reading the rows' values, and parsing every name.
    {
        DbConnection connection(dbPath);
        timer.restart();
        QSqlQuery query = connection.run(CQZRSet::selectAll(connection));
        qint64 cells = 0;
        while (query.next()) {
            for (int c = 0; c < QzrSchema::kColumnCount; ++c)
                cells += query.value(c).isNull() ? 0 : 1;
        }
        std::printf("floor: read every cell:  %9.1f ms  (%lld cells)\n", msSince(timer), cells);
    }
    {
        const CdizInfo parser;
        EntryRecord record;
        timer.restart();
        for (const EntryRecord &e : db.entries)
            parser.ParseName(e.fileName, true, record, false);
        std::printf("floor: parse every name: %9.1f ms\n", msSince(timer));
    }

    db.currentEntry = sample(n / 2);
    db.currentEntry.titleBox = QStringLiteral("Dungeon Master Quest");
    for (const bool byTitle : {false, true}) {
        timer.restart();
        const double cpuStart = cpuMs();
        const std::vector<MatchSlot> best =
            closestMatches(db, QStringLiteral("Dungeon Master (1987)(FTL Games) [Adventure].zip"), byTitle);
        std::printf("closestMatches (%s): %9.1f ms  (%.1f ms processor time; best %s, %d)\n",
                    byTitle ? "title" : "name ", msSince(timer), cpuMs() - cpuStart, best[0].name.toUtf8().constData(),
                    best[0].score);
    }
    return 0;
}
