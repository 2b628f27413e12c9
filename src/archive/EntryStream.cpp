/*
 * Serves one central directory record as a read-only QIODevice of its decoded content. open()
 * refuses encrypted entries and data that run past the archive, then builds an Input over just the
 * record's compressed bytes and chooses a decoder by method. readData() pulls decoded bytes, never
 * more than the declared size, and folds them into a running CRC-32. When the declared size is
 * reached it calls finish(), which checks for surplus data and compares the CRC and the signed
 * data descriptor. The first failure sticks in m_outcome and the error string until the next
 * open(), and drain() pushes a whole entry through a sink.
 */
#include "archive/EntryStream.h"

#include "archive/EntryDecoder.h"
#include "archive/LibraryDecoders.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Bit 0 of the general purpose flags, which open() tests for both traditional and strong
// encryption.
constexpr quint16 kEncryptedFlag = 0x0001;
// 64 KiB: the upper bound for the inflate input buffer and for drain()'s output buffer.
constexpr qint64 kInputChunk = 64 * 1024;

// Extends a running zlib CRC-32; crcOf(0, nullptr, 0) yields the starting value that open()
// stores.
quint32 crcOf(quint32 crc, const char *data, qint64 length)
{
    return quint32(::crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(length)));
}

// Eight zero-padded lowercase hex digits, so 0x1a2b prints as "00001a2b" in mismatch messages.
QString hex8(quint32 value) { return u"%1"_s.arg(value, 8, 16, QLatin1Char('0')); }

// Method 0: the compressed bytes are the content.
class StoredDecoder : public EntryDecoder
{
public:
    explicit StoredDecoder(CompressedInput &input) : m_input(input) {}

    // Passes the compressed bytes straight through; Input's 0 at the end of the span is this
    // decoder's clean end.
    qint64 read(char *out, qint64 maxSize) override
    {
        const qint64 n = m_input.read(out, maxSize);
        return n < 0 ? fail(u"the archive could not be read"_s) : n;
    }

private:
    CompressedInput &m_input;
};

// Method 8 through zlib's raw inflate.
class InflateDecoder : public EntryDecoder
{
public:
    // Small entries, the most of a DOS collection, get a buffer of their size.
    InflateDecoder(CompressedInput &input, quint64 compressedSize)
        : m_input(input), m_buffer(size_t(std::clamp<quint64>(compressedSize, 1, kInputChunk)))
    {
    }
    // inflateEnd runs only when inflateInit2 succeeded, since a z_stream that was never
    // initialised must not be ended.
    ~InflateDecoder() override
    {
        if (m_ready)
            inflateEnd(&m_z);
    }
    InflateDecoder(const InflateDecoder &) = delete;
    InflateDecoder &operator=(const InflateDecoder &) = delete;

    qint64 read(char *out, qint64 maxSize) override
    {
        // Initialised on the first read rather than in the constructor, so a failure surfaces as
        // -1 with error() set.
        if (!m_ready) {
            // Raw deflate data, no zlib wrapper, as ZIP stores it.
            if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
                return fail(u"out of memory"_s);
            m_ready = true;
        }
        // After Z_STREAM_END every further read returns 0, which is what finish()'s one-byte probe
        // expects at a clean end.
        if (m_ended || maxSize <= 0)
            return 0;
        // avail_out is a uInt, so a larger request is cut to what zlib can take in one call.
        const uInt room = uInt(std::min<qint64>(maxSize, std::numeric_limits<uInt>::max()));
        m_z.next_out = reinterpret_cast<Bytef *>(out);
        m_z.avail_out = room;
        // Loops until at least one byte is written or the stream ends: inflate may consume a block
        // header and produce nothing, and returning 0 then would look like a clean end.
        while (m_z.avail_out == room) {
            if (m_z.avail_in == 0 && !m_inputDone) {
                const qint64 n = m_input.read(m_buffer.data(), qint64(m_buffer.size()));
                if (n < 0)
                    return fail(u"the archive could not be read"_s);
                // Input returns 0 only once the record's compressed bytes are used up, so no
                // refill is tried after that.
                m_inputDone = n == 0;
                m_z.next_in = reinterpret_cast<Bytef *>(m_buffer.data());
                m_z.avail_in = uInt(n);
            }
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            // No progress possible: with all input taken, the data ended inside the stream.
            if (rc == Z_BUF_ERROR && m_inputDone && m_z.avail_in == 0)
                return fail(u"the deflate stream is cut short"_s);
            // Z_BUF_ERROR with input still pending only means another round is needed; anything
            // else, such as Z_DATA_ERROR, is malformed data.
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return fail(u"malformed deflate data"_s);
        }
        return qint64(room - m_z.avail_out);
    }

private:
    CompressedInput &m_input;
    std::vector<char> m_buffer;
    z_stream m_z{};
    bool m_ready = false;
    bool m_ended = false;
    bool m_inputDone = false;
};

