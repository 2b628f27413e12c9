// Implode (method 6): LZ77 over a 4 or 8 KiB dictionary with Shannon-Fano
// coded literals, lengths and distances. The stream has no end marker: it
// ends at the declared uncompressed size.
#include "archive/EntryDecoder.h"
#include "archive/LzStream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint16 kFlagBigDictionary = 0x02; // 8 KiB instead of 4 KiB
constexpr quint16 kFlagLiteralTree = 0x04;   // literals coded, matches at least 3 long
constexpr int kMaxDictionary = 8 * 1024;
constexpr int kLengthSymbols = 64;
constexpr int kDistanceSymbols = 64;
constexpr int kLiteralSymbols = 256;
// Length symbol 63 takes one more byte, added on top.
constexpr unsigned kLongLength = 63;
constexpr int kMaxMatch = 3 + 63 + 255;

class ImplodeDecoder final : public LzStreamDecoder
{
public:
    ImplodeDecoder(CompressedInput &input, const EntryCoding &coding)
        : LzStreamDecoder(input, kMaxDictionary, kMaxMatch), m_size(coding.uncompressedSize),
          m_distanceLowBits((coding.flags & kFlagBigDictionary) ? 7 : 6),
          m_literalTree((coding.flags & kFlagLiteralTree) != 0), m_minMatch(m_literalTree ? 3 : 2)
    {
    }

private:
    bool decodeStep(size_t limit) override
    {
        if (!m_treesRead && m_size == 0 && !m_bits.bytesRemain()) {
            // An empty entry may come without trees.
            finish();
            return true;
        }
        if (!m_treesRead) {
            m_treesRead = true;
            return readTrees();
        }
        return decodeCodes(limit);
    }

    bool readTrees()
    {
        if (m_literalTree && !readTree(m_literals, kLiteralSymbols, 10))
            return false;
        return readTree(m_lengths, kLengthSymbols, 8) && readTree(m_distances, kDistanceSymbols, 8);
    }

    // A tree is sent as its code lengths, run-length coded: a byte for the
    // number of runs less one, then per run a byte of (count - 1) << 4 | (length - 1).
    bool readTree(PrefixCodeTable &table, int symbols, int rootBits)
    {
        m_bits.refill();
        const int runs = int(m_bits.take(8)) + 1;
        uchar lengths[kLiteralSymbols] = {};
        int n = 0;
        for (int i = 0; i < runs; ++i) {
            m_bits.refill();
            const unsigned run = m_bits.take(8);
            const int count = int(run >> 4) + 1;
            if (n + count > symbols)
                return malformed("a code tree describes more values than it has");
            std::fill(lengths + n, lengths + n + count, uchar((run & 15) + 1));
            n += count;
        }
        if (m_bits.overrun())
            return truncated();
        if (n < symbols)
            return malformed("a code tree describes fewer values than it has");
        if (!table.build(lengths, symbols, rootBits))
            return malformed("an over-subscribed code tree");
        return true;
    }

    // The codes are sent with every bit inverted.
    bool decodeSymbol(const PrefixCodeTable &table, unsigned &symbol)
    {
        const quint32 entry = table.lookup(~m_bits.peek());
        const int length = PrefixCodeTable::entryLength(entry);
        if (length == 0)
            return false;
        m_bits.drop(length);
        symbol = PrefixCodeTable::entrySymbol(entry);
        return true;
    }

    // One refill covers the longest token: a flag bit, 7 distance bits, two
    // codes of up to 16 bits and a length byte.
    bool decodeCodes(size_t limit)
    {
        uchar *const buffer = m_window.data();
        size_t pos = m_window.position();
        const size_t end = pos + size_t(std::min<quint64>(m_size - m_window.totalAt(pos), limit - pos));
        bool ok = true;
        while (pos < end) {
            m_bits.refill();
            if (m_bits.take(1)) {
                unsigned literal = 0;
                if (!m_literalTree) {
                    literal = m_bits.take(8);
                } else if (!decodeSymbol(m_literals, literal)) {
                    ok = malformed("an invalid literal code");
                    break;
                }
                buffer[pos++] = uchar(literal);
                continue;
            }
            const unsigned low = m_bits.take(m_distanceLowBits);
            unsigned high = 0;
            unsigned length = 0;
            if (!decodeSymbol(m_distances, high) || !decodeSymbol(m_lengths, length)) {
                ok = malformed("an invalid distance or length code");
                break;
            }
            if (length == kLongLength)
                length += m_bits.take(8);
            length += unsigned(m_minMatch);
            const size_t distance = (size_t(high) << m_distanceLowBits | low) + 1;
            if (m_bits.overrun())
                break;
            const quint64 total = m_window.totalAt(pos);
            if (total + length > m_size) {
                ok = malformed("a match running past the declared size");
                break;
            }
            // PKZIP's imploder reads its dictionary as zeros before the data
            // start, and its archives may copy from there: those bytes are zeros.
            if (distance > total) {
                const size_t zeros = std::min<size_t>(length, size_t(distance - total));
                std::memset(buffer + pos, 0, zeros);
                pos += zeros;
                length -= unsigned(zeros);
                if (length == 0)
                    continue; // copyMatch reads a whole word even for nothing
            }
            copyMatch(buffer + pos, distance, length);
            pos += length;
        }
        m_window.setPosition(pos);
        if (ok && !m_bits.overrun() && m_window.totalAt(pos) == m_size)
            finish();
        return ok;
    }

    const quint64 m_size;
    const int m_distanceLowBits;
    const bool m_literalTree;
    const int m_minMatch;
    bool m_treesRead = false;
    PrefixCodeTable m_literals;
    PrefixCodeTable m_lengths;
    PrefixCodeTable m_distances;
};

} // namespace

std::unique_ptr<EntryDecoder> makeImplodeDecoder(CompressedInput &input, const EntryCoding &coding)
{
    return std::make_unique<ImplodeDecoder>(input, coding);
}
