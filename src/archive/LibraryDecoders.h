#pragma once

#include "archive/EntryDecoder.h"

#include <memory>

// Methods read through system libraries (bzip2, LZMA, Zstandard, xz);
// nullptr for a method none of them reads.
std::unique_ptr<EntryDecoder> makeLibraryDecoder(CompressedInput &input, const EntryCoding &coding);
