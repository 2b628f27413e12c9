// Loading a large DAT: readDat against bare passes over the same file.
//
//   bench_read_dat [DAT]
//
// Three measurements, best of three runs each:
//   bare    read the file, decode it whole, cut it into game blocks and file lines;
//   lean    the same cut done the reader's way (chunked read, blocks found in
//           the bytes, one block decoded at a time): the floor under readDat;
//   readDat the full load into a Catalogue.
//
// Without DAT a 200,000-game / 1,000,000-file DAT is generated into a
// temporary folder; with a path that does not exist yet it is generated there
// and kept. Each measurement runs in a fresh child process (this program with
// "--run MODE DAT"), so the peak resident size belongs to that measurement
// alone and not to the generation or to an earlier run.

#include "base/Prompter.h"
#include "base/SilentPrompter.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatBlocks.h"
#include "catalogue/DatReader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Keeps the reader's warnings so a broken DAT shows in the figures.
class WarningPrompter : public SilentPrompter
{
public:
    void warning(const QString &text) override { warnings << text; }
    QStringList warnings;
};

constexpr int kGames = 200000;
constexpr int kFiles = 1000000;
constexpr int kRuns = 3;

// Writes the DAT as the interactive writer would: UTF-8 with BOM, CR LF line
// ends, the writer's header, one block per game. Names and sizes look like a
// DOS collection; about one file in eight repeats content found elsewhere
// (drivers, read-me files), and there are empty files and folder entries.
bool generateDat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;

    std::mt19937 random(19940704);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const char *const words[] = {"Space",  "Quest",   "Dungeon", "Star", "Racer",  "Tetra", "Lords", "Night", "Castle",
                                 "Galaxy", "Pinball", "Chess",   "Word", "Master", "Dark",  "Hero",  "Tank",  "Island"};
    const char *const publishers[] = {"Apogee", "Epic",       "Sierra",   "id",
                                      "Origin", "Microprose", "Softdisk", "Shareware"};
    const char *const extensions[] = {"EXE", "DAT", "TXT", "COM", "OVL", "CFG", "DOC", "PIC", "SND", "BAT"};
    struct Shared
    {
        const char *name;
        unsigned size;
        unsigned crc;
    };
    const Shared shared[] = {{"README.TXT", 1824, 0x1A2B3C4Du},   {"FILE_ID.DIZ", 412, 0x0BADF00Du},
                             {"SETUP.EXE", 40960, 0x77E1C0DEu},   {"DOS4GW.EXE", 254476, 0x5F1E2D3Cu},
                             {"UNIVBE.EXE", 118000, 0x600DCAFEu}, {"CWSDPMI.EXE", 20473, 0x3C4D5E6Fu}};

    QByteArray out;
    out.reserve(8 << 20);
    out += "\xEF\xBB\xBF"
           "Tarvolend (\r\n\tName:Benchmark collection\r\n\tDescription: Generated for timing\r\n"
           "\tVersion: 1\r\n\tDate: Monday, December 14, 2026@14:55\r\n\tAuthor: bench\r\n"
           "\tHomepage: example.org\r\n\tComment: 200000 games\r\n";

    int filesLeft = kFiles;
    char line[512];
    for (int game = 0; game < kGames; ++game) {
        const int gamesLeft = kGames - game;
        // 1 to 9 files, averaging five, landing on exactly kFiles in total.
        int count = gamesLeft == 1 ? filesLeft : 1 + pick(9);
        count = std::clamp(count, filesLeft - 9 * (gamesLeft - 1), filesLeft - (gamesLeft - 1));
        filesLeft -= count;

        const int year = 1983 + pick(17);
        const char *folder = words[pick(18)];
        std::snprintf(line, sizeof line, "\r\ngame (\r\n\tname \"%s %s %d (%d)(%s).zip\"\r\n", words[pick(18)],
                      words[pick(18)], game, year, publishers[pick(8)]);
        out += line;
        const bool buried = pick(4) == 0;
        for (int f = 0; f < count; ++f) {
            char name[160];
            unsigned size;
            unsigned crc;
            const int kind = pick(100);
            if (kind < 12) {
                const Shared &s = shared[pick(6)];
                std::snprintf(name, sizeof name, "%s%s", buried ? "GAME\\" : "", s.name);
                size = s.size;
                crc = s.crc;
            } else if (kind < 14) {
                std::snprintf(name, sizeof name, "%s\\", folder);
                size = 0;
                crc = 0;
            } else if (kind < 15) {
                std::snprintf(name, sizeof name, "EMPTY%d.TXT", f);
                size = 0;
                crc = 0;
            } else {
                std::snprintf(name, sizeof name, "%s%s%c%d.%s", buried ? "GAME\\" : "", folder, 'A' + pick(26),
                              pick(10000), extensions[pick(10)]);
                size = unsigned(pick(3000000));
                crc = unsigned(random());
            }
            std::snprintf(line, sizeof line, "\tfile ( name %s size %u date %d/%02d/%02d %02d:%02d:%02d crc %08X )\r\n",
                          name, size, year, 1 + pick(12), 1 + pick(28), pick(24), pick(60), 2 * pick(30), crc);
            out += line;
        }
        out += ")\r\n";
        if (out.size() > (7 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    return file.write(out) == out.size() && file.flush();
}

// The floor readDat is measured against: read, decode the whole text, cut
// into game blocks and file lines, nothing kept.
void cutFileLines(QStringView block, long long &lines)
{
    qsizetype at = 0;
    while ((at = findDatText(block, at, u"file ( name ")) >= 0) {
        const qsizetype close = findDatText(block, at, u" )");
        if (close < 0)
            break;
        ++lines;
        at = close + 2;
    }
}

int bareCut(const QString &path, long long &blocks, long long &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const qint64 size = file.size();
    const QString decoded = decodeDatText(file.read(size), size);
    file.close();
    const QStringView text = decoded;

    qsizetype pos = findDatText(text, 0, u"game (");
    while (pos >= 0) {
        const qsizetype next = findDatText(text, pos + 1, u"game (\n");
        ++blocks;
        cutFileLines(text.sliced(pos, (next < 0 ? text.size() : next) - pos), lines);
        pos = next;
    }
    return 0;
}

// A tighter floor: the same cut the way the reader itself walks the file
// (read in chunks, blocks found in the bytes, one block decoded at a time).
int leanCut(const QString &path, long long &blocks, long long &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    DatBlocks datBlocks(file, file.size());
    (void)datBlocks.header();
    while (datBlocks.next()) {
        ++blocks;
        cutFileLines(datBlocks.block(), lines);
    }
    return 0;
}

struct Usage
{
    long peakKib;
    long minorFaults;
    double cpuSeconds; // user + system
};

Usage usage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {u.ru_maxrss, u.ru_minflt, seconds(u.ru_utime) + seconds(u.ru_stime)};
}

// Child side: one measurement, one result line "seconds cpu peakKiB faults detail".
int runMode(const char *mode, const QString &path)
{
    std::string detail;
    double seconds = 0;
    Usage after{};
    const auto start = std::chrono::steady_clock::now();
    auto stop = [&] {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        after = usage();
    };
    if (std::strcmp(mode, "bare") == 0 || std::strcmp(mode, "lean") == 0) {
        long long blocks = 0;
        long long lines = 0;
        if ((mode[0] == 'b' ? bareCut(path, blocks, lines) : leanCut(path, blocks, lines)) != 0)
            return 1;
        stop();
        detail = std::to_string(blocks) + " blocks, " + std::to_string(lines) + " file lines";
    } else {
        Catalogue catalogue;
        catalogue.datPath = path;
        WarningPrompter prompter;
        readDat(catalogue, prompter, true);
        stop(); // before the catalogue is freed
        if (!prompter.warnings.isEmpty())
            detail = "WARNING: " + prompter.warnings.first().toStdString() + "; ";
        detail += std::to_string(catalogue.gameCount) + " games, " + std::to_string(catalogue.fileCount) + " files, "
                  + std::to_string(catalogue.contentKeyCount()) + " keys, " + std::to_string(catalogue.sharedKeyCount)
                  + " shared";
    }
    std::printf("%.6f %.6f %ld %ld %s\n", seconds, after.cpuSeconds, after.peakKib, after.minorFaults, detail.c_str());
    return 0;
}

struct Result
{
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKib = 0;
    long minorFaults = 0;
    std::string detail;
};

bool runChild(const char *self, const char *mode, const QString &path, Result &result)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const QByteArray pathBytes = QFile::encodeName(path);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(self, self, "--run", mode, pathBytes.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    char detail[400] = {};
    if (std::sscanf(output.c_str(), "%lf %lf %ld %ld %399[^\n]", &result.seconds, &result.cpuSeconds, &result.peakKib,
                    &result.minorFaults, detail)
        < 4)
        return false;
    result.detail = detail;
    return true;
}

bool measure(const char *self, const char *mode, const QString &path, Result &best)
{
    for (int run = 0; run < kRuns; ++run) {
        Result r;
        if (!runChild(self, mode, path, r)) {
            std::fprintf(stderr, "%s run failed\n", mode);
            return false;
        }
        std::printf("  %-8s run %d: %.3f s (cpu %.3f s), peak %.1f MiB, %ld page faults\n", mode, run + 1, r.seconds,
                    r.cpuSeconds, r.peakKib / 1024.0, r.minorFaults);
        if (run == 0 || r.seconds < best.seconds) {
            best.seconds = r.seconds;
            best.minorFaults = r.minorFaults;
        }
        if (run == 0 || r.cpuSeconds < best.cpuSeconds)
            best.cpuSeconds = r.cpuSeconds;
        best.peakKib = std::max(best.peakKib, r.peakKib);
        best.detail = r.detail;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0)
        return runMode(argv[2], QFile::decodeName(argv[3]));

    QTemporaryDir tempDir;
    QString path = argc > 1 ? QFile::decodeName(argv[1]) : tempDir.filePath(u"bench.dat"_s);
    if (!QFileInfo::exists(path)) {
        std::printf("generating %s ...\n", QFile::encodeName(path).constData());
        const auto start = std::chrono::steady_clock::now();
        if (!generateDat(path)) {
            std::fprintf(stderr, "cannot write %s\n", QFile::encodeName(path).constData());
            return 1;
        }
        std::printf("  %.1f MiB in %.1f s\n", QFileInfo(path).size() / 1048576.0,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    // Best of kRuns for time, the largest peak for memory; the first bare run
    // also warms the page cache for everything after it.
    Result bare;
    Result lean;
    Result full;
    if (!measure(argv[0], "bare", path, bare) || !measure(argv[0], "lean", path, lean)
        || !measure(argv[0], "readDat", path, full))
        return 1;

    auto report = [](const char *label, const Result &r) {
        std::printf("%-29s: %.3f s (cpu %.3f s), peak %.1f MiB, %ld page faults (%s)\n", label, r.seconds, r.cpuSeconds,
                    r.peakKib / 1024.0, r.minorFaults, r.detail.c_str());
    };
    std::printf("\n");
    report("bare pass (whole-text decode)", bare);
    report("bare pass (reader's walk)", lean);
    report("readDat", full);
    // Wall time is what the user waits for; CPU time is steadier on a busy machine.
    std::printf("ratio readDat / bare pass   : %.2fx wall, %.2fx cpu (target <= 3x)\n", full.seconds / bare.seconds,
                full.cpuSeconds / bare.cpuSeconds);
    std::printf("ratio readDat / reader walk : %.2fx wall, %.2fx cpu\n", full.seconds / lean.seconds,
                full.cpuSeconds / lean.cpuSeconds);
    std::printf("readDat peak %.1f MiB: %s 500 MiB\n", full.peakKib / 1024.0,
                full.peakKib <= 500 * 1024 ? "within" : "OVER");
    return 0;
}
