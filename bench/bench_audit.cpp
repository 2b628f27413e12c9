// The batch audit end to end (DAT load, listing, scoring every ZIP, printing
// the rows) against its floor: reading every ZIP's central directory and
// nothing else.
//
//   bench_audit [count ...]
//
// For each count (default 2,500 and 10,000) a collection of that many ZIPs of
// about eight files each is made in a temporary folder with a DAT describing
// it (plus 5% games without a ZIP); one ZIP in ten lacks a file, one in ten
// carries an extra file, one in ten has another name and one in ten a changed
// file. Every measurement runs in its own child process, so its peak RSS is
// its own.

#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "audit/IgnoreList.h"
#include "base/ListTable.h"
#include "base/LocalZone.h"
#include "base/Prompter.h"
#include "base/RunFlags.h"
#include "base/Settings.h"
#include "base/SilentPrompter.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"
#include "common/ZipBuilder.h"
#include "core/AuditCommand.h"
#include "core/CurationSession.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Fills size bytes with a letter picked by (zip + file) % 26, then appends "zip.file", so no two
// files share contents. For zip 3, file 2, size 200 that is 200 'F' bytes followed by "3.2", 203
// bytes in all.
QByteArray fileData(int zip, int file, int size)
{
    QByteArray data(size, char('A' + (zip + file) % 26));
    data += QByteArray::number(zip) + '.' + QByteArray::number(file);
    return data;
}

// Splits the packed DOS stamp into its fields: date in the high word (year − 1980, month, day) and
// time in the low word (hour, minute, seconds / 2). For dos 0x1C216000 this gives "1994/01/01
// 12:00:00".
QByteArray datFileLine(const QByteArray &name, const QByteArray &data, quint32 dos)
{
    char date[32];
    std::snprintf(date, sizeof date, "%d/%02d/%02d %02d:%02d:%02d", int(dos >> 25) + 1980, int((dos >> 21) & 0xF),
                  int((dos >> 16) & 0x1F), int((dos >> 11) & 0x1F), int((dos >> 5) & 0x3F), int(dos & 0x1F) * 2);
    char crc[16];
    // The CRC is written as eight upper-case hex digits, matching the stored data exactly.
    std::snprintf(crc, sizeof crc, "%08X", ZipBuilder::crc32(data));
    return "\tfile ( name " + name + " size " + QByteArray::number(data.size()) + " date " + date + " crc " + crc
           + " )\n";
}

bool makeCollection(const QString &folder, int count)
{
    QDir().mkpath(folder + QStringLiteral("/zips"));
    QByteArray dat = "Tarvolend (\n\tName:bench\n\tDescription: bench\n\tVersion: 1\n\tDate: 2026\n"
                     "\tAuthor: bench\n\tHomepage: none\n\tComment: none\n";
    // The DAT lists 5% more games than there are ZIPs: for 2,500 ZIPs there are 2,625 games, and
    // the last 125 exist only in the DAT.
    const int games = count + count / 20;
    for (int i = 0; i < games; ++i) {
        const QByteArray name = "G" + QByteArray::number(i).rightJustified(6, '0');
        dat += "\ngame (\n\tname \"" + name + ".ZIP\"\n";
        ZipBuilder zip;
        const int files = 6 + i % 5;
        for (int f = 0; f < files; ++f) {
            const QByteArray fileName = "FILE" + QByteArray::number(f) + (f % 2 ? ".EXE" : ".DAT");
            const QByteArray data = fileData(i, f, 200 + (i * 7 + f * 13) % 3000);
            // The date word advances by i % 300, so games get different dates. The time word adds
            // f * 2 to the seconds / 2 field, which puts the files of one ZIP four seconds apart.
            const quint32 dos = (quint32(0x1C21 + i % 300) << 16) | quint32(0x6000 + f * 2);
            // Every file goes into the DAT first, so each skip or swap below becomes a difference
            // between the DAT and the ZIP.
            dat += datFileLine(fileName, data, dos);
            if (i % 10 == 1 && f == files - 1)
                continue; // lacks a file
            ZipBuilder::Entry e;
            e.rawName = fileName;
            // File 0 of every tenth ZIP gets different bytes of the same size. Its size still
            // matches the DAT, but its CRC does not.
            e.data = i % 10 == 4 && f == 0 ? fileData(i + 1000000, f, data.size()) : data; // changed file
            // Every third file (f = 0, 3, 6, 9) is stored and the rest are deflated, so both kinds
            // of entry are read.
            e.deflate = f % 3 != 0;
            e.dosDate = quint16(dos >> 16);
            e.dosTime = quint16(dos & 0xFFFF);
            zip.add(e);
        }
        dat += ")\n";
        // The ZIP is built even for DAT-only games, but it is never written.
        if (i >= count)
            continue; // in the DAT, not on disk
        // The extra file is added after the DAT entry is closed, so the DAT never lists it.
        if (i % 10 == 2)
            zip.add(QStringLiteral("BBS.NFO"), fileData(i, 99, 300));
        // The other name breaks the tie between the ZIP's name and its game's name, while the
        // contents stay the same.
        const QString zipName = i % 10 == 3 ? QStringLiteral("Renamed %1.zip").arg(i)
                                            : QString::fromLatin1(name) + QStringLiteral(".ZIP");
        if (!zip.write(folder + QStringLiteral("/zips/") + zipName))
            return false;
    }
    QFile ignore(folder + QStringLiteral("/TLignore.ini"));
    if (!ignore.open(QIODevice::WriteOnly) || ignore.write("min_filesize = -1\r\n*,nfo,*\r\n") < 0)
        return false;
    QFile file(folder + QStringLiteral("/bench.dat"));
    return file.open(QIODevice::WriteOnly) && file.write(dat) == dat.size();
}

