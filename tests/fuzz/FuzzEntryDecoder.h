#pragma once

// What every entry decoder target does with its input: a small header picks
// the coding, the rest is served as compressed data in odd pieces, and the
// output is pulled in odd pieces until the decoder ends or fails.

#include "archive/EntryDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class FuzzInput final : public CompressedInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    qint64 read(char *out, qint64 maxSize) override
    {
        // Pieces of 1 to 1,000 bytes, so block edges fall anywhere.
        const size_t n = std::min({size_t(maxSize), m_size - m_pos, size_t(1 + (m_pos * 7919) % 1000)});
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return qint64(n);
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

inline quint64 declaredSize(const uint8_t *header)
{
    const quint32 raw = quint32(header[0]) | quint32(header[1]) << 8 | quint32(header[2]) << 16
                        | quint32(header[3]) << 24;
    return raw % ((1u << 20) + 1);
}

template <typename Make>
int fuzzEntryDecoder(const uint8_t *data, size_t size, size_t headerSize, Make make)
{
    if (size < headerSize)
        return 0;
    FuzzInput input(data + headerSize, size - headerSize);
    const auto decoder = make(input, data);
    const quint64 declared = declaredSize(data);
    std::vector<char> buffer(65536);
    quint64 total = 0;
    for (int round = 0;; ++round) {
        const qint64 want = round % 3 == 0 ? 1 : round % 3 == 1 ? 777 : 65536;
        const qint64 got = decoder->read(buffer.data(), want);
        if (got < 0) {
            if (decoder->error().isEmpty())
                __builtin_trap();
            break;
        }
        if (got > want)
            __builtin_trap();
        total += quint64(got);
        // Never past the declared size, and a clean end only there.
        if (total > declared || (got == 0 && total != declared))
            __builtin_trap();
        if (got == 0)
            break;
    }
    return 0;
}
