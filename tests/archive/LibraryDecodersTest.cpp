/*
 * Tests the decoders that makeLibraryDecoder builds for the methods handled by bzip2, zstd, xz and
 * LZMA. PieceInput serves compressed bytes in fixed pieces and can fail at a set position.
 * decode() pulls output in fixed pieces, records the last read and error, and checks that a
 * finished decoder repeats its answer. Data from each library's own encoder must round-trip in any
 * piece size. Damaged data must end in -1 with a reason, trailing junk must stay unread, and a
 * failed input read must give a fixed message. LZMA header cases, a check of which methods get a
 * decoder, and two fixtures from disk complete the tests.
 */
#include "archive/LibraryDecoders.h"

#include "archive/DecoderTestSupport.h"

#include "archive/ZipDirectoryParser.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFileInfo>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Hands out the compressed bytes in pieces of one size; with failAt set, the
// read that reaches that position fails.
class PieceInput : public CompressedInput
{
public:
    // failAt of -1 means the input never fails.
    PieceInput(QByteArray data, qint64 piece, qint64 failAt = -1)
        : m_data(std::move(data)), m_piece(piece), m_failAt(failAt)
    {
    }
    // From failAt onward every read returns -1. Before that, a read is clamped to stop exactly at
    // failAt. With 10000 bytes, pieces of 1000 and failAt 5000, five reads return 1000 and the
    // sixth returns -1. At the end of the data a read returns 0.
    qint64 read(char *out, qint64 maxSize) override
    {
        if (m_failAt >= 0 && m_pos >= m_failAt)
            return -1;
        qint64 n = std::min({maxSize, m_piece, qint64(m_data.size()) - m_pos});
        if (m_failAt >= 0)
            n = std::min(n, m_failAt - m_pos);
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    QByteArray m_data;
    qint64 m_piece;
    qint64 m_failAt;
    qint64 m_pos = 0;
};

struct Decoded
{
    QByteArray data;
    qint64 last = 0; // the final read: 0 at a clean end, -1 on failure
    QString error;
};

// Pulls the whole entry through a decoder in pieces of outPiece bytes. A
// decoder that has answered 0 or -1 must keep answering so.
Decoded decode(const EntryCoding &coding, CompressedInput &input, qint64 outPiece)
{
    // A missing decoder is a test failure, and last is set to -1 so callers see it as an error
    // end.
    Decoded result;
    std::unique_ptr<EntryDecoder> decoder = makeLibraryDecoder(input, coding);
    if (!decoder) {
        ADD_FAILURE() << "no decoder for method " << coding.method;
        result.last = -1;
        return result;
    }
    std::vector<char> buffer(static_cast<size_t>(outPiece));
    for (;;) {
        const qint64 n = decoder->read(buffer.data(), outPiece);
        // 0 is a clean end and -1 a failure. Either way, a second read must give the same value.
        if (n <= 0) {
            result.last = n;
            result.error = decoder->error();
            EXPECT_EQ(decoder->read(buffer.data(), outPiece), n) << "a second read after the end";
            return result;
        }
        EXPECT_LE(n, outPiece);
        result.data.append(buffer.data(), qsizetype(n));
        // A decoder that runs away is a failure, not a hang.
        if (result.data.size() > 64 * 1024 * 1024) {
            ADD_FAILURE() << "decoder produced more than 64 MiB";
            return result;
        }
    }
}

// Wraps the bytes in a PieceInput that never fails.
Decoded decode(const EntryCoding &coding, const QByteArray &compressed, qint64 inPiece, qint64 outPiece)
{
    PieceInput input(compressed, inPiece);
    return decode(coding, input, outPiece);
}

quint32 crcOf(const QByteArray &data)
{
    // crc32(0, nullptr, 0) gives zlib's initial CRC value, which seeds the pass over the data.
    return quint32(::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()),
                           uInt(data.size())));
}

// ---- the libraries' own encoders

QByteArray bzip2Encode(const QByteArray &data)
{
    // The output buffer is the input plus 1% plus 600 bytes. The library overwrites size with the
    // real compressed length, which the resize then keeps. Level 9 is used, with no verbosity and
    // the default work factor.
    unsigned size = unsigned(data.size() + data.size() / 100 + 600);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(data.constData()),
                                            unsigned(data.size()), 9, 0, 0);
    EXPECT_EQ(rc, BZ_OK);
    out.resize(qsizetype(size));
    return out;
}

QByteArray zstdEncode(const QByteArray &data)
{
    // compressBound is zstd's worst case for this input, so compression at level 3 cannot run out
    // of room.
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(data.size()))), Qt::Uninitialized);
    const size_t size = ZSTD_compress(out.data(), size_t(out.size()), data.constData(), size_t(data.size()), 3);
    EXPECT_FALSE(ZSTD_isError(size));
    out.resize(qsizetype(size));
    return out;
}