QStringList zipPaths(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, {QStringLiteral("*.zip"), QStringLiteral("*.ZIP")}, QDir::Files);
    while (it.hasNext())
        paths << it.next();
    return paths;
}

// The floor: open each ZIP, find the end record in its tail and read the
// central directory bytes. No parsing, no names, no lookups.
qint64 readCentralDirectories(const QStringList &paths)
{
    qint64 bytes = 0;
    for (const QString &path : paths) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const qint64 size = f.size();
        // The end record is 22 bytes and may be followed by a comment of up to 65,535 bytes, so
        // the last 65,557 bytes always hold it. Smaller files are read whole.
        const qint64 tail = std::min<qint64>(size, 65557);
        f.seek(size - tail);
        const QByteArray end = f.read(tail);
        // The last signature in the tail is taken. A match must leave room for the whole 22-byte
        // record before its fields are read.
        const qsizetype at = end.lastIndexOf("PK\x05\x06");
        if (at < 0 || at + 22 > end.size())
            continue;
        const auto *p = reinterpret_cast<const uchar *>(end.constData() + at);
        // Little-endian 32-bit fields: the central directory's size at offset 12 and its offset at
        // 16. The top byte is widened to quint32 before the shift so that it cannot reach the sign
        // bit of an int.
        const quint32 cdSize = p[12] | p[13] << 8 | p[14] << 16 | quint32(p[15]) << 24;
        const quint32 cdOffset = p[16] | p[17] << 8 | p[18] << 16 | quint32(p[19]) << 24;
        f.seek(cdOffset);
        // Only the bytes actually read are counted, so a short read lowers the total rather than
        // failing.
        bytes += f.read(cdSize).size();
    }
    return bytes;
}

// value carries the work's own result, such as a count or a success flag, so the parent can check
// what the child did.
struct Run
{
    double ms = 0;
    long peakKb = 0;
    long long value = 0;
};

// Runs work in a child process: its time (measured there) and its peak RSS.
Run inChild(const std::function<long long()> &work)
{
    // The child's Run comes back through the pipe as raw bytes. If the pipe cannot be made, an
    // all-zero Run is returned.
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QElapsedTimer timer;
        timer.start();
        Run r;
        // The time is measured inside the child, so fork and wait add nothing to ms.
        r.value = work();
        r.ms = double(timer.nsecsElapsed()) / 1e6;
        (void)!write(fds[1], &r, sizeof r);
        // _exit keeps the child from flushing stdio buffers copied from the parent, which would
        // print them twice, and from running atexit handlers.
        _exit(0);
    }
    close(fds[1]);
    Run r;
    (void)!read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    // wait4 both reaps the child and returns its resource use. On Linux ru_maxrss is in KiB, which
    // is the unit report prints.
    wait4(pid, &status, 0, &usage);
    r.peakKb = usage.ru_maxrss;
    return r;
}

