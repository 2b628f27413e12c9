#pragma once

// Shared by the tests of our own entry decoders: compressed bytes from memory,
// pulling a whole entry in pieces, and the folder of real archives.

#include "archive/EntryDecoder.h"
#include "archive/ZipDirectoryParser.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

// Hands out at most chunk bytes per call; fails instead of ending when told to.
class MemoryInput final : public CompressedInput
{
public:
    explicit MemoryInput(QByteArray bytes, qint64 chunk = 1 << 20, bool failAtEnd = false)
        : m_bytes(std::move(bytes)), m_chunk(chunk), m_failAtEnd(failAtEnd)
    {
    }
    qint64 read(char *out, qint64 maxSize) override
    {
        const qint64 n = std::min({maxSize, m_chunk, qint64(m_bytes.size()) - m_pos});
        if (n == 0 && m_failAtEnd)
            return -1;
        std::memcpy(out, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    QByteArray m_bytes;
    qint64 m_chunk;
    bool m_failAtEnd;
    qint64 m_pos = 0;
};

struct Decoded
{
    QByteArray data;
    bool ok = false;
    QString error;
};

// Pulls until the decoder ends or fails, piece bytes at a time; more than
// limit bytes is a failure of the test, not of the decoder.
inline Decoded pullAll(EntryDecoder &decoder, qint64 piece, qint64 limit = 1 << 26)
{
    Decoded result;
    QByteArray buffer(piece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = decoder.read(buffer.data(), piece);
        if (got < 0) {
            result.error = decoder.error();
            return result;
        }
        if (got == 0) {
            result.ok = true;
            return result;
        }
        result.data.append(buffer.constData(), got);
        if (result.data.size() > limit) {
            result.error = QStringLiteral("decoder runs on");
            return result;
        }
    }
}

using DecoderFactory = std::unique_ptr<EntryDecoder> (*)(CompressedInput &, const EntryCoding &);

// A whole entry through a new decoder: input served chunk bytes a call,
// output pulled piece bytes a call.
inline Decoded decodeWith(DecoderFactory make, const QByteArray &compressed, const EntryCoding &coding, qint64 piece,
                          qint64 chunk = 1 << 20, bool failAtEnd = false)
{
    MemoryInput input(compressed, chunk, failAtEnd);
    const auto decoder = make(input, coding);
    return pullAll(*decoder, piece);
}

// A stream a decoder must refuse, with the reason it gives.
struct HostileStream
{
    const char *label;
    QByteArray compressed;
    EntryCoding coding;
    QString error;
    bool failAtEnd = false; // the input fails where it would end
};

inline void expectRefused(DecoderFactory make, const HostileStream &row)
{
    for (const qint64 piece : {1, 65536}) {
        const Decoded out = decodeWith(make, row.compressed, row.coding, piece, 1 << 20, row.failAtEnd);
        EXPECT_FALSE(out.ok) << "piece " << piece;
        EXPECT_EQ(out.error, row.error) << "piece " << piece;
    }
}

// Without an end marker the declared size ends the data: bytes behind it
// are never read as more, and a size of 0 reads nothing at all.
inline void expectEndsAtTheDeclaredSize(DecoderFactory make, quint16 method, const QByteArray &data,
                                        const QByteArray &compressed)
{
    const QByteArray junk(100, '\xFF');
    const Decoded out = decodeWith(make, compressed + junk, EntryCoding{method, 0, quint64(data.size())}, 4096);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_TRUE(out.data == data);

    const Decoded empty = decodeWith(make, junk, EntryCoding{method, 0, 0}, 4096);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.data.isEmpty());
}

// The folder of real archives in other methods, kept with the tests.
inline std::optional<QString> zipMethodsFolder()
{
    return QStringLiteral(TARVOLEND_SOURCE_DIR "/tests/archive/zip-methods");
}

// The first entry of a real archive: its directory record and compressed bytes.
struct FixtureEntry
{
    CentralRecord record;
    QByteArray compressed;
};

inline std::optional<FixtureEntry> firstEntry(const QString &path)
{
    const QByteArray bytes = testutil::readFile(path);
    ZipDirectoryParser parser;
    if (!parser.parse(bytes) || parser.records().empty())
        return std::nullopt;
    FixtureEntry entry{parser.records().front(), {}};
    entry.compressed = bytes.mid(qsizetype(entry.record.dataOffset), qsizetype(entry.record.compressedSize));
    return entry;
}

// A test name made of a row's label.
template <typename Row>
std::string labelName(const ::testing::TestParamInfo<Row> &info)
{
    std::string name;
    for (const char *c = info.param.label; *c; ++c)
        name += std::isalnum(uchar(*c)) ? *c : '_';
    return name;
}

inline EntryCoding codingOf(const CentralRecord &record)
{
    return EntryCoding{record.method, record.flags, record.uncompressedSize};
}
