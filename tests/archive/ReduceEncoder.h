#pragma once

// A small reduce (methods 2-5) encoder for tests and benchmarks: greedy
// matches through a one-entry hash, then each intermediate byte coded by the
// follower set of the byte before it.

#include "archive/LsbBitWriter.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

struct ReduceOptions
{
    int factor = 4;        // 1-4: method factor + 1
    bool followers = true; // false: every follower set empty, each byte sent whole
    bool matches = true;   // false: literals and escaped 144s only
    int maxDistance = 0;   // 0: as far as the factor reaches
};

namespace reduce_encoder {

constexpr uchar kEscape = 144;

// The intermediate stream: literals, 144 0 for the byte 144, and
// 144 V [extra length] distance-low for a match.
inline std::vector<uchar> lzBytes(const QByteArray &data, const ReduceOptions &options)
{
    const int factor = options.factor;
    const int lengthMask = 0x7F >> (factor - 1);
    const qsizetype reach = qsizetype(256) << factor;
    const qsizetype maxDistance = options.maxDistance > 0 ? std::min<qsizetype>(options.maxDistance, reach) : reach;
    const qsizetype maxLength = lengthMask + 255 + 3;
    const auto *in = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype size = data.size();

    std::vector<uchar> out;
    std::vector<qsizetype> head(1 << 14, -1);
    auto hash = [&](qsizetype i) { return ((in[i] << 8 ^ in[i + 1] << 4 ^ in[i + 2]) * 2654435761u) >> 18 & 0x3FFF; };

    qsizetype i = 0;
    while (i < size) {
        qsizetype bestLength = 0;
        qsizetype bestDistance = 0;
        if (options.matches && i + 3 <= size) {
            const quint32 h = hash(i);
            const qsizetype candidate = head[h];
            head[h] = i;
            if (candidate >= 0 && i - candidate <= maxDistance) {
                qsizetype length = 0;
                while (i + length < size && length < maxLength && in[candidate + length] == in[i + length])
                    ++length;
                bestLength = length;
                bestDistance = i - candidate;
            }
        }
        // Length 3 within 256 bytes would need the byte 0 after the escape,
        // which means the byte 144 itself.
        const bool usable = bestLength >= 4 || (bestLength == 3 && bestDistance > 256);
        if (!usable) {
            out.push_back(in[i]);
            if (in[i] == kEscape)
                out.push_back(0);
            ++i;
            continue;
        }
        const qsizetype extra = bestLength - 3;
        const qsizetype d = bestDistance - 1;
        out.push_back(kEscape);
        out.push_back(uchar((d >> 8) << (8 - factor) | std::min<qsizetype>(extra, lengthMask)));
        if (extra >= lengthMask)
            out.push_back(uchar(extra - lengthMask));
        out.push_back(uchar(d & 0xFF));
        for (qsizetype k = 1; k < bestLength && i + k + 3 <= size; ++k)
            head[hash(i + k)] = i + k;
        i += bestLength;
    }
    return out;
}

inline int indexBits(int count) { return count <= 2 ? 1 : std::bit_width(unsigned(count - 1)); }

} // namespace reduce_encoder

inline QByteArray reduceEncode(const QByteArray &data, ReduceOptions options = {})
{
    using namespace reduce_encoder;
    const std::vector<uchar> bytes = lzBytes(data, options);

    // Each byte's most frequent followers, up to 32.
    std::array<std::vector<uchar>, 256> sets;
    if (options.followers) {
        std::vector<quint32> pairs(256 * 256);
        int last = 0;
        for (uchar b : bytes) {
            ++pairs[last * 256 + b];
            last = b;
        }
        for (int p = 0; p < 256; ++p) {
            std::vector<int> order;
            for (int b = 0; b < 256; ++b) {
                if (pairs[p * 256 + b] > 0)
                    order.push_back(b);
            }
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return pairs[p * 256 + a] > pairs[p * 256 + b]; });
            for (int k = 0; k < int(order.size()) && k < 32; ++k)
                sets[p].push_back(uchar(order[k]));
        }
    }

    LsbBitWriter bits;
    for (int set = 255; set >= 0; --set) {
        bits.put(quint32(sets[set].size()), 6);
        for (uchar b : sets[set])
            bits.put(b, 8);
    }
    int last = 0;
    for (uchar b : bytes) {
        const std::vector<uchar> &set = sets[last];
        const auto found = std::find(set.begin(), set.end(), b);
        if (set.empty()) {
            bits.put(b, 8);
        } else if (found == set.end()) {
            bits.put(1, 1);
            bits.put(b, 8);
        } else {
            bits.put(0, 1);
            bits.put(quint32(found - set.begin()), indexBits(int(set.size())));
        }
        last = b;
    }
    return bits.finish();
}