// Returns null when no decoder takes the method; open() then reports it as unsupported, naming the
// method when methodName knows it.
std::unique_ptr<EntryDecoder> makeDecoder(CompressedInput &input, const CentralRecord &r)
{
    // Declares nothing and holds nothing (some writers mark such a folder as
    // deflated): there is no stream to decode, whatever the method says.
    if (r.method == 0 || (r.compressedSize == 0 && r.uncompressedSize == 0))
        return std::make_unique<StoredDecoder>(input);
    // The size goes to our own decoders because methods without an end marker stop there; inflate
    // needs only the compressed size, to size its buffer.
    const EntryCoding coding{r.method, r.flags, r.uncompressedSize};
    switch (r.method) {
    case 1:
        return makeShrinkDecoder(input, coding);
    case 2:
    case 3:
    case 4:
    case 5:
        return makeReduceDecoder(input, coding);
    case 6:
        return makeImplodeDecoder(input, coding);
    case 8:
        return std::make_unique<InflateDecoder>(input, r.compressedSize);
    case 9:
        return makeDeflate64Decoder(input, coding);
    default:
        return makeLibraryDecoder(input, coding);
    }
}

} // namespace

// The record's compressed bytes, never one beyond them.
class EntryStream::Input : public CompressedInput
{
public:
    Input(QIODevice &device, quint64 start, quint64 length) : m_device(device), m_next(start), m_left(length) {}

    qint64 read(char *out, qint64 maxSize) override
    {
        // Clamps the request to what remains: with 10 bytes left and 65536 asked, 10 are read and
        // the next call returns 0.
        const qint64 want = qint64(std::min<quint64>(m_left, quint64(std::max<qint64>(maxSize, 0))));
        if (want == 0)
            return 0;
        // Seeks before every read because the same archive device can be read by several streams
        // in turn; a short read counts as failure.
        if (!m_device.seek(qint64(m_next)) || m_device.read(out, want) != want)
            return -1;
        m_next += quint64(want);
        m_left -= quint64(want);
        return want;
    }

private:
    QIODevice &m_device;
    quint64 m_next;
    quint64 m_left;
};

// The name keeps backslash separators so that error messages match the listing style.
EntryStream::EntryStream(QIODevice &archive, const CentralRecord &record, QObject *parent)
    : QIODevice(parent), m_archive(archive), m_record(record), m_name(record.name)
{
    m_name.replace(u'/', u'\\');
}

EntryStream::~EntryStream() = default;

