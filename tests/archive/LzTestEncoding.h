#pragma once

// What the test-only LZ77 encoders share: a bit writer (least significant
// bit first) and a greedy matcher. Both aim at streams a decoder must read,
// not at good compression.

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace lztest {

class BitWriter
{
public:
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_byte |= uchar(((value >> i) & 1u) << m_used);
            if (++m_used == 8)
                flushByte();
        }
    }
    // A prefix code's bits go out first bit (the code's high bit) first.
    void code(quint32 code, int length, bool inverted = false)
    {
        for (int i = length - 1; i >= 0; --i)
            bits(((code >> i) & 1u) ^ (inverted ? 1u : 0u), 1);
    }
    void alignToByte()
    {
        if (m_used)
            flushByte();
    }
    void bytes(const QByteArray &data)
    {
        alignToByte();
        m_out += data;
    }
    QByteArray finish()
    {
        alignToByte();
        return m_out;
    }

private:
    void flushByte()
    {
        m_out.append(char(m_byte));
        m_byte = 0;
        m_used = 0;
    }
    QByteArray m_out;
    uchar m_byte = 0;
    int m_used = 0;
};

// Canonical codes (shorter first, equal lengths in symbol order) for lengths.
inline std::vector<quint32> canonicalCodes(const std::vector<int> &lengths)
{
    int perLength[17] = {};
    for (int len : lengths)
        ++perLength[len];
    perLength[0] = 0;
    quint32 next[17] = {};
    quint32 code = 0;
    for (int len = 1; len <= 16; ++len) {
        code = (code + quint32(perLength[len - 1])) << 1;
        next[len] = code;
    }
    std::vector<quint32> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        codes[i] = lengths[i] ? next[lengths[i]]++ : 0;
    return codes;
}

struct Token
{
    int length = 0; // 0: a literal
    int distance = 0;
    uchar literal = 0;
};

// Greedy LZ77: at each position the longest match a short hash chain finds.
inline std::vector<Token> greedyTokens(const QByteArray &data, int window, int minMatch, int maxMatch)
{
    constexpr int kHashBits = 15;
    constexpr int kChainSteps = 24;
    const int size = int(data.size());
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    std::vector<int> head(size_t(1) << kHashBits, -1);
    std::vector<int> previous(size_t(size), -1);
    auto hashAt = [&](int i) {
        return ((quint32(bytes[i]) << 10) ^ (quint32(bytes[i + 1]) << 5) ^ bytes[i + 2]) & ((1u << kHashBits) - 1);
    };
    auto insert = [&](int i) {
        if (i + 2 < size) {
            const quint32 h = hashAt(i);
            previous[size_t(i)] = head[h];
            head[h] = i;
        }
    };
    std::vector<Token> tokens;
    int i = 0;
    while (i < size) {
        int bestLength = 0;
        int bestDistance = 0;
        if (i + 2 < size) {
            int candidate = head[hashAt(i)];
            for (int step = 0; candidate >= 0 && i - candidate <= window && step < kChainSteps; ++step) {
                const int limit = std::min(maxMatch, size - i);
                int len = 0;
                while (len < limit && bytes[candidate + len] == bytes[i + len])
                    ++len;
                if (len > bestLength) {
                    bestLength = len;
                    bestDistance = i - candidate;
                }
                candidate = previous[size_t(candidate)];
            }
        }
        if (bestLength >= minMatch) {
            tokens.push_back(Token{bestLength, bestDistance, 0});
            for (int k = 0; k < bestLength; ++k)
                insert(i + k);
            i += bestLength;
        } else {
            tokens.push_back(Token{0, 0, bytes[i]});
            insert(i);
            ++i;
        }
    }
    return tokens;
}

} // namespace lztest
