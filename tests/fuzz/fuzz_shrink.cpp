// Feeds arbitrary bytes to the shrink decoder: the first four give the
// declared size (at most 1 MiB), the rest is the compressed data.
#include "fuzz/FuzzEntryDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzEntryDecoder(data, size, /*headerSize=*/4, [](CompressedInput &input, const uint8_t *header) {
        return makeShrinkDecoder(input, EntryCoding{1, 0, declaredSize(header)});
    });
}
