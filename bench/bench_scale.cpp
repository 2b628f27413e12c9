// How the folder walker and the SHA-1 hasher scale with their input: each
// is timed at n and 2n, against a floor measured in the same run (looking
// into every folder once; hashing the same bytes without the archive).
// Linear work keeps both ratios flat as n doubles.
//
//   bench_scale [folders] [entries]     (defaults 20,000 and 15,000)

#include "archive/CSADirRead.h"
#include "archive/ZipEntryHash.h"
#include "common/ZipBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

double msSince(QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Walk of n sibling folders, against one look into each of them.
void walk(int n)
{
    // In memory where the system offers it, so the disk does not set the pace.
    const bool inMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir dir(inMemory ? QStringLiteral("/dev/shm/walker-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/walker-XXXXXX"));
    const QString root = dir.filePath(QStringLiteral("Z"));
    QDir().mkpath(root);
    QStringList folders;
    for (int i = 0; i < n; ++i) {
        folders << root + u'/' + QString::number(i);
        QDir().mkdir(folders.last());
    }
    QElapsedTimer timer;
    timer.start();
    int seen = 0;
    for (const QString &folder : std::as_const(folders)) {
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot);
        seen += !it.hasNext() && QFileInfo(folder).isDir();
    }
    const double visit = std::max(msSince(timer), 0.001);
    timer.restart();
    CSADirRead walker;
    walker.CollectFolders(root, true);
    const double walked = msSince(timer);
    std::printf("walk   %6d folders: %8.1f ms, visit floor %8.1f ms, ratio %5.2fx (%lld collected, %d seen)\n", n,
                walked, visit, walked / visit, (long long)walker.folders().size(), seen);
}

// SHA-1 of every entry of one archive of n entries, against hashing the same
// bytes n times.
void hash(int n)
{
    QTemporaryDir dir;
    ZipBuilder builder;
    QStringList names;
    for (int i = 0; i < n; ++i) {
        names << QStringLiteral("F%1.TXT").arg(i);
        builder.add(names.last(), "one\r\n");
    }
    const QString zip = dir.filePath(QStringLiteral("many.zip"));
    builder.write(zip);

    QElapsedTimer timer;
    timer.start();
    int floorHashed = 0;
    for (int i = 0; i < n; ++i)
        floorHashed += !QCryptographicHash::hash("one\r\n", QCryptographicHash::Sha1).isEmpty();
    const double floor = std::max(msSince(timer), 0.001);
    timer.restart();
    ZipEntryHasher hasher;
    int hashed = 0;
    if (hasher.open(zip)) {
        for (const QString &name : std::as_const(names))
            hashed += !hasher.sha1(name).isEmpty();
    }
    const double took = msSince(timer);
    std::printf("hash   %6d entries: %8.1f ms, %6.2f us/entry, bare SHA-1 floor %6.2f us/entry (%d hashed, %d)\n", n,
                took, took * 1000 / n, floor * 1000 / n, hashed, floorHashed);
}

} // namespace

int main(int argc, char **argv)
{
    const int folders = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int entries = argc > 2 ? std::atoi(argv[2]) : 15000;
    for (const int n : {folders, 2 * folders})
        walk(n);
    for (const int n : {entries, 2 * entries})
        hash(n);
    return 0;
}
