// Deflate64 (method 9): deflate with a 64 KiB window, length code 285 taking
// 16 extra bits over a base of 3, and distance codes 30 and 31 in use.
#include "archive/EntryDecoder.h"
#include "archive/LzStream.h"

#include <algorithm>

namespace {

// Distance code 31 reaches 49153 + 16383 = 65536 bytes back, so the window must hold the whole 64
// KiB.
constexpr int kWindowSize = 64 * 1024;
// The longest single copy, 65538 bytes, handed to the base decoder along with the window size.
constexpr int kMaxMatch = 3 + 0xFFFF; // code 285 with all 16 extra bits set
constexpr int kMaxLiteralCodes = 286; // 286 and 287 never occur, even in the fixed code
constexpr int kMaxDistanceCodes = 32;
// Root widths passed to build for the literal/length and distance tables.
constexpr int kLiteralRootBits = 10;
constexpr int kDistanceRootBits = 8;
constexpr int kEndOfBlock = 256;

// Indexed by the length symbol minus 257; for example, symbol 265 is index 8, base 11 with 1 extra
// bit, so lengths 11 or 12.
constexpr quint16 kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr uchar kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Indexed by the distance symbol; for example, symbol 4 is base 5 with 1 extra bit, so distances 5
// or 6; entries 30 and 31 exist only in Deflate64.
constexpr quint32 kDistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                       49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                       2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uchar kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                      7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block sends the code lengths of its code-length code.
constexpr uchar kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Driven through decodeStep, which runs one step of the current state per call: a block header, a
// stored block's bytes, or coded symbols until the limit or the block's end.
class Deflate64Decoder final : public LzStreamDecoder
{
public:
    explicit Deflate64Decoder(CompressedInput &input) : LzStreamDecoder(input, kWindowSize, kMaxMatch) {}

private:
    enum class State { BlockHeader, Stored, Codes };

    // Each state's handler writes at most up to limit in the window, and the answer is that
    // handler's result.
    bool decodeStep(size_t limit) override
    {
        switch (m_state) {
        case State::BlockHeader:
            return readBlockHeader();
        case State::Stored:
            return copyStored(limit);
        case State::Codes:
            return decodeCodes(limit);
        }
        return false;
    }

    // After the final block, finish is called; otherwise the next step reads another header.
    void endBlock()
    {
        if (m_finalBlock)
            finish();
        m_state = State::BlockHeader;
    }

    // A header is one bit for "final" and two bits for the type; a stored block then skips to a
    // byte boundary and gives LEN and its complement, so LEN 0x0005 needs 0xFFFA.
    bool readBlockHeader()
    {
        m_bits.refill();
        m_finalBlock = m_bits.take(1) != 0;
        switch (m_bits.take(2)) {
        case 0: {
            m_bits.alignToByte();
            m_bits.refill();
            const unsigned length = m_bits.take(16);
            const unsigned complement = m_bits.take(16);
            if (m_bits.overrun())
                return truncated();
            if (length != (~complement & 0xFFFFu))
                return malformed("a stored block's length does not match its complement");
            m_storedLeft = length;
            m_state = State::Stored;
            return true;
        }
        case 1:
            useFixedCodes();
            m_state = State::Codes;
            return true;
        case 2:
            if (!readDynamicCodes())
                return false;
            m_state = State::Codes;
            return true;
        default:
            return malformed("a block of the reserved type 3");
        }
    }

    // The fixed code gives symbols 0-143 eight bits, 144-255 nine, 256-279 seven and 280-287
    // eight; all 32 distance codes get five bits, so 30 and 31 stay decodable.
    void useFixedCodes()
    {
        uchar lengths[288];
        std::fill(lengths, lengths + 144, uchar(8));
        std::fill(lengths + 144, lengths + 256, uchar(9));
        std::fill(lengths + 256, lengths + 280, uchar(7));
        std::fill(lengths + 280, lengths + 288, uchar(8));
        m_literals.build(lengths, 288, kLiteralRootBits);
        std::fill(lengths, lengths + kMaxDistanceCodes, uchar(5));
        m_distances.build(lengths, kMaxDistanceCodes, kDistanceRootBits);
    }