QByteArray xzEncode(const QByteArray &data)
{
    // Preset 1 with a CRC64 check. pos comes back as the number of bytes written.
    QByteArray out(qsizetype(lzma_stream_buffer_bound(size_t(data.size()))), Qt::Uninitialized);
    size_t pos = 0;
    const lzma_ret rc =
        lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t *>(data.constData()),
                                size_t(data.size()), reinterpret_cast<uint8_t *>(out.data()), &pos, size_t(out.size()));
    EXPECT_EQ(rc, LZMA_OK);
    out.resize(qsizetype(pos));
    return out;
}

// The ZIP form of LZMA: version, properties size, properties, raw LZMA1.
QByteArray lzmaEncode(const QByteArray &data, bool endMarker)
{
    // Only ext_flags decides whether the raw stream ends in an end marker. The buffer allows half
    // again the input plus 1024 bytes.
    lzma_options_lzma options{};
    EXPECT_FALSE(lzma_lzma_preset(&options, 1));
    options.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    QByteArray out(qsizetype(data.size() + data.size() / 2 + 1024), Qt::Uninitialized);
    size_t pos = 0;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t *>(data.constData()),
                                     size_t(data.size()), reinterpret_cast<uint8_t *>(out.data()), &pos,
                                     size_t(out.size())),
              LZMA_OK);
    out.resize(qsizetype(pos));

    // The properties are encoded through the plain LZMA1 filter into five bytes and placed after
    // the four header bytes, before the raw stream.
    uint8_t properties[5] = {};
    const lzma_filter lzma1{LZMA_FILTER_LZMA1, &options};
    EXPECT_EQ(lzma_properties_encode(&lzma1, properties), LZMA_OK);
    QByteArray header("\x09\x14\x05\x00", 4);
    header.append(reinterpret_cast<const char *>(properties), sizeof properties);
    return header + out;
}

struct Codec
{
    const char *name;
    quint16 method;
    quint16 flags;
    QByteArray (*encode)(const QByteArray &);
};

// Only the end-marker LZMA row sets flag bit 1 (0x0002). The other rows carry no flags.
const Codec kCodecs[] = {
    {"bzip2", 12, 0, bzip2Encode},
    {"zstd", 93, 0, zstdEncode},
    {"xz", 95, 0, xzEncode},
    {"LZMA with end marker", 14, 0x0002, [](const QByteArray &d) { return lzmaEncode(d, true); }},
    {"LZMA bounded by size", 14, 0, [](const QByteArray &d) { return lzmaEncode(d, false); }},
};

EntryCoding codingFor(const Codec &codec, const QByteArray &data)
{
    // The declared size is always the true uncompressed size here. LzmaHeader varies it
    // separately.
    return EntryCoding{codec.method, codec.flags, quint64(data.size())};
}

// Text-like data with repeats near and far, larger than a bzip2 block and
// an LZMA match's reach of the small windows.
QByteArray largeContent()
{
    QByteArray data;
    quint32 seed = 12345;
    // A linear congruential step picks word0 to word96. Bit 8 chooses a space or CRLF, and about
    // one step in sixteen (bits 12 to 15 clear) adds a stray byte. The loop stops once the data
    // pass 1.5 MiB.
    while (data.size() < 1536 * 1024) {
        seed = seed * 1103515245u + 12345u;
        const int word = int(seed >> 16) % 97;
        data += "word" + QByteArray::number(word) + ((seed & 0x100) ? " " : "\r\n");
        if ((seed & 0xF000) == 0)
            data += char(seed >> 24); // an odd byte now and then
    }
    return data;
}

struct Content
{
    const char *name;
    QByteArray data;
};

std::vector<Content> contents()
{
    QByteArray all256;
    for (int i = 0; i < 256; ++i)
        all256 += char(i);
    // "small" is the 32-byte greeting plus all 256 byte values, 288 bytes in all.
    return {{"empty", {}}, {"small", "Hello, hello, hello DOS world!\r\n" + all256}, {"large", largeContent()}};
}

// The piece sizes input and output are pulled in: single bytes split every
// header and symbol, 7 lands at odd places, a large one takes all at once.
const qint64 kPieces[] = {1, 7, 1 << 20};

class LibraryRoundTrip : public ::testing::TestWithParam<Codec>
{
};

TEST_P(LibraryRoundTrip, DecodesWhatTheLibraryEncodedInAnyPieceSize)
{
    const Codec &codec = GetParam();
    for (const Content &content : contents()) {
        const QByteArray compressed = codec.encode(content.data);
        for (const qint64 piece : kPieces) {
            SCOPED_TRACE(std::string(content.name) + ", pieces of " + std::to_string(piece));
            // Single output bytes over the large content only cost time.
            const qint64 outPiece = (piece == 1 && content.data.size() > 4096) ? 4093 : piece;
            const Decoded d = decode(codingFor(codec, content.data), compressed, piece, outPiece);
            EXPECT_EQ(d.last, 0) << d.error.toStdString();
            EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
            EXPECT_EQ(d.data.size(), content.data.size());
            EXPECT_TRUE(d.data == content.data);
        }
    }
}

