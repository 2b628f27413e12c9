#include "archive/LibraryDecoders.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr quint16 kBzip2 = 12;
constexpr quint16 kLzma = 14;
constexpr quint16 kZstd = 93;
constexpr quint16 kXz = 95;

// Compressed bytes are pulled in blocks of this size.
constexpr qint64 kInputBlock = 64 * 1024;

// Flag bit 1 of an LZMA entry: the stream carries its own end marker.
constexpr quint16 kLzmaEndMarkerFlag = 0x0002;

// The input side and the read loop the libraries share; a subclass turns
// the bytes offered in one step into output.
class LibraryDecoder : public EntryDecoder
{
public:
    LibraryDecoder(CompressedInput &input, QString format) : m_input(input), m_format(std::move(format)) {}
    qint64 read(char *out, qint64 maxSize) final;

protected:
    enum class Step { Running, Ended, Failed };

    // One library call: in and out on entry, what it took and gave on return.
    struct Window
    {
        const char *in = nullptr;
        size_t inSize = 0;
        bool inputEnded = false; // nothing follows in
        char *out = nullptr;
        size_t outSize = 0;
        size_t took = 0;
        size_t gave = 0;
    };

    // Runs once before the first step: reads headers, sets the library up.
    // false with error() set when the entry cannot be decoded.
    virtual bool start() = 0;
    virtual Step step(Window &window) = 0;

    // Exactly size bytes of the input, for headers in front of the stream.
    bool take(char *out, qint64 size);
    Step failStep(const QString &reason)
    {
        fail(reason);
        return Step::Failed;
    }
    Step malformed(const QString &detail = {})
    {
        QString reason = u"malformed %1 data"_s.arg(m_format);
        if (!detail.isEmpty())
            reason += u" ("_s + detail + u')';
        return failStep(reason);
    }
    const QString &format() const { return m_format; }
    static QString noMemory() { return u"not enough memory to decode"_s; }
    static QString endsEarly() { return u"the compressed data end early"_s; }

private:
    bool refill();
    qint64 stop(const QString &reason)
    {
        m_state = State::Failed;
        return fail(reason);
    }

    enum class State { Fresh, Running, Ended, Failed };

    CompressedInput &m_input;
    const QString m_format;
    std::vector<char> m_buffer;
    qint64 m_begin = 0; // unread bytes of m_buffer: [m_begin, m_end)
    qint64 m_end = 0;
    bool m_inputEnded = false;
    State m_state = State::Fresh;
};

// The buffer is refilled only once it is empty, so an ended input leaves
// nothing behind to decode.
bool LibraryDecoder::refill()
{
    if (m_buffer.empty())
        m_buffer.resize(size_t(kInputBlock));
    const qint64 got = m_input.read(m_buffer.data(), kInputBlock);
    if (got < 0 || got > kInputBlock)
        return false;
    m_begin = 0;
    m_end = got;
    m_inputEnded = got == 0;
    return true;
}

bool LibraryDecoder::take(char *out, qint64 size)
{
    while (size > 0) {
        if (m_begin == m_end) {
            if (!refill()) {
                fail(u"the compressed data could not be read"_s);
                return false;
            }
            if (m_inputEnded) {
                fail(endsEarly());
                return false;
            }
        }
        const qint64 n = std::min(size, m_end - m_begin);
        std::copy_n(m_buffer.data() + m_begin, n, out);
        m_begin += n;
        out += n;
        size -= n;
    }
    return true;
}

qint64 LibraryDecoder::read(char *out, qint64 maxSize)
{
    if (m_state == State::Fresh) {
        m_state = State::Running;
        if (!start()) {
            m_state = State::Failed;
            return -1;
        }
    }
    if (m_state == State::Failed)
        return -1;
    if (m_state == State::Ended || maxSize <= 0)
        return 0;

    qint64 produced = 0;
    while (produced < maxSize) {
        if (m_begin == m_end && !m_inputEnded && !refill())
            return stop(u"the compressed data could not be read"_s);
        Window w;
        w.in = m_buffer.data() + m_begin;
        w.inSize = size_t(m_end - m_begin);
        w.inputEnded = m_inputEnded;
        w.out = out + produced;
        w.outSize = size_t(maxSize - produced);
        const Step s = step(w);
        m_begin += qint64(std::min(w.took, w.inSize));
        produced += qint64(std::min(w.gave, w.outSize));
        if (s == Step::Failed) {
            m_state = State::Failed;
            return -1;
        }
        if (s == Step::Ended) {
            // Bytes behind the stream's end are left unread, as the deflate
            // reader leaves them: the CRC-32 of what was decoded decides.
            m_state = State::Ended;
            break;
        }
        if (w.took == 0 && w.gave == 0) {
            // Neither side moved: the library wants bytes the entry does not have.
            if (m_inputEnded)
                return stop(endsEarly());
            return stop(u"malformed %1 data"_s.arg(m_format));
        }
    }
    return produced;
}

