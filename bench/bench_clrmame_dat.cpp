// Loading a large clrmamepro text DAT: readDat against a bare tokenizer pass
// over the same file.
//
//   bench_clrmame_dat [DAT]
//
// Without a path a 200,000-game / 1,000,000-file DAT is generated into a
// temporary folder; a path that does not exist yet is generated and kept.
// Each measurement runs in its own child process ("--run MODE DAT"), so its
// peak resident size is its own. Best of three for time.
//   bare     the file read in 1 MiB blocks and cut into tokens (parentheses,
//            words, quoted values), every token's bytes looked at, nothing kept
//   readDat  the full load into a Catalogue

#include "base/SilentPrompter.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"
#include "support/ChildRun.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGames = 200000;
constexpr int kFilesPerGame = 5;
constexpr int kRuns = 3;

bool generateDat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937 random(20261215);
    QByteArray out = "clrmamepro (\n\tname \"Benchmark collection\"\n\tdescription \"Generated for timing\"\n"
                     "\tversion 1\n\tauthor bench\n)\n\n";
    char line[256];
    for (int game = 0; game < kGames; ++game) {
        const unsigned year = 1983 + random() % 17;
        std::snprintf(line, sizeof line, "game (\n\tname \"Title %d (%u)(Publisher %u)\"\n\tdescription \"Title %d\"\n",
                      game, year, unsigned(random() % 500), game);
        out += line;
        for (int f = 0; f < kFilesPerGame; ++f) {
            std::snprintf(line, sizeof line,
                          "\trom ( name \"GAME\\\\FILE%d_%u.EXE\" size %u crc %08x date %u/%02u/%02u 12:00:00 )\n", f,
                          unsigned(random() % 10000), unsigned(random() % 3000000), unsigned(random()), year,
                          unsigned(1 + random() % 12), unsigned(1 + random() % 28));
            out += line;
        }
        out += ")\n\n";
        if (out.size() > (7 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    return file.write(out) == out.size() && file.flush();
}

// The floor: every byte read in blocks and cut into tokens, nothing kept.
long long bareTokens(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long long tokens = 0;
    long long checksum = 0;
    QByteArray carry;
    while (true) {
        QByteArray block = file.read(1 << 20);
        const bool last = block.isEmpty();
        QByteArray bytes = carry + block;
        carry.clear();
        qsizetype i = 0;
        const qsizetype n = bytes.size();
        while (i < n) {
            const char c = bytes[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            const qsizetype start = i;
            if (c == '(' || c == ')') {
                ++i;
            } else if (c == '"') {
                ++i;
                while (i < n && bytes[i] != '"')
                    i += bytes[i] == '\\' ? 2 : 1;
                if (i >= n && !last) {
                    carry = bytes.sliced(start);
                    break;
                }
                ++i;
            } else {
                while (i < n && bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\r' && bytes[i] != '\n')
                    ++i;
                if (i >= n && !last) {
                    carry = bytes.sliced(start);
                    break;
                }
            }
            ++tokens;
            checksum += bytes[start] + (i - start);
        }
        if (last)
            break;
    }
    return tokens + (checksum & 1);
}

int runMode(const char *mode, const QString &path)
{
    if (std::strcmp(mode, "bare") == 0)
        return bareTokens(path) > 0 ? 0 : 1;
    Catalogue catalogue;
    catalogue.datPath = path;
    SilentPrompter prompter;
    const DatReadResult result = readDat(catalogue, prompter, true);
    return result.status == DatReadResult::Status::Loaded && catalogue.fileCount == kGames * kFilesPerGame ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0)
        return runMode(argv[2], QFile::decodeName(argv[3]));

    QTemporaryDir tempDir;
    const QString path = argc > 1 ? QFile::decodeName(argv[1]) : tempDir.filePath(u"bench.dat"_s);
    if (!QFileInfo::exists(path) && !generateDat(path)) {
        std::fprintf(stderr, "cannot write %s\n", QFile::encodeName(path).constData());
        return 1;
    }
    std::printf("%s: %.1f MiB, %d games, %d files\n", QFile::encodeName(path).constData(),
                QFileInfo(path).size() / 1048576.0, kGames, kGames * kFilesPerGame);
    ChildRun bare;
    ChildRun full;
    if (!measureInChild(argv[0], "bare", path, kRuns, bare) || !measureInChild(argv[0], "readDat", path, kRuns, full))
        return 1;
    std::printf("bare tokenizer : %.3f s (cpu %.3f s), peak %.1f MiB\n", bare.seconds, bare.cpuSeconds,
                bare.peakKib / 1024.0);
    std::printf("readDat        : %.3f s (cpu %.3f s), peak %.1f MiB\n", full.seconds, full.cpuSeconds,
                full.peakKib / 1024.0);
    std::printf("ratio %.2fx wall, %.2fx cpu (target <= 3x); peak %s 500 MiB\n", full.seconds / bare.seconds,
                full.cpuSeconds / bare.cpuSeconds, full.peakKib <= 500 * 1024 ? "within" : "OVER");
    return 0;
}
