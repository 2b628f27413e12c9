// Feeds arbitrary bytes to the implode decoder: the first byte picks the
// flags (dictionary size, literal tree) and the output piece size, the next
// three the declared size (capped near 1 MiB), the rest is compressed data.
#include "archive/DecoderTestSupport.h"
#include "archive/EntryDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    EntryCoding coding;
    coding.method = 6;
    coding.flags = quint16(data[0] & 0x06);
    coding.uncompressedSize = (quint64(data[1]) | quint64(data[2]) << 8 | quint64(data[3]) << 16) % ((1u << 20) + 1);
    const qint64 piece = (data[0] & 0x80) ? 1 + (data[0] & 0x38) : 64 * 1024;

    decodertest::ByteInput input(QByteArray::fromRawData(reinterpret_cast<const char *>(data + 4),
                                                         qsizetype(size - 4)));
    std::unique_ptr<EntryDecoder> decoder = makeImplodeDecoder(input, coding);
    std::vector<char> out(static_cast<size_t>(piece));
    quint64 total = 0;
    while (true) {
        const qint64 n = decoder->read(out.data(), piece);
        if (n < 0) {
            if (decoder->error().isEmpty())
                __builtin_trap();
            break;
        }
        if (n > piece)
            __builtin_trap();
        if (n == 0)
            break;
        total += quint64(n);
        // The stream stops at the declared size, never past it.
        if (total > coding.uncompressedSize)
            __builtin_trap();
    }
    return 0;
}
