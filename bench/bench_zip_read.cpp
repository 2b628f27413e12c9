// Reads the directories of a folder of small ZIPs, as a collection scan does,
// with the built-in parser and through libzip.
//
//   bench_zip_read [folder] [count]
//
// Without a folder, count (default 10,000) ZIPs of about eight files each are
// made in a temporary folder first. An existing folder is read as it is.

#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "base/LocalZone.h"
#include "common/ZipBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool makeCollection(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        ZipBuilder zip;
        const QString game = QStringLiteral("GAME%1/").arg(i);
        const int files = 6 + i % 5;
        zip.addFolder(game);
        for (int f = 0; f < files; ++f) {
            ZipBuilder::Entry e;
            e.rawName = (game + QStringLiteral("FILE%1.%2").arg(f).arg(f % 2 ? u"EXE" : u"DAT")).toLatin1();
            e.data = QByteArray(200 + (i * 7 + f * 13) % 600, char('A' + f));
            e.data += QByteArray::number(i);
            e.deflate = f % 3 != 0;
            e.dosDate = quint16(0x1C21 + (i % 300));
            e.dosTime = quint16(0x6000 + f * 2);
            zip.add(e);
        }
        if (!zip.write(QStringLiteral("%1/G%2.ZIP").arg(folder).arg(i, 5, 10, QLatin1Char('0'))))
            return false;
    }
    return true;
}

template <typename Read>
void timeReads(const char *label, const QStringList &paths, Read read)
{
    ZipListing listing;
    QElapsedTimer timer;
    timer.start();
    qint64 entries = 0;
    int failed = 0;
    for (const QString &path : paths) {
        if (read(listing, path))
            entries += listing.fileCount;
        else
            ++failed;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%-24s %6lld zips %8lld entries %9.1f ms %7.1f us/zip  failed %d  peak RSS %ld KiB\n", label,
                static_cast<long long>(paths.size()), static_cast<long long>(entries), ms,
                paths.isEmpty() ? 0.0 : ms * 1000.0 / double(paths.size()), failed, peakRssKb());
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does at start-up.
    pinLocalZoneFile();
    QTemporaryDir temp;
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    if (folder.isEmpty()) {
        if (!temp.isValid()) {
            std::fprintf(stderr, "no temporary folder\n");
            return 1;
        }
        folder = temp.path();
        QElapsedTimer timer;
        timer.start();
        if (!makeCollection(folder, count)) {
            std::fprintf(stderr, "could not write the collection\n");
            return 1;
        }
        std::printf("made %d zips in %s (%.1f s)  peak RSS %ld KiB\n", count, qPrintable(folder),
                    double(timer.elapsed()) / 1000.0, peakRssKb());
    }

    QStringList paths;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({QStringLiteral("*.zip"), QStringLiteral("*.ZIP")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);

    const auto viaParser = [](ZipListing &l, const QString &p) { return LoadZipListing(l, p, true, true, nullptr); };
    // The scoring listing: names as stored, dates through the local clock.
    const auto forScoring = [](ZipListing &l, const QString &p) {
        thread_local ZipDirectoryReader reader;
        const ZipDirectory directory = reader.read(p);
        if (!directory.readable())
            return false;
        FillZipListing(l, p, directory, {false, true, true}, nullptr);
        return true;
    };
    // Each reader twice: the first pass may still pay for the page cache.
    timeReads("LoadZipListing", paths, viaParser);
    timeReads("scoring listing", paths, forScoring);
    timeReads("LoadZipListing", paths, viaParser);
    timeReads("scoring listing", paths, forScoring);
    return 0;
}
