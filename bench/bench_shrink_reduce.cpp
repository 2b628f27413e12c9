// Decodes shrunk and reduced ZIP entries of a few MB with our decoders and,
// for shrink, with Info-ZIP's `unzip -t` on the same archives (it does not
// test reduced entries: it skips them), in one run.
//
//   bench_shrink_reduce [megabytes per sample] [rounds]
//
// Both sides read the archive file and check the CRC-32; the figure is MB of
// output per second of wall time, the median of the rounds.

#include "archive/EntryDecoder.h"
#include "archive/ReduceEncoder.h"
#include "archive/SampleData.h"
#include "archive/ShrinkEncoder.h"
#include "archive/ZipDirectoryParser.h"
#include "common/ZipBuilder.h"
#include "support/Timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// An entry's compressed bytes straight from the archive file.
class FileInput final : public CompressedInput
{
public:
    // The caller must have seeked the file to the entry's first compressed byte; m_left starts at
    // the entry's compressed size, so reads stop at the entry's end and never run into the records
    // that follow it.
    FileInput(QFile &file, quint64 left) : m_file(file), m_left(left) {}
    qint64 read(char *out, qint64 maxSize) override
    {
        // Each request is cut to what is left of the entry. Once m_left reaches zero, the request
        // is for zero bytes, and the decoder sees the end of its input.
        const qint64 got = m_file.read(out, qint64(std::min<quint64>(quint64(maxSize), m_left)));
        // A failed read returns -1, which leaves m_left as it was and is passed on to the decoder
        // unchanged.
        if (got > 0)
            m_left -= quint64(got);
        return got;
    }

private:
    QFile &m_file;
    quint64 m_left;
};

// Our side of a round: open, decode, CRC. False when anything disagreed.
bool decodeArchive(const QString &path)
{
    QFile file(path);
    ZipDirectoryParser parser;
    // writeArchive puts exactly one entry in each archive, so any other count means the directory
    // was misread, and the round fails.
    if (!file.open(QIODevice::ReadOnly) || !parser.parse(file) || parser.records().size() != 1)
        return false;
    const CentralRecord &record = parser.records().front();
    if (!file.seek(qint64(record.dataOffset)))
        return false;
    FileInput input(file, record.compressedSize);
    const EntryCoding coding{record.method, record.flags, record.uncompressedSize};
    // ZIP methods 2 to 5 are reduce with factors 1 to 4, so every method other than shrink (1)
    // goes to the reduce decoder; here that is 2 and 5.
    const auto decoder = record.method == 1 ? makeShrinkDecoder(input, coding) : makeReduceDecoder(input, coding);
    std::vector<char> buffer(64 * 1024);
    uLong crc = crc32(0, nullptr, 0);
    quint64 total = 0;
    for (;;) {
        // A negative count is a decoder error and 0 is the end of the entry; either way the loop
        // ends.
        const qint64 got = decoder->read(buffer.data(), qint64(buffer.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.data()), uInt(got));
        total += quint64(got);
    }
    // Both checks compare against the central record, where writeArchive stored the size and CRC
    // of the uncompressed sample.
    return total == record.uncompressedSize && crc == record.crc;
}

// A time of zero or less means nothing was measured: either the round failed or, when theirs keeps
// its -1, unzip was never run. The caller's word is printed instead. Example: 4.19 MB in 0.05 s
// prints 83.9.
void printRate(double seconds, double mb, const char *otherwise)
{
    if (seconds > 0)
        std::printf(" %12.1f", mb / seconds);
    else
        std::printf(" %12s", otherwise);
}

bool writeArchive(const QString &path, const QByteArray &data, const QByteArray &compressed, int method)
{
    ZipBuilder::Entry entry;
    entry.rawName = "DATA.BIN";
    entry.data = compressed; // written as is under the method given
    entry.method = method;
    // The CRC and size are overridden with those of the original data, so the entry describes the
    // decoded output and not the stored compressed bytes.
    entry.overrideCrc = true;
    entry.crc = ZipBuilder::crc32(data);
    entry.overrideSize = true;
    entry.size = quint32(data.size());
    return ZipBuilder().add(entry).write(path);
}

} // namespace

int main(int argc, char **argv)
{
    const qsizetype megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The sample size counts in MiB, but rates use 10^6 bytes: the default 4 gives 4,194,304
    // bytes, shown as 4.19 MB.
    const qsizetype size = megabytes * 1024 * 1024;
    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));

    struct Sample
    {
        const char *name;
        QByteArray data;
    };
    const Sample samples[] = {{"text", sample_data::prose(size)}, {"binary", sample_data::records(size)}};
    struct Coding
    {
        const char *name;
        int method;
        std::function<QByteArray(const QByteArray &)> encode;
    };
    const Coding codings[] = {
        {"shrink", 1, [](const QByteArray &d) { return shrinkEncode(d); }},
        {"reduce f1", 2, [](const QByteArray &d) { return reduceEncode(d, {.factor = 1}); }},
        {"reduce f4", 5, [](const QByteArray &d) { return reduceEncode(d, {.factor = 4}); }},
    };

    std::printf("%-7s %-10s %8s %7s %12s %12s\n", "sample", "method", "MB", "ratio", "ours MB/s", "unzip MB/s");
    for (const Sample &sample : samples) {
        for (const Coding &coding : codings) {
            const QByteArray compressed = coding.encode(sample.data);
            const QString path =
                temp.filePath(QStringLiteral("%1-%2.zip").arg(QLatin1StringView(sample.name)).arg(coding.method));
            if (!writeArchive(path, sample.data, compressed, coding.method)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                return 1;
            }
            const double mb = double(sample.data.size()) / 1e6;
            const double ours = medianSeconds(rounds, [&] { return decodeArchive(path); });
            double theirs = -1;
            // Only shrink is timed with unzip, because unzip skips reduced entries. For reduce, or
            // when no unzip is found, theirs stays -1.
            if (coding.method == 1 && !unzip.isEmpty())
                theirs = medianSeconds(rounds, [&] { return unzipTestsClean(path, unzip); });
            // The ratio is compressed size over original size, in percent; 1,000,000 bytes shrunk
            // to 400,000 prints 40.0%.
            std::printf("%-7s %-10s %8.2f %6.1f%%", sample.name, coding.name, mb,
                        100.0 * double(compressed.size()) / double(sample.data.size()));
            printRate(ours, mb, "FAILED");
            printRate(theirs, mb, coding.method == 1 ? (unzip.isEmpty() ? "no unzip" : "FAILED") : "skips it");
            std::printf("\n");
        }
    }
    return 0;
}
