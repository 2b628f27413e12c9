// Zips up one buried ZIP of many small entries, as "-zipup" and "Move Files
// Up" do: the whole cost of the check, the copy, the edit, the read-back and
// the one sync.
//
//   bench_zipup [entries] [folder]
//
// entries defaults to 65,535 (the most a ZIP holds without ZIP64 counts). The
// ZIP is made as GAME.ZIP in folder (default: a temporary folder) and a copy of
// it, BURIED.ZIP, is zipped up, so the made ZIP stays for other tools to time.

#include "base/LocalZone.h"
#include "base/SilentPrompter.h"
#include "common/ZipBuilder.h"
#include "repair/ZipUp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool makeBuriedZip(const QString &path, int entries)
{
    ZipBuilder zip;
    zip.addFolder(QStringLiteral("GAME/"));
    for (int i = 0; i < entries - 1; ++i) {
        ZipBuilder::Entry e;
        e.rawName = QStringLiteral("GAME/D%1/F%2.DAT").arg(i / 1000).arg(i, 5, 10, QLatin1Char('0')).toLatin1();
        e.data = QByteArray(100 + i % 200, char('A' + i % 26)) + QByteArray::number(i);
        e.deflate = i % 2 == 0;
        e.dosDate = quint16(0x1C21 + i % 300);
        e.dosTime = quint16(0x6000 + (i % 30) * 2);
        zip.add(e);
    }
    // A count of 0xFFFF in the plain end record defers to a ZIP64 one, as Info-ZIP writes it.
    zip.setZip64End(entries >= 0xFFFF);
    return zip.write(path);
}

} // namespace

int main(int argc, char **argv)
{
    pinLocalZoneFile();
    const int entries = argc > 1 ? std::atoi(argv[1]) : 65535;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "no folder to work in\n");
        return 1;
    }
    const QString made = folder + QStringLiteral("/GAME.ZIP");
    QElapsedTimer timer;
    timer.start();
    if (!QFileInfo::exists(made) && !makeBuriedZip(made, entries)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(made));
        return 1;
    }
    const QString buried = folder + QStringLiteral("/BURIED.ZIP");
    QFile::remove(buried);
    if (!QFile::copy(made, buried)) {
        std::fprintf(stderr, "could not copy %s\n", qPrintable(made));
        return 1;
    }
    std::printf("made %s, %lld bytes (%.1f s)\n", qPrintable(made), static_cast<long long>(QFileInfo(made).size()),
                double(timer.elapsed()) / 1000.0);

    SilentPrompter prompter;
    ZipUp zipUp(folder + u'/', prompter, true);
    timer.restart();
    const ZipUpOutcome outcome = zipUp.zipUpZip(QStringLiteral("BURIED.ZIP"));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("zip-up of %d entries: result %d %s  %.1f ms  peak RSS %ld KiB\n", entries, int(outcome.result),
                qPrintable(outcome.reason), ms, peakRssKb());
    return outcome.result == ZipUpResult::Done ? 0 : 1;
}
