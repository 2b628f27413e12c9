// Feeds arbitrary bytes to the implode decoder: the first byte picks the
// flags (dictionary size, literal tree) and the output piece size, the next
// three the declared size (capped near 1 MiB), the rest is compressed data.
#include "archive/DecoderTestSupport.h"
#include "archive/EntryDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    EntryCoding coding;
    coding.method = 6;
    coding.flags = quint16(data[0] & 0x06);
    coding.uncompressedSize = (quint64(data[1]) | quint64(data[2]) << 8 | quint64(data[3]) << 16) % ((1u << 20) + 1);
    const qint64 piece = (data[0] & 0x80) ? 1 + (data[0] & 0x38) : 64 * 1024;

    const QByteArray compressed =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    const decodertest::Decoded d = decodertest::decodeAll(makeImplodeDecoder, compressed, coding, piece);
    // The stream stops at the declared size, never past it.
    if (d.brokeContract || quint64(d.data.size()) > coding.uncompressedSize)
        __builtin_trap();
    return 0;
}
