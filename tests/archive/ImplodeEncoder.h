#pragma once

// A test-only implode encoder: greedy matches and fixed code trees whose
// lengths vary (one short code, two long ones), so the decoder meets runs of
// several lengths in each tree description and codes of three lengths.

#include "archive/LzTestEncoding.h"

#include <QByteArray>

#include <vector>

namespace implodetest {

struct Variant
{
    bool bigDictionary = false; // general purpose bit 1: 8 KiB, 7 low distance bits
    bool literalTree = false;   // bit 2: literals coded, minimum match 3

    quint16 flags() const { return quint16((bigDictionary ? 0x02 : 0) | (literalTree ? 0x04 : 0)); }
    int dictionary() const { return bigDictionary ? 8192 : 4096; }
    int lowBits() const { return bigDictionary ? 7 : 6; }
    int minMatch() const { return literalTree ? 3 : 2; }
    int maxMatch() const { return minMatch() + 63 + 255; }
};

// One symbol (count - 3 of them) length k-1, two length k+1, the rest k:
// a complete code for 2^k symbols.
inline std::vector<int> treeLengths(int symbols, int k, int shortSymbol)
{
    std::vector<int> lengths(size_t(symbols), k);
    lengths[size_t(shortSymbol)] = k - 1;
    lengths[size_t(symbols - 2)] = k + 1;
    lengths[size_t(symbols - 1)] = k + 1;
    return lengths;
}

// Writes tokens; a test can send any token, a hostile one included.
class Writer
{
public:
    explicit Writer(Variant variant)
        : m_variant(variant), m_literalLengths(treeLengths(256, 8, ' ')), m_lengthLengths(treeLengths(64, 6, 0)),
          m_distanceLengths(treeLengths(64, 6, 0)), m_literalCodes(lztest::canonicalCodes(m_literalLengths)),
          m_lengthCodes(lztest::canonicalCodes(m_lengthLengths)),
          m_distanceCodes(lztest::canonicalCodes(m_distanceLengths))
    {
        if (variant.literalTree)
            writeTree(m_literalLengths);
        writeTree(m_lengthLengths);
        writeTree(m_distanceLengths);
    }

    void literal(uchar byte)
    {
        m_out.bits(1, 1);
        if (m_variant.literalTree)
            m_out.code(m_literalCodes[byte], m_literalLengths[byte], true);
        else
            m_out.bits(byte, 8);
    }
    void match(int distance, int length)
    {
        m_out.bits(0, 1);
        const int d = distance - 1;
        m_out.bits(quint32(d) & ((1u << m_variant.lowBits()) - 1), m_variant.lowBits());
        const int high = d >> m_variant.lowBits();
        m_out.code(m_distanceCodes[size_t(high)], m_distanceLengths[size_t(high)], true);
        const int l = length - m_variant.minMatch();
        const int symbol = l < 63 ? l : 63;
        m_out.code(m_lengthCodes[size_t(symbol)], m_lengthLengths[size_t(symbol)], true);
        if (symbol == 63)
            m_out.bits(quint32(l - 63), 8);
    }
    QByteArray finish() { return m_out.finish(); }

private:
    void writeTree(const std::vector<int> &lengths)
    {
        std::vector<quint32> runs;
        for (size_t i = 0; i < lengths.size();) {
            size_t j = i;
            while (j < lengths.size() && lengths[j] == lengths[i] && j - i < 16)
                ++j;
            runs.push_back(quint32(j - i - 1) << 4 | quint32(lengths[i] - 1));
            i = j;
        }
        m_out.bits(quint32(runs.size() - 1), 8);
        for (quint32 run : runs)
            m_out.bits(run, 8);
    }

    Variant m_variant;
    std::vector<int> m_literalLengths, m_lengthLengths, m_distanceLengths;
    std::vector<quint32> m_literalCodes, m_lengthCodes, m_distanceCodes;
    lztest::BitWriter m_out;
};

inline QByteArray encode(const QByteArray &data, Variant variant)
{
    Writer writer(variant);
    for (const lztest::Token &t :
         lztest::greedyTokens(data, variant.dictionary(), variant.minMatch(), variant.maxMatch())) {
        if (t.length)
            writer.match(t.distance, t.length);
        else
            writer.literal(t.literal);
    }
    return writer.finish();
}

} // namespace implodetest
