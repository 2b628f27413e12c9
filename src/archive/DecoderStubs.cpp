/*
 * Factories for five compression methods, each ignoring its input and coding and handing back a
 * null decoder, so a caller must check the pointer before decoding with it.
 */
#include "archive/EntryDecoder.h"
#include "archive/LibraryDecoders.h"

// Until a method has its decoder, its entries read as not supported.

std::unique_ptr<EntryDecoder> makeShrinkDecoder(CompressedInput &, const EntryCoding &) { return nullptr; }

std::unique_ptr<EntryDecoder> makeReduceDecoder(CompressedInput &, const EntryCoding &) { return nullptr; }

std::unique_ptr<EntryDecoder> makeImplodeDecoder(CompressedInput &, const EntryCoding &) { return nullptr; }

std::unique_ptr<EntryDecoder> makeDeflate64Decoder(CompressedInput &, const EntryCoding &) { return nullptr; }

// The library factory answers null for every coding, whatever method it names.
std::unique_ptr<EntryDecoder> makeLibraryDecoder(CompressedInput &, const EntryCoding &) { return nullptr; }