// Empty for unknown methods, which open() then reports by number alone.
QString EntryStream::methodName(quint16 method)
{
    switch (method) {
    case 0:
        return u"stored"_s;
    case 1:
        return u"shrink"_s;
    case 2:
    case 3:
    case 4:
    case 5:
        return u"reduce"_s;
    case 6:
        return u"implode"_s;
    case 7:
        return u"tokenize"_s;
    case 8:
        return u"deflate"_s;
    case 9:
        return u"deflate64"_s;
    case 10:
        return u"PKWARE DCL implode"_s;
    case 12:
        return u"bzip2"_s;
    case 14:
        return u"LZMA"_s;
    case 18:
        return u"IBM TERSE"_s;
    case 19:
        return u"IBM LZ77"_s;
    case 93:
        return u"Zstandard"_s;
    case 94:
        return u"MP3"_s;
    case 95:
        return u"xz"_s;
    case 96:
        return u"JPEG"_s;
    case 97:
        return u"WavPack"_s;
    case 98:
        return u"PPMd"_s;
    case 99:
        return u"AES encryption"_s;
    default:
        return QString();
    }
}

// Only the first failure sets the outcome and message, and the message is prefixed with the entry
// name; -1 lets readData return it directly.
qint64 EntryStream::fail(EntryOutcome outcome, const QString &why)
{
    if (m_outcome == EntryOutcome::Ok) {
        m_outcome = outcome;
        setErrorString(m_name + u": "_s + why);
    }
    return -1;
}

bool EntryStream::refuse(EntryOutcome outcome, const QString &why)
{
    fail(outcome, why);
    return false;
}

