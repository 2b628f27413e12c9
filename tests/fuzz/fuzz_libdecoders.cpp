// Feeds arbitrary bytes to the bzip2, LZMA, zstd and xz entry decoders.
// Input: one byte choosing the method (and the piece sizes), four bytes of
// declared size (little-endian), then the entry's compressed data.
#include "archive/LibraryDecoders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class FuzzInput : public CompressedInput
{
public:
    FuzzInput(const uint8_t *data, size_t size, qint64 piece) : m_data(data), m_size(size), m_piece(piece) {}
    qint64 read(char *out, qint64 maxSize) override
    {
        const qint64 n = std::min({maxSize, m_piece, qint64(m_size - m_pos)});
        std::memcpy(out, m_data + m_pos, size_t(n));
        m_pos += size_t(n);
        return n;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    qint64 m_piece;
    size_t m_pos = 0;
};

struct Choice
{
    quint16 method;
    quint16 flags;
};

// LZMA twice: with the end marker (flag bit 1) and bounded by the declared size.
constexpr Choice kChoices[] = {{12, 0}, {14, 0x0002}, {14, 0}, {93, 0}, {95, 0}};
constexpr qint64 kPieces[] = {1, 7, 4096, 65536};

// The caller bounds output by the declared size; a fuzzer only needs enough
// to reach the decoders' later states.
constexpr qint64 kOutputCap = 8 * 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const Choice choice = kChoices[data[0] % std::size(kChoices)];
    const qint64 piece = kPieces[(data[0] / std::size(kChoices)) % std::size(kPieces)];
    const quint32 declared = quint32(data[1]) | quint32(data[2]) << 8 | quint32(data[3]) << 16 | quint32(data[4]) << 24;
    const EntryCoding coding{choice.method, choice.flags, quint64(declared % kOutputCap)};

    FuzzInput input(data + 5, size - 5, piece);
    std::unique_ptr<EntryDecoder> decoder = makeLibraryDecoder(input, coding);
    if (!decoder)
        __builtin_trap();
    std::vector<char> buffer(static_cast<size_t>(std::max<qint64>(piece, 4096)));
    qint64 total = 0;
    for (;;) {
        const qint64 n = decoder->read(buffer.data(), qint64(buffer.size()));
        if (n > qint64(buffer.size()))
            __builtin_trap();
        if (n <= 0) {
            // A failure says why; a clean end says nothing; both stay as they are.
            if ((n < 0) == decoder->error().isEmpty() || decoder->read(buffer.data(), 1) != n)
                __builtin_trap();
            break;
        }
        total += n;
        if (total > kOutputCap)
            break;
    }
    return 0;
}