class Bzip2Decoder final : public LibraryDecoder
{
public:
    explicit Bzip2Decoder(CompressedInput &input) : LibraryDecoder(input, u"bzip2"_s) {}
    ~Bzip2Decoder() override
    {
        if (m_ready)
            BZ2_bzDecompressEnd(&m_stream);
    }

private:
    bool start() override
    {
        if (BZ2_bzDecompressInit(&m_stream, 0, 0) != BZ_OK) {
            fail(noMemory());
            return false;
        }
        m_ready = true;
        return true;
    }

    Step step(Window &w) override
    {
        // libbz2 counts in unsigned int; what does not fit waits for the next step.
        const unsigned inSize = unsigned(std::min<size_t>(w.inSize, UINT_MAX));
        const unsigned outSize = unsigned(std::min<size_t>(w.outSize, UINT_MAX));
        m_stream.next_in = const_cast<char *>(w.in);
        m_stream.avail_in = inSize;
        m_stream.next_out = w.out;
        m_stream.avail_out = outSize;
        const int rc = BZ2_bzDecompress(&m_stream);
        w.took = inSize - m_stream.avail_in;
        w.gave = outSize - m_stream.avail_out;
        switch (rc) {
        case BZ_OK:
            return Step::Running;
        case BZ_STREAM_END:
            return Step::Ended;
        case BZ_MEM_ERROR:
            return failStep(noMemory());
        default:
            return malformed();
        }
    }

    bz_stream m_stream{};
    bool m_ready = false;
};

// LZMA inside a ZIP and xz share liblzma's stream and its answers.
class LiblzmaDecoder : public LibraryDecoder
{
public:
    using LibraryDecoder::LibraryDecoder;
    ~LiblzmaDecoder() override { lzma_end(&m_stream); }

protected:
    // The outcome of setting up a decoder.
    bool ready(lzma_ret rc)
    {
        if (rc == LZMA_OK)
            return true;
        fail(rc == LZMA_MEM_ERROR ? noMemory() : u"unsupported %1 settings"_s.arg(format()));
        return false;
    }

    lzma_stream m_stream = LZMA_STREAM_INIT;

private:
    Step step(Window &w) override
    {
        m_stream.next_in = reinterpret_cast<const uint8_t *>(w.in);
        m_stream.avail_in = w.inSize;
        m_stream.next_out = reinterpret_cast<uint8_t *>(w.out);
        m_stream.avail_out = w.outSize;
        const lzma_ret rc = lzma_code(&m_stream, w.inputEnded ? LZMA_FINISH : LZMA_RUN);
        w.took = w.inSize - m_stream.avail_in;
        w.gave = w.outSize - m_stream.avail_out;
        switch (rc) {
        case LZMA_OK:
            return Step::Running;
        case LZMA_STREAM_END:
            return Step::Ended;
        case LZMA_BUF_ERROR:
            return failStep(endsEarly());
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
            return failStep(noMemory());
        case LZMA_FORMAT_ERROR:
            return malformed(u"not a stream of this format"_s);
        default:
            return malformed();
        }
    }
};

