// "-fix" against "-audit" on the same folder, and "-fix" carrying out its plan.
//
//   bench_fix [count]
//
// A collection of count ZIPs (default 10,000) of six to ten files each is
// made in a temporary folder with its DAT: one ZIP in ten has another name
// than its game, one in twenty stores one file in other letter case and
// another with another date; the rest are perfect. Each measurement is one
// run in its own child process ("--run MODE FOLDER"): -audit, -fix -dryrun
// (the plan only), and -fix, which repairs the folder; the time of -fix
// beyond its dry run, divided by the actions it carried out, is the time per
// action.

#include "base/LocalZone.h"
#include "base/SilentPrompter.h"
#include "common/ZipBuilder.h"
#include "core/AuditCommand.h"
#include "core/CurationSession.h"
#include "core/FixCommand.h"
#include "repair/RepairJournal.h"
#include "support/ChildRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr quint32 kTime = 0x1D846000;      // 1994/12/04 12:00:00
constexpr quint32 kOtherTime = 0x1D856000; // 1994/12/05 12:00:00

struct Made
{
    int renames = 0;
    int fixes = 0;
};

bool makeCollection(const QString &folder, int count, Made &made)
{
    QDir().mkpath(folder + QStringLiteral("/zips"));
    QByteArray dat = "Tarvolend (\n\tName:bench\n\tDescription: bench\n\tVersion: 1\n\tDate: 2026\n"
                     "\tAuthor: bench\n\tHomepage: none\n\tComment: none\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "G" + QByteArray::number(i).rightJustified(6, '0') + ".ZIP";
        dat += "\ngame (\n\tname \"" + name + "\"\n";
        const bool rename = i % 10 == 3;
        const bool fix = i % 20 == 7;
        ZipBuilder zip;
        const int files = 6 + i % 5;
        for (int f = 0; f < files; ++f) {
            QByteArray fileName = "FILE" + QByteArray::number(f) + (f % 2 ? ".EXE" : ".DAT");
            QByteArray data(200 + (i * 7 + f * 13) % 3000, char('A' + (i + f) % 26));
            data += QByteArray::number(i) + '.' + QByteArray::number(f);
            dat += "\tfile ( name " + fileName + " size " + QByteArray::number(data.size())
                   + " date 1994/12/04 12:00:00 crc "
                   + QByteArray::number(ZipBuilder::crc32(data), 16).rightJustified(8, '0') + " )\n";
            quint32 time = kTime;
            if (fix && f == 0)
                fileName = fileName.toLower();
            if (fix && f == 1)
                time = kOtherTime;
            ZipBuilder::Entry e = ZipBuilder::deflated(fileName, data, time);
            e.deflate = f % 3 != 0;
            zip.add(e);
        }
        dat += ")\n";
        made.renames += rename;
        made.fixes += fix;
        const QString zipName = rename ? QStringLiteral("Renamed %1.zip").arg(i) : QString::fromLatin1(name);
        if (!zip.write(folder + QStringLiteral("/zips/") + zipName))
            return false;
    }
    QFile ignore(folder + QStringLiteral("/TLignore.ini"));
    if (!ignore.open(QIODevice::WriteOnly) || ignore.write("min_filesize = 0\r\n") < 0)
        return false;
    QFile file(folder + QStringLiteral("/bench.dat"));
    return file.open(QIODevice::WriteOnly) && file.write(dat) == dat.size();
}

// One mode in this (child) process; its exit status.
int runMode(const char *mode, const QString &folder)
{
    SilentPrompter prompter;
    QFile devNull(QStringLiteral("/dev/null"));
    devNull.open(QIODevice::WriteOnly);
    QTextStream out(&devNull);
    CurationSession session(folder, prompter);
    session.flags().quietMode = true;
    const QString dat = folder + QStringLiteral("/bench.dat");
    const QString zips = folder + QStringLiteral("/zips");
    if (std::strcmp(mode, "audit") == 0)
        return runAudit(session, AuditRequest{.dat = dat, .folder = zips}, out);
    RepairJournal journal(folder + QStringLiteral("/journal"), qint64(2) << 30);
    const bool dryRun = std::strcmp(mode, "dryrun") == 0;
    return runFix(session, FixRequest{dat, zips, false, dryRun}, journal, out);
}

void report(const char *label, const ChildRun &r, int zips)
{
    std::printf("  %-24s %8.1f ms wall %8.1f ms cpu %7.1f us/zip  peak RSS %7ld KiB\n", label, r.seconds * 1e3,
                r.cpuSeconds * 1e3, r.seconds * 1e6 / zips, r.peakKib);
}

} // namespace

int main(int argc, char **argv)
{
    pinLocalZoneFile();
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0)
        return runMode(argv[2], QString::fromLocal8Bit(argv[3]));
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;

    QTemporaryDir temp;
    const QString folder = temp.path();
    Made made;
    if (!makeCollection(folder, count, made)) {
        std::fprintf(stderr, "could not write the collection\n");
        return 1;
    }
    std::printf("%d zips: %d to rename, %d to fix\n", count, made.renames, made.fixes);

    // The first run warms the page cache, so both measured runs read from memory.
    ChildRun warm, audit, dryRun, fix;
    if (!measureInChild(argv[0], "audit", folder, 1, warm) || !measureInChild(argv[0], "audit", folder, 1, audit)
        || !measureInChild(argv[0], "dryrun", folder, 1, dryRun) || !measureInChild(argv[0], "fix", folder, 1, fix))
        return 1;
    report("-audit", audit, count);
    report("-fix -dryrun", dryRun, count);
    report("-fix", fix, count);
    std::printf("  -fix -dryrun / -audit: %.2fx wall, %.2fx cpu\n", dryRun.seconds / audit.seconds,
                dryRun.cpuSeconds / audit.cpuSeconds);
    const int actions = made.renames + made.fixes;
    std::printf("  -fix beyond its plan: %.1f ms for %d actions, %.2f ms per action\n",
                (fix.seconds - dryRun.seconds) * 1e3, actions, (fix.seconds - dryRun.seconds) * 1e3 / actions);
    return 0;
}
