// Feeds arbitrary bytes to the reduce decoder: the first four give the
// declared size (at most 1 MiB), the fifth the factor, the rest is the
// compressed data.
#include "fuzz/FuzzEntryDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzEntryDecoder(data, size, /*headerSize=*/5, [](CompressedInput &input, const uint8_t *header) {
        return makeReduceDecoder(input, EntryCoding{quint16(2 + header[4] % 4), 0, declaredSize(header)});
    });
}