// The ZIP form of LZMA: LZMA SDK version (2 bytes), the size of the
// properties (2 bytes, little-endian, 5), the properties, then raw LZMA1.
class LzmaDecoder final : public LiblzmaDecoder
{
public:
    LzmaDecoder(CompressedInput &input, const EntryCoding &coding) : LiblzmaDecoder(input, u"LZMA"_s), m_coding(coding)
    {
    }

private:
    bool start() override
    {
        char header[4];
        uint8_t properties[5];
        if (!take(header, sizeof header))
            return false;
        const unsigned propertiesSize = uchar(header[2]) | unsigned(uchar(header[3])) << 8;
        if (propertiesSize != sizeof properties) {
            fail(u"unsupported LZMA header"_s);
            return false;
        }
        if (!take(reinterpret_cast<char *>(properties), sizeof properties))
            return false;

        lzma_filter decoded{LZMA_FILTER_LZMA1, nullptr};
        if (lzma_properties_decode(&decoded, nullptr, properties, sizeof properties) != LZMA_OK) {
            fail(u"malformed LZMA data (properties)"_s);
            return false;
        }
        m_options = *static_cast<const lzma_options_lzma *>(decoded.options);
        std::free(decoded.options); // lzma_properties_decode allocates with malloc

        // The window never needs to exceed the entry: a header asking for
        // 4 GiB costs no more than the size the directory declares.
        if (m_coding.uncompressedSize < m_options.dict_size)
            m_options.dict_size = std::max<uint32_t>(uint32_t(m_coding.uncompressedSize), LZMA_DICT_SIZE_MIN);
        // With the end marker the stream says where it stops; without it
        // the declared size does, and a marker there would be malformed.
        m_options.ext_flags = 0;
        lzma_set_ext_size(m_options, (m_coding.flags & kLzmaEndMarkerFlag) ? UINT64_MAX : m_coding.uncompressedSize);

        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &m_options}, {LZMA_VLI_UNKNOWN, nullptr}};
        return ready(lzma_raw_decoder(&m_stream, filters));
    }

    const EntryCoding m_coding;
    lzma_options_lzma m_options{};
};

class XzDecoder final : public LiblzmaDecoder
{
public:
    explicit XzDecoder(CompressedInput &input) : LiblzmaDecoder(input, u"xz"_s) {}

private:
    // One stream, as the writers of ZIPs make it: bytes behind it are
    // reported as such, not read as the start of a second stream. liblzma
    // checks the integrity check of each block and of the stream itself.
    bool start() override { return ready(lzma_stream_decoder(&m_stream, UINT64_MAX, 0)); }
};

// A zstd entry is a run of frames; it ends cleanly only where a frame ends.
// Frames needing a window over libzstd's default limit (128 MiB) are refused.
class ZstdDecoder final : public LibraryDecoder
{
public:
    explicit ZstdDecoder(CompressedInput &input) : LibraryDecoder(input, u"zstd"_s) {}
    ~ZstdDecoder() override { ZSTD_freeDCtx(m_context); }

private:
    bool start() override
    {
        m_context = ZSTD_createDCtx();
        if (!m_context)
            fail(noMemory());
        return m_context != nullptr;
    }

    Step step(Window &w) override
    {
        if (m_lastResult == 0) {
            // Between frames: another frame goes on, anything else is bytes
            // behind the stream, left unread like those behind other streams.
            if (w.inputEnded && w.inSize < 4)
                return Step::Ended;
            if (w.inSize >= 4 && !startsFrame(w.in))
                return Step::Ended;
        }
        ZSTD_inBuffer in{w.in, w.inSize, 0};
        ZSTD_outBuffer out{w.out, w.outSize, 0};
        const size_t result = ZSTD_decompressStream(m_context, &out, &in);
        w.took = in.pos;
        w.gave = out.pos;
        if (ZSTD_isError(result))
            return malformed(QString::fromLatin1(ZSTD_getErrorName(result)));
        m_lastResult = result;
        return Step::Running;
    }

    static bool startsFrame(const char *bytes)
    {
        const quint32 magic = quint32(uchar(bytes[0])) | quint32(uchar(bytes[1])) << 8 | quint32(uchar(bytes[2])) << 16
                              | quint32(uchar(bytes[3])) << 24;
        return magic == 0xFD2FB528u || (magic & 0xFFFFFFF0u) == 0x184D2A50u; // a frame, or a skippable one
    }

    ZSTD_DCtx *m_context = nullptr;
    // 0 once a frame is whole and flushed; an empty entry has no frame at all.
    size_t m_lastResult = 1;
};

} // namespace

bool libraryDecodes(quint16 method) { return method == kBzip2 || method == kLzma || method == kZstd || method == kXz; }

std::unique_ptr<EntryDecoder> makeLibraryDecoder(CompressedInput &input, const EntryCoding &coding)
{
    switch (coding.method) {
    case kBzip2:
        return std::make_unique<Bzip2Decoder>(input);
    case kLzma:
        return std::make_unique<LzmaDecoder>(input, coding);
    case kZstd:
        return std::make_unique<ZstdDecoder>(input);
    case kXz:
        return std::make_unique<XzDecoder>(input);
    default:
        return nullptr;
    }
}
