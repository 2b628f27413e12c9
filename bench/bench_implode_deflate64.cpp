// Decoding speed of our implode and deflate64 decoders, next to Info-ZIP's
// `unzip -t` on the same archives and zlib's inflate as the yardstick for
// deflate64, all in one run.
//
//   bench_implode_deflate64 [rounds]
//
// The data: source text of this tree and a slice of this program's own
// binary, a few MB (a counter byte pair every 240 bytes), encoded by the test encoders into ZIPs in a temporary
// folder. Figures are MB/s of output (10^6 bytes), the median of the rounds.

#include "archive/DecoderTestSupport.h"
#include "archive/Deflate64Encoder.h"
#include "archive/ImplodeEncoder.h"
#include "common/ZipBuilder.h"
#include "support/Timing.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kTextBytes = 3'000'000;
constexpr qint64 kBinaryBytes = 1'500'000;

QByteArray sourceText()
{
    QByteArray text;
    QStringList files;
    QDirIterator it(QStringLiteral(TARVOLEND_BENCH_DIR "/../src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    while (text.size() < kTextBytes && !files.isEmpty()) {
        for (const QString &path : files) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                text += f.readAll();
            if (text.size() >= kTextBytes)
                break;
        }
    }
    return text.left(kTextBytes);
}

QByteArray binarySlice(const char *program)
{
    QFile f(QString::fromLocal8Bit(program));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(kBinaryBytes);
}

// A two-byte counter every 240 bytes: no repeat runs past it, so zlib never
// sends length 258, the one code deflate64 reads differently, and its stream
// can go through both inflaters.
QByteArray withoutLongRepeats(const QByteArray &data)
{
    QByteArray out;
    quint16 counter = 0;
    for (qsizetype i = 0; i < data.size(); i += 240) {
        out += data.mid(i, 240);
        out.append(char(counter & 0xFF));
        out.append(char(counter >> 8));
        ++counter;
    }
    return out;
}

// Pulls the whole entry through our decoder; true when it yields exactly the expected bytes.
bool decodeOurs(const decodertest::DecoderFactory &make, const QByteArray &compressed, const EntryCoding &coding,
                const QByteArray &expected)
{
    decodertest::ByteInput input(compressed);
    std::unique_ptr<EntryDecoder> decoder = make(input, coding);
    std::vector<char> buffer(64 * 1024);
    qint64 total = 0;
    quint32 crc = quint32(::crc32(0L, Z_NULL, 0));
    while (true) {
        const qint64 n = decoder->read(buffer.data(), qint64(buffer.size()));
        if (n < 0) {
            std::fprintf(stderr, "decoder failed: %s\n", qPrintable(decoder->error()));
            return false;
        }
        if (n == 0)
            break;
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(buffer.data()), uInt(n)));
        total += n;
    }
    return total == expected.size() && crc == ZipBuilder::crc32(expected);
}

bool inflateZlib(const QByteArray &compressed, qint64 expectedSize)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    std::vector<char> buffer(64 * 1024);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    z.avail_in = uInt(compressed.size());
    quint32 crc = quint32(::crc32(0L, Z_NULL, 0));
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer.data());
        z.avail_out = uInt(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(buffer.data()), uInt(buffer.size() - z.avail_out)));
    }
    const bool ok = rc == Z_STREAM_END && qint64(z.total_out) == expectedSize;
    inflateEnd(&z);
    return ok && crc != 0;
}

bool writeZip(const QString &path, const QByteArray &compressed, const QByteArray &data, int method, quint16 flags)
{
    ZipBuilder::Entry e;
    e.rawName = "DATA.BIN";
    e.data = compressed; // written as it is, under the method below
    e.method = method;
    e.flags = flags;
    e.overrideCrc = true;
    e.crc = ZipBuilder::crc32(data);
    e.overrideSize = true;
    e.size = quint32(data.size());
    return ZipBuilder().add(e).write(path);
}

void row(const char *label, qint64 outputBytes, qint64 compressedBytes, double seconds)
{
    if (seconds < 0)
        std::printf("%-44s %10lld %10lld %10s\n", label, qint64(outputBytes), qint64(compressedBytes), "failed");
    else
        std::printf("%-44s %10lld %10lld %10.1f\n", label, qint64(outputBytes), qint64(compressedBytes),
                    double(outputBytes) / seconds / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QByteArray data = withoutLongRepeats(sourceText() + binarySlice(argv[0]));
    QTemporaryDir dir;
    if (!dir.isValid() || data.isEmpty()) {
        std::fprintf(stderr, "no data or no temporary folder\n");
        return 1;
    }
    std::printf("%d rounds, median; %lld bytes of source text and binary\n", rounds, qint64(data.size()));
    std::printf("%-44s %10s %10s %10s\n", "decoder", "output", "input", "MB/s");

    const implodetest::Variant variants[] = {{true, true}, {false, false}};
    for (const implodetest::Variant &v : variants) {
        const QByteArray imploded = implodetest::encode(data, v);
        const QString path = dir.filePath(QStringLiteral("implode%1.zip").arg(v.flags()));
        if (!writeZip(path, imploded, data, 6, v.flags()))
            return 1;
        const EntryCoding coding{6, v.flags(), quint64(data.size())};
        const QByteArray label = QStringLiteral("implode %1K, %2 trees: ours")
                                     .arg(v.dictionary() / 1024)
                                     .arg(v.literalTree ? 3 : 2)
                                     .toLatin1();
        row(label.constData(), data.size(), imploded.size(),
            medianSeconds(rounds, [&] { return decodeOurs(makeImplodeDecoder, imploded, coding, data); }));
        row("  unzip -t (whole process, CRC included)", data.size(), imploded.size(),
            medianSeconds(rounds, [&] { return unzipTestsClean(path); }));
    }

    const QByteArray deflated64 = deflate64test::encode(data);
    const QString path64 = dir.filePath(QStringLiteral("deflate64.zip"));
    if (!writeZip(path64, deflated64, data, 9, 0))
        return 1;
    const EntryCoding coding64{9, 0, quint64(data.size())};
    row("deflate64 (fixed codes, 64K window): ours", data.size(), deflated64.size(),
        medianSeconds(rounds, [&] { return decodeOurs(makeDeflate64Decoder, deflated64, coding64, data); }));
    row("  unzip -t (whole process, CRC included)", data.size(), deflated64.size(),
        medianSeconds(rounds, [&] { return unzipTestsClean(path64); }));

    // The yardstick: one zlib stream (level 6, dynamic codes) through both inflaters.
    const QByteArray deflated = decodertest::zlibRawDeflate(data, 6, Z_DEFAULT_STRATEGY);
    row("zlib level 6 stream: zlib inflate", data.size(), deflated.size(),
        medianSeconds(rounds, [&] { return inflateZlib(deflated, data.size()); }));
    row("zlib level 6 stream: ours (as deflate64)", data.size(), deflated.size(),
        medianSeconds(rounds, [&] { return decodeOurs(makeDeflate64Decoder, deflated, coding64, data); }));
    return 0;
}
