// Feeds arbitrary bytes to the deflate64 decoder: the first byte picks the
// output piece size, the rest is compressed data. Output is pulled up to
// 16 MiB, the most a short input can claim without slowing the fuzzer.
#include "archive/DecoderTestSupport.h"
#include "archive/EntryDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 piece = (data[0] & 0x80) ? 1 + (data[0] & 0x7F) * 3 : 64 * 1024;
    decodertest::ByteInput input(QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1),
                                                         qsizetype(size - 1)));
    std::unique_ptr<EntryDecoder> decoder = makeDeflate64Decoder(input, EntryCoding{9, 0, 0});
    std::vector<char> out(static_cast<size_t>(piece));
    quint64 total = 0;
    while (total < (quint64(16) << 20)) {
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
    }
    return 0;
}