bool EntryStream::open(OpenMode mode)
{
    // Only ReadOnly is accepted, optionally with Unbuffered or Text.
    if ((mode & ~(QIODevice::Unbuffered | QIODevice::Text)) != QIODevice::ReadOnly) {
        setErrorString(m_name + u": an entry is read only"_s);
        return false;
    }
    // Every open starts afresh, so a reopened stream decodes again from the first byte.
    m_outcome = EntryOutcome::Ok;
    m_produced = 0;
    m_crc = crcOf(0, nullptr, 0);
    m_finished = false;
    m_decoder.reset();
    m_input.reset();

    const CentralRecord &r = m_record;
    // Traditional and strong encryption alike: without the password the data
    // say nothing about whether they are sound.
    if (r.flags & kEncryptedFlag)
        return refuse(EntryOutcome::Unsupported, u"encrypted"_s);
    const qint64 archiveSize = m_archive.size();
    // Subtracting instead of adding avoids overflow: for a 1000-byte archive with dataOffset 900,
    // a compressedSize of 200 exceeds the 100 bytes left and is refused. Sequential devices are
    // refused because Input seeks.
    if (!m_archive.isOpen() || m_archive.isSequential() || archiveSize < 0 || r.dataOffset > quint64(archiveSize)
        || r.compressedSize > quint64(archiveSize) - r.dataOffset)
        return refuse(EntryOutcome::Bad, u"the data run past the end of the archive"_s);
    m_input = std::make_unique<Input>(m_archive, r.dataOffset, r.compressedSize);
    m_decoder = makeDecoder(*m_input, r);
    if (!m_decoder) {
        const QString name = methodName(r.method);
        return refuse(EntryOutcome::Unsupported,
                      name.isEmpty() ? u"compression method %1 is not supported"_s.arg(r.method)
                                     : u"compression method %1 (%2) is not supported"_s.arg(r.method).arg(name));
    }
    // Unbuffered: every read goes to readData(), so the check at the end
    // comes before the last piece is handed out.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// With the decoder gone, readData returns -1 until the next open().
void EntryStream::close()
{
    QIODevice::close();
    m_decoder.reset();
    m_input.reset();
}

// The declared size, capped at the largest qint64.
qint64 EntryStream::size() const
{
    return qint64(std::min<quint64>(m_record.uncompressedSize, quint64(std::numeric_limits<qint64>::max())));
}

// A failed stream also reports its end, so readers stop looping.
bool EntryStream::atEnd() const { return m_finished || m_outcome != EntryOutcome::Ok || !isOpen(); }

bool EntryStream::finish()
{
    // One byte more must find the end: the declared size is where the data stop.
    char probe = 0;
    // The decoder returns 0 here only at a clean end of its stream; any byte means the data exceed
    // the declared size.
    const qint64 more = m_decoder->read(&probe, 1);
    if (more > 0)
        return refuse(EntryOutcome::Bad, u"the data go on past the declared %1 bytes"_s.arg(m_record.uncompressedSize));
    if (more < 0)
        return refuse(EntryOutcome::Bad, m_decoder->error());
    if (m_crc != m_record.crc)
        return refuse(EntryOutcome::Bad,
                      u"the CRC-32 is %1, the directory says %2"_s.arg(hex8(m_crc), hex8(m_record.crc)));
    // A descriptor whose signature shows it is there speaks for the data too;
    // its sizes count only when read at the width the writer used.
    if (m_record.hasDataDescriptor && m_record.descriptorSigned) {
        if (m_record.descriptorCrc != m_crc)
            return refuse(EntryOutcome::Bad, u"the CRC-32 is %1, the data descriptor says %2"_s.arg(
                                                 hex8(m_crc), hex8(m_record.descriptorCrc)));
        if (m_record.descriptorCompressedSize == m_record.compressedSize
            && m_record.descriptorUncompressedSize != m_produced)
            return refuse(
                EntryOutcome::Bad,
                u"%1 bytes, the data descriptor says %2"_s.arg(m_produced).arg(m_record.descriptorUncompressedSize));
    }
    m_finished = true;
    return true;
}

// Returns -1 after any failure or once close() has dropped the decoder.
qint64 EntryStream::readData(char *data, qint64 maxSize)
{
    if (m_outcome != EntryOutcome::Ok || !m_decoder)
        return -1;
    if (m_finished || maxSize <= 0)
        return 0;
    const quint64 declared = m_record.uncompressedSize;
    // A zero-size entry goes straight to finish() on its first read.
    if (m_produced == declared)
        return finish() ? 0 : -1;
    // Caps the request at the declared size: declared 100, produced 90 and maxSize 65536 ask the
    // decoder for 10.
    const qint64 want = qint64(std::min<quint64>(quint64(maxSize), declared - m_produced));
    const qint64 n = m_decoder->read(data, want);
    if (n < 0)
        return fail(EntryOutcome::Bad,
                    m_decoder->error().isEmpty() ? u"the data cannot be decoded"_s : m_decoder->error());
    // A decoder ending before the declared size means the data are short.
    if (n == 0)
        return fail(EntryOutcome::Bad, u"the data end after %1 of %2 bytes"_s.arg(m_produced).arg(declared));
    m_crc = crcOf(m_crc, data, n);
    m_produced += quint64(n);
    // Checks the piece that completes the entry before handing it out, so a bad CRC turns that
    // read into -1.
    if (m_produced == declared && !finish())
        return -1;
    return n;
}

// Opens the stream if needed; an open that fails returns the outcome it recorded.
EntryOutcome EntryStream::drain(const Sink &sink)
{
    if (!isOpen() && !open(QIODevice::ReadOnly))
        return m_outcome;
    // Sized to the entry but kept between 1 and 64 KiB, so an empty entry still gets a usable
    // buffer.
    std::vector<char> buffer(size_t(std::clamp<quint64>(m_record.uncompressedSize, 1, kInputChunk)));
    while (true) {
        const qint64 n = read(buffer.data(), qint64(buffer.size()));
        // A -1 that left the outcome at Ok, such as a read on a stream that is not open, is still
        // reported as Bad.
        if (n < 0)
            return m_outcome == EntryOutcome::Ok ? EntryOutcome::Bad : m_outcome;
        if (n == 0)
            break;
        if (sink)
            sink(buffer.data(), n);
    }
    // Only an end that passed finish() keeps Ok; any other 0 counts as Bad.
    return m_finished ? m_outcome : EntryOutcome::Bad;
}
