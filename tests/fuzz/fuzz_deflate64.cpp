// Feeds arbitrary bytes to the deflate64 decoder: the first byte picks the
// output piece size, the rest is compressed data. Output is pulled up to
// 16 MiB, the most a short input can claim without slowing the fuzzer.
#include "archive/DecoderTestSupport.h"
#include "archive/EntryDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 piece = (data[0] & 0x80) ? 1 + (data[0] & 0x7F) * 3 : 64 * 1024;
    const QByteArray compressed =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const decodertest::Decoded d =
        decodertest::decodeAll(makeDeflate64Decoder, compressed, EntryCoding{9, 0, 0}, piece, 1 << 20, 16 << 20);
    if (d.brokeContract)
        __builtin_trap();
    return 0;
}
