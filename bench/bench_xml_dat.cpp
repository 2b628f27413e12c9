// Loading a large XML DAT: readDat against a bare XML parse of the same file.
//
//   bench_xml_dat [DAT.xml]
//
// Without a path a 200,000-game / 1,000,000-file XML DAT is generated into a
// temporary folder; a path that does not exist yet is generated and kept.
// Each measurement runs in its own child process ("--run MODE DAT"), so its
// peak resident size is its own. Best of three for time.
//   bare     QXmlStreamReader over the file, reading every <rom>'s attributes
//   readDat  the full load into a Catalogue

#include "base/SilentPrompter.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"
#include "support/ChildRun.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGames = 200000;
constexpr int kFilesPerGame = 5;
constexpr int kRuns = 3;

bool generateXml(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937 random(20261215);
    QByteArray out = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Benchmark collection</name>\n"
                     "\t\t<description>Generated for timing</description>\n\t\t<version>1</version>\n"
                     "\t\t<author>bench</author>\n\t</header>\n";
    char line[256];
    for (int game = 0; game < kGames; ++game) {
        const unsigned year = 1983 + random() % 17;
        std::snprintf(line, sizeof line, "\t<game name=\"Title %d (%u)(Publisher %u)\">\n", game, year,
                      unsigned(random() % 500));
        out += line;
        for (int f = 0; f < kFilesPerGame; ++f) {
            std::snprintf(line, sizeof line,
                          "\t\t<rom name=\"GAME/FILE%d_%u.EXE\" size=\"%u\" crc=\"%08x\" date=\"%u/%02u/%02u "
                          "12:00:00\"/>\n",
                          f, unsigned(random() % 10000), unsigned(random() % 3000000), unsigned(random()), year,
                          unsigned(1 + random() % 12), unsigned(1 + random() % 28));
            out += line;
        }
        out += "\t</game>\n";
        if (out.size() > (7 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    out += "</datafile>\n";
    return file.write(out) == out.size() && file.flush();
}

// The floor: every token read and every attribute of a file looked at, nothing kept.
long long bareParse(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader xml(&file);
    long long seen = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"rom") {
            const QXmlStreamAttributes attributes = xml.attributes();
            seen += attributes.value("name"_L1).size() + attributes.value("size"_L1).size()
                    + attributes.value("crc"_L1).size() + attributes.value("date"_L1).size();
        }
    }
    return xml.hasError() ? -1 : seen;
}

int runMode(const char *mode, const QString &path)
{
    if (std::strcmp(mode, "bare") == 0)
        return bareParse(path) > 0 ? 0 : 1;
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
    const QString path = argc > 1 ? QFile::decodeName(argv[1]) : tempDir.filePath(u"bench.xml"_s);
    if (!QFileInfo::exists(path) && !generateXml(path)) {
        std::fprintf(stderr, "cannot write %s\n", QFile::encodeName(path).constData());
        return 1;
    }
    std::printf("%s: %.1f MiB, %d games, %d files\n", QFile::encodeName(path).constData(),
                QFileInfo(path).size() / 1048576.0, kGames, kGames * kFilesPerGame);
    ChildRun bare;
    ChildRun full;
    if (!measureInChild(argv[0], "bare", path, kRuns, bare) || !measureInChild(argv[0], "readDat", path, kRuns, full))
        return 1;
    std::printf("bare XML parse : %.3f s, peak %.1f MiB\n", bare.seconds, bare.peakKib / 1024.0);
    std::printf("readDat        : %.3f s, peak %.1f MiB\n", full.seconds, full.peakKib / 1024.0);
    std::printf("ratio %.2fx (target <= 3x); peak %s 500 MiB\n", full.seconds / bare.seconds,
                full.peakKib <= 500 * 1024 ? "within" : "OVER");
    return 0;
}