Run best(int repeats, const std::function<long long()> &work)
{
    Run out;
    for (int i = 0; i < repeats; ++i) {
        const Run r = inChild(work);
        // The fastest run is kept whole, so its peak RSS and value come from that same run.
        if (i == 0 || r.ms < out.ms)
            out = r;
    }
    return out;
}

void report(const char *label, const Run &r, int zips, const Run *floor)
{
    // The per-ZIP time divides by the requested count, not by the number of ZIPs found on disk.
    std::printf("  %-34s %9.1f ms %7.1f us/zip  peak RSS %7ld KiB", label, r.ms, r.ms * 1000.0 / zips, r.peakKb);
    if (floor)
        std::printf("  %.2fx floor", r.ms / floor->ms);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does at start-up.
    pinLocalZoneFile();
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {2500, 10000};

    for (const int count : counts) {
        QTemporaryDir temp;
        const QString folder = temp.path();
        // The collection is built in a child, so its buffers never enlarge the parent's memory,
        // which later children inherit by fork.
        const Run made = inChild([&] { return makeCollection(folder, count) ? 1LL : 0LL; });
        if (made.value != 1) {
            std::fprintf(stderr, "could not write the collection\n");
            return 1;
        }
        const QStringList paths = zipPaths(folder + QStringLiteral("/zips"));
        const QString dat = folder + QStringLiteral("/bench.dat");
        std::printf("%d zips, DAT %lld KiB (made in %.1f s)\n", int(paths.size()),
                    static_cast<long long>(QFile(dat).size() / 1024), made.ms / 1000.0);

        // Warm the page cache once so every run reads from memory alike.
        readCentralDirectories(paths);
        const int repeats = 3;
        const Run floor = best(repeats, [&] { return readCentralDirectories(paths); });
        // The libzip row sums the listed file counts, so value shows how many entries were read.
        const Run libzip = best(repeats, [&] {
            ZipListing listing;
            ZipDirectoryReader reader;
            long long entries = 0;
            for (const QString &p : paths) {
                const ZipDirectory directory = reader.read(p);
                if (directory.readable()) {
                    FillZipListing(listing, p, directory, {false, true, true}, nullptr);
                    entries += listing.fileCount;
                }
            }
            return entries;
        });
        // Each audit writes its rows to /dev/null, so formatting and writing are timed but nothing
        // appears on screen.
        auto audit = [&](bool files) {
            return best(repeats, [&, files] {
                SilentPrompter prompter;
                QFile devNull(QStringLiteral("/dev/null"));
                devNull.open(QIODevice::WriteOnly);
                QTextStream out(&devNull);
                AuditRequest request{.dat = dat, .folder = folder + QStringLiteral("/zips"), .files = files};
                CurationSession session(folder, prompter);
                // Quiet mode is set on every audit, so prompts and progress messages do not add to
                // the time.
                session.flags().quietMode = true;
                return (long long)runAudit(session, request, out);
            });
        };
        // The DAT load and the folder walk are timed alone to show how much of an audit's time
        // each part takes.
        const Run datLoad = best(repeats, [&] {
            SilentPrompter prompter;
            Catalogue catalogue;
            catalogue.datPath = dat;
            readDat(catalogue, prompter, true);
            return (long long)catalogue.fileCount;
        });
        const Run walk = best(repeats, [&] {
            SilentPrompter prompter;
            Catalogue catalogue;
            ZipListing listing;
            IgnoreList ignore;
            ListTable zipList(zipListHeading()), fileList(fileListHeading());
            AppSettings settings;
            RunFlags flags;
            // The scan is given an empty catalogue, so listZips only walks and lists the folder
            // and matches nothing.
            CollectionScan scan(catalogue, listing, ignore, settings, flags, prompter, zipList, fileList);
            scan.zipFolder = folder + QStringLiteral("/zips/");
            scan.listZips();
            return (long long)scan.zipCount;
        });
        const Run plain = audit(false);
        const Run withFiles = audit(true);

        report("floor: central directories read", floor, count, nullptr);
        report("libzip listing of every ZIP", libzip, count, &floor);
        // The two part rows get no floor ratio, because each covers only one slice of an audit.
        report("  part: DAT load", datLoad, count, nullptr);
        report("  part: folder walk (listZips)", walk, count, nullptr);
        report("-audit DAT FOLDER", plain, count, &floor);
        report("-audit DAT FOLDER -files", withFiles, count, &floor);
    }
    return 0;
}