// Spaces become underscores, since gtest rejects them in test names.
INSTANTIATE_TEST_SUITE_P(Codecs, LibraryRoundTrip, ::testing::ValuesIn(kCodecs),
                         [](const ::testing::TestParamInfo<Codec> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

struct Damage
{
    const char *name;
    QByteArray (*apply)(const QByteArray &compressed);
};

const Damage kDamages[] = {
    {"last bytes cut", [](const QByteArray &c) { return c.left(c.size() - 3); }},
    {"cut in the middle", [](const QByteArray &c) { return c.left(c.size() / 2); }},
    {"nothing at all", [](const QByteArray &) { return QByteArray(); }},
    {"garbage",
     [](const QByteArray &c) {
         // Same length as the real data, filled from a fixed-seed generator, so each run sees the
         // same garbage.
         QByteArray g(c.size(), Qt::Uninitialized);
         quint32 seed = 7;
         for (char &b : g) {
             seed = seed * 1664525u + 1013904223u;
             b = char(seed >> 24);
         }
         return g;
     }},
    {"scrambled middle",
     [](const QByteArray &c) {
         QByteArray s = c;
         // XOR 0x5A over 64 bytes starting a third of the way in, stopping early if the data are
         // shorter.
         for (qsizetype i = s.size() / 3; i < s.size() / 3 + 64 && i < s.size(); ++i)
             s[i] = char(s[i] ^ 0x5A);
         return s;
     }},
};

// Damaged data end in -1 with a reason, never in a crash, a hang or a clean end.
TEST_P(LibraryRoundTrip, DamagedDataFailWithAReason)
{
    const Codec &codec = GetParam();
    // A 300 KiB prefix of the large content keeps the damage cases fast.
    const QByteArray data = contents()[2].data.left(300 * 1024);
    const QByteArray compressed = codec.encode(data);
    for (const Damage &damage : kDamages) {
        SCOPED_TRACE(damage.name);
        const Decoded d = decode(codingFor(codec, data), damage.apply(compressed), 4096, 65536);
        EXPECT_EQ(d.last, -1);
        EXPECT_FALSE(d.error.isEmpty());
    }
}

// A stream decodes whole with bytes behind its end, as a deflated entry does.
TEST_P(LibraryRoundTrip, BytesAfterTheEndAreLeftUnread)
{
    const Codec &codec = GetParam();
    const QByteArray data = contents()[2].data.left(300 * 1024);
    // Four junk bytes follow the compressed stream. The decoder must still end cleanly at 0 with
    // the exact data.
    const Decoded d = decode(codingFor(codec, data), codec.encode(data) + "junk", 4096, 65536);
    EXPECT_EQ(d.last, 0) << qPrintable(d.error);
    EXPECT_EQ(d.data, data);
}

TEST_P(LibraryRoundTrip, AFailedReadIsAnError)
{
    const Codec &codec = GetParam();
    const QByteArray data = contents()[2].data.left(300 * 1024);
    const QByteArray compressed = codec.encode(data);
    // Input stops with -1 half-way through, served in 1000-byte pieces.
    PieceInput input(compressed, 1000, compressed.size() / 2);
    const Decoded d = decode(codingFor(codec, data), input, 65536);
    EXPECT_EQ(d.last, -1);
    EXPECT_EQ(d.error, u"the compressed data could not be read"_s);
}

// The ZIP form of LZMA: what the header and flag bit 1 decide.
struct LzmaCase
{
    const char *name;
    bool endMarker;   // what the encoder wrote
    quint16 flags;    // what the entry says
    qint64 sizeDelta; // declared size minus the real one
    QByteArray (*patch)(const QByteArray &);
    bool decodes;
};

void PrintTo(const LzmaCase &c, std::ostream *os) { *os << c.name; }

QByteArray unchanged(const QByteArray &c) { return c; }

// Only the first row decodes. There, flag bit 1 and a present end marker let the stream end by
// itself, so a declared size 1000 too large is ignored. Every other row must fail.
const LzmaCase kLzmaCases[] = {
    {"marker, and the declared size ignored", true, 0x0002, +1000, unchanged, true},
    {"no marker, declared size too small", false, 0, -10, unchanged, false},
    {"no marker, declared size too large", false, 0, +10, unchanged, false},
    {"marker where the flag says none", true, 0, 0, unchanged, false},
    {"flag promises a marker that is missing", false, 0x0002, 0, unchanged, false},
    {"properties size is not 5", true, 0x0002, 0,
     [](const QByteArray &c) {
         QByteArray p = c;
         // Byte 2 of the four-byte header is overwritten with 6.
         p[2] = 6;
         return p;
     },
     false},
    {"properties out of range", true, 0x0002, 0,
     [](const QByteArray &c) {
         QByteArray p = c;
         // Index 4 is the first of the five property bytes that follow the four-byte header.
         p[4] = char(0xFF);
         return p;
     },
     false},
    {"header cut short", true, 0x0002, 0, [](const QByteArray &c) { return c.left(7); }, false},
};

class LzmaHeader : public ::testing::TestWithParam<LzmaCase>
{
};

TEST_P(LzmaHeader, EndMarkerFlagAndDeclaredSizeDecideTheEnd)
{
    const LzmaCase &c = GetParam();
    // The 288-byte small content 40 times, 11520 bytes in all. The declared size is that plus
    // sizeDelta.
    const QByteArray data = contents()[1].data.repeated(40);
    const QByteArray compressed = c.patch(lzmaEncode(data, c.endMarker));
    const EntryCoding coding{14, c.flags, quint64(data.size() + c.sizeDelta)};
    for (const qint64 piece : kPieces) {
        SCOPED_TRACE(piece);
        const Decoded d = decode(coding, compressed, piece, piece);
        if (c.decodes) {
            EXPECT_EQ(d.last, 0) << d.error.toStdString();
            EXPECT_TRUE(d.data == data);
        } else {
            EXPECT_EQ(d.last, -1);
            EXPECT_FALSE(d.error.isEmpty());
            // A failing decode may stop short but must never give more bytes than the real
            // content.
            EXPECT_LE(d.data.size(), data.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LzmaHeader, ::testing::ValuesIn(kLzmaCases));

TEST(LibraryDecoders, OnlyTheLibraryMethodsGetADecoder)
{
    PieceInput input({}, 1);
    // Only 12, 14, 93 and 95 get a decoder. Creating one with empty input and size 0 must not fail
    // for those methods.
    for (const quint16 method : {0, 1, 8, 9, 12, 14, 93, 95, 98, 99}) {
        const bool expected = method == 12 || method == 14 || method == 93 || method == 95;
        EXPECT_EQ(libraryDecodes(method), expected) << method;
        EXPECT_EQ(makeLibraryDecoder(input, EntryCoding{method, 0, 0}) != nullptr, expected) << method;
    }
}

// ---- archives written by other programs

struct Fixture
{
    const char *file;
    const char *entry;
    quint16 method;
    quint64 size;
    quint32 crc;
};

void PrintTo(const Fixture &f, std::ostream *os) { *os << f.file; }

class ForeignArchive : public ::testing::TestWithParam<Fixture>
{
};

TEST_P(ForeignArchive, EntryDecodesToItsSizeAndCrc)
{
    const Fixture &f = GetParam();
    const QString folder = decodertest::zipMethodsFolder(QStringLiteral(TARVOLEND_SOURCE_DIR));
    const QByteArray zip = testutil::readFile(folder + u'/' + QLatin1StringView(f.file));
    ZipDirectoryParser parser;
    ASSERT_TRUE(parser.parse(zip));
    const auto record = std::find_if(parser.records().begin(), parser.records().end(),
                                     [&](const CentralRecord &r) { return r.name == QLatin1StringView(f.entry); });
    ASSERT_NE(record, parser.records().end());
    ASSERT_EQ(record->method, f.method);
    // The range is checked first, so mid() never reads past the file.
    ASSERT_LE(record->dataOffset + record->compressedSize, quint64(zip.size()));
    const QByteArray compressed = zip.mid(qsizetype(record->dataOffset), qsizetype(record->compressedSize));
    const EntryCoding coding{record->method, record->flags, record->uncompressedSize};

    for (const qint64 piece : {qint64(65536), qint64(7)}) {
        SCOPED_TRACE(piece);
        // With 7-byte input pieces, output comes in 65521-byte pieces, so neither side aligns with
        // the other.
        const Decoded d = decode(coding, compressed, piece, piece == 7 ? 65521 : piece);
        EXPECT_EQ(d.last, 0) << d.error.toStdString();
        EXPECT_EQ(quint64(d.data.size()), f.size);
        EXPECT_EQ(crcOf(d.data), f.crc);
        EXPECT_EQ(record->crc, f.crc);
    }
}

// Each fixture pins its entry's uncompressed size and CRC. The record's own CRC must equal the
// pinned value too.
INSTANTIATE_TEST_SUITE_P(Fixtures, ForeignArchive,
                         ::testing::Values(Fixture{"lzma.zip", "binary.wmv", 14, 2703788, 0x2c1e17a6},
                                           Fixture{"xz.zip", "hello.txt", 95, 12, 0xb739e0d5}));

} // namespace
