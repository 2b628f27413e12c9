#pragma once

#include "archive/EntryDecoder.h"

#include <memory>

// true for the methods read through the system's compression libraries:
// bzip2 (12), LZMA (14), zstd (93) and xz (95).
bool libraryDecodes(quint16 method);

// A decoder for bzip2, LZMA, zstd and xz entries; nullptr for any other
// method. input must outlive the decoder. Bytes after the end of the
// compressed stream make the data malformed. coding.uncompressedSize also
// bounds the LZMA window (no valid match reaches further back than the
// entry is long), so it must be the declared size even with an end marker.
std::unique_ptr<EntryDecoder> makeLibraryDecoder(CompressedInput &input, const EntryCoding &coding);
