#pragma once

// Helpers for the tests of our own entry decoders: compressed bytes fed in
// pieces, output pulled in pieces, and the shared ZIP fixtures.

#include "archive/EntryDecoder.h"
#include "archive/ZipDirectoryParser.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace decodertest {

// Hands out at most `piece` bytes per read, so decoders refill mid-stream;
// fails instead of ending when told to.
class ByteInput final : public CompressedInput
{
public:
    explicit ByteInput(QByteArray data, qint64 piece = 1 << 20, bool failAtEnd = false)
        : m_data(std::move(data)), m_piece(piece), m_failAtEnd(failAtEnd)
    {
    }
    qint64 read(char *out, qint64 maxSize) override
    {
        const qint64 n = std::min({maxSize, m_piece, qint64(m_data.size()) - m_pos});
        if (n == 0 && m_failAtEnd)
            return -1;
        std::copy_n(m_data.constData() + m_pos, n, out);
        m_pos += n;
        return n;
    }

private:
    QByteArray m_data;
    qint64 m_piece;
    bool m_failAtEnd;
    qint64 m_pos = 0;
};

struct Decoded
{
    QByteArray data;
    bool ok = false;
    QString error;
    // A read gave more than asked, or -1 without saying why.
    bool brokeContract = false;
};

using DecoderFactory = std::function<std::unique_ptr<EntryDecoder>(CompressedInput &, const EntryCoding &)>;

// Pulls everything in reads of outPiece bytes, or until more than maxOutput
// bytes came (then ok stays false); stops at the first -1.
inline Decoded decodeAll(const DecoderFactory &make, const QByteArray &compressed, const EntryCoding &coding,
                         qint64 outPiece = 64 * 1024, qint64 inPiece = 1 << 20,
                         qint64 maxOutput = std::numeric_limits<qint64>::max(), bool failAtEnd = false)
{
    ByteInput input(compressed, inPiece, failAtEnd);
    std::unique_ptr<EntryDecoder> decoder = make(input, coding);
    Decoded result;
    QByteArray piece(outPiece, '\0');
    while (result.data.size() <= maxOutput) {
        const qint64 n = decoder->read(piece.data(), outPiece);
        if (n < 0 || n > outPiece) {
            result.error = decoder->error();
            result.brokeContract = n > outPiece || result.error.isEmpty();
            return result;
        }
        if (n == 0) {
            // Once ended, a decoder stays ended.
            result.ok = decoder->read(piece.data(), outPiece) == 0;
            return result;
        }
        result.data.append(piece.constData(), n);
    }
    return result;
}

// The folder of real archives in other methods, kept with the tests.
inline QString zipMethodsFolder(const QString &sourceDir)
{
    return sourceDir + QStringLiteral("/tests/archive/zip-methods");
}

struct FixtureEntry
{
    CentralRecord record;
    QByteArray compressed;
};

// Every entry of a fixture archive in one method, with its compressed bytes.
inline std::vector<FixtureEntry> fixtureEntries(const QString &path, quint16 method)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    ZipDirectoryParser parser;
    if (!parser.parse(bytes))
        return {};
    std::vector<FixtureEntry> entries;
    for (const CentralRecord &r : parser.records()) {
        if (r.method == method)
            entries.push_back({r, bytes.mid(qsizetype(r.dataOffset), qsizetype(r.compressedSize))});
    }
    return entries;
}

// The first entry of a fixture archive, whatever its method.
inline std::optional<FixtureEntry> firstEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    ZipDirectoryParser parser;
    if (!parser.parse(bytes) || parser.records().empty())
        return std::nullopt;
    const CentralRecord &r = parser.records().front();
    return FixtureEntry{r, bytes.mid(qsizetype(r.dataOffset), qsizetype(r.compressedSize))};
}

inline EntryCoding codingOf(const CentralRecord &record)
{
    return EntryCoding{record.method, record.flags, record.uncompressedSize};
}

inline QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Words drawn at random: no repeat runs as long as 258 bytes, so zlib never
// sends length 258, the one code deflate64 reads differently.
inline QByteArray wordText(int size, quint32 seed)
{
    static const char *const words[] = {"the ", "collection ", "of ",  "DOS ",   "games ", "archive ",
                                        "zip ", "PKZIP ",      "and ", "files ", "\r\n",   "1993 "};
    QRandomGenerator random(seed);
    QByteArray text;
    while (text.size() < size)
        text += words[random.bounded(int(std::size(words)))];
    text.truncate(size);
    return text;
}

// A raw deflate stream (no zlib header) of data; empty on failure.
inline QByteArray zlibRawDeflate(const QByteArray &data, int level, int strategy)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace decodertest