    // The counts decode to 257-288 literal/length codes, 1-32 distance codes and 4-19 code-length
    // codes; only the literal count can exceed its table and needs a check.
    bool readDynamicCodes()
    {
        m_bits.refill();
        const int literalCount = int(m_bits.take(5)) + 257;
        const int distanceCount = int(m_bits.take(5)) + 1;
        const int codeLengthCount = int(m_bits.take(4)) + 4;
        if (literalCount > kMaxLiteralCodes)
            return malformed("a block declares more than 286 literal/length codes");

        // Code lengths the block does not send stay zero, meaning unused.
        uchar codeLengthLengths[19] = {};
        for (int i = 0; i < codeLengthCount; ++i) {
            m_bits.refill();
            codeLengthLengths[kCodeLengthOrder[i]] = uchar(m_bits.take(3));
        }
        if (m_bits.overrun())
            return truncated();
        PrefixCodeTable codeLengthCode;
        // Each code-length length is three bits, so no code is longer than 7 and one root of 7
        // bits covers it.
        if (!codeLengthCode.build(codeLengthLengths, 19, 7))
            return malformed("an over-subscribed code-length code");

        // One array for both codes, because a repeat may run from the last literal/length code
        // into the distance codes.
        uchar lengths[kMaxLiteralCodes + kMaxDistanceCodes] = {};
        const int total = literalCount + distanceCount;
        int n = 0;
        while (n < total) {
            m_bits.refill();
            const quint32 entry = codeLengthCode.lookup(m_bits.peek());
            const int codeLength = PrefixCodeTable::entryLength(entry);
            if (codeLength == 0)
                return malformed("an invalid code-length code");
            m_bits.drop(codeLength);
            const unsigned symbol = PrefixCodeTable::entrySymbol(entry);
            // Symbols 0-15 are lengths themselves; 16 repeats the previous length 3-6 times, 17
            // writes 3-10 zeros, and 18 writes 11-138 zeros, as 18 with 127 in its seven bits
            // gives 138.
            if (symbol < 16) {
                lengths[n++] = uchar(symbol);
                continue;
            }
            uchar value = 0;
            int repeat = 0;
            if (symbol == 16) {
                if (n == 0)
                    return malformed("a repeated code length with none before it");
                value = lengths[n - 1];
                repeat = 3 + int(m_bits.take(2));
            } else if (symbol == 17) {
                repeat = 3 + int(m_bits.take(3));
            } else {
                repeat = 11 + int(m_bits.take(7));
            }
            if (n + repeat > total)
                return malformed("code lengths run past the declared count");
            std::fill(lengths + n, lengths + n + repeat, value);
            n += repeat;
        }
        if (m_bits.overrun())
            return truncated();
        // Without a length for symbol 256 the block could never end.
        if (lengths[kEndOfBlock] == 0)
            return malformed("a block without an end-of-block code");
        if (!m_literals.build(lengths, literalCount, kLiteralRootBits))
            return malformed("an over-subscribed literal/length code");
        // The distance lengths begin right after the declared literal/length count.
        if (!m_distances.build(lengths + literalCount, distanceCount, kDistanceRootBits))
            return malformed("an over-subscribed distance code");
        return true;
    }

    // Copies straight from the input into the window and may stop at limit mid-block: with 1000
    // bytes left and 300 of room, 700 remain for the next call.
    bool copyStored(size_t limit)
    {
        const size_t pos = m_window.position();
        const qint64 n = std::min<qint64>(m_storedLeft, qint64(limit - pos));
        const qint64 got = m_bits.copyBytes(m_window.data() + pos, n);
        m_window.setPosition(pos + size_t(got));
        m_storedLeft -= got;
        if (got < n)
            return truncated();
        if (m_storedLeft == 0)
            endBlock();
        return true;
    }

    // The hot loop: one refill covers a literal/length code and its extra
    // bits (15 + 16), a second the distance code and its extra bits (15 + 14).
    bool decodeCodes(size_t limit)
    {
        uchar *const buffer = m_window.data();
        size_t pos = m_window.position();
        bool ok = true;
        while (pos < limit) {
            m_bits.refill();
            quint32 entry = m_literals.lookup(m_bits.peek());
            int codeLength = PrefixCodeTable::entryLength(entry);
            if (codeLength == 0) {
                ok = malformed("an invalid literal/length code");
                break;
            }
            m_bits.drop(codeLength);
            unsigned symbol = PrefixCodeTable::entrySymbol(entry);
            // A literal byte goes straight into the window.
            if (symbol < 256) {
                buffer[pos++] = uchar(symbol);
                continue;
            }
            if (symbol == kEndOfBlock) {
                endBlock();
                break;
            }
            // Maps length symbols to indices 0-28; 286 and 287, which the fixed code can decode,
            // land at 29 or 30 and are rejected.
            symbol -= 257;
            if (symbol >= 29) {
                ok = malformed("an invalid literal/length code");
                break;
            }
            // Symbol 285 becomes index 28: base 3 plus 16 extra bits, so 3 to 65538.
            const size_t length = kLengthBase[symbol] + m_bits.take(kLengthExtra[symbol]);
            m_bits.refill();
            entry = m_distances.lookup(m_bits.peek());
            codeLength = PrefixCodeTable::entryLength(entry);
            if (codeLength == 0) {
                ok = malformed("an invalid distance code");
                break;
            }
            m_bits.drop(codeLength);
            symbol = PrefixCodeTable::entrySymbol(entry);
            // The distance table is built from at most 32 lengths, so the symbol always indexes
            // within the 32-entry tables.
            const size_t distance = kDistanceBase[symbol] + m_bits.take(kDistanceExtra[symbol]);
            if (m_bits.overrun())
                break;
            // A match may not reach back past the first byte this entry produced.
            if (distance > m_window.totalAt(pos)) {
                ok = malformed("a distance reaching before the start of the data");
                break;
            }
            copyMatch(buffer + pos, distance, length);
            pos += length;
        }
        // Stores the position even after an error, so the bytes already decoded are kept.
        m_window.setPosition(pos);
        return ok;
    }

    PrefixCodeTable m_literals;
    PrefixCodeTable m_distances;
    State m_state = State::BlockHeader;
    bool m_finalBlock = false;
    // At most 65535, the largest LEN a stored block can give.
    qint64 m_storedLeft = 0;
};

} // namespace

// The entry's coding is not needed; every Deflate64 entry uses the same decoder.
std::unique_ptr<EntryDecoder> makeDeflate64Decoder(CompressedInput &input, const EntryCoding &)
{
    return std::make_unique<Deflate64Decoder>(input);
}
