// Methods 2 to 5, "reduce" with compression factors 1 to 4. Two layers: each
// byte of an intermediate stream comes either whole (8 bits) or as an index
// into the "follower set" of the byte before it; that stream then holds
// literals and, behind the escape byte 144, matches into the last 4 KiB.

#include "archive/EntryDecoder.h"
#include "archive/LsbBitReader.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr int kEscape = 144;
constexpr int kMaxFollowers = 32;
constexpr int kWindowSize = 4096; // the largest distance, factor 4
constexpr quint32 kWindowMask = kWindowSize - 1;

// Bits of an index into a set of count followers (count >= 1).
int indexBits(int count) { return count <= 2 ? 1 : std::bit_width(unsigned(count - 1)); }

class ReduceDecoder final : public EntryDecoder
{
public:
    ReduceDecoder(CompressedInput &input, const EntryCoding &coding)
        : m_bits(input), m_size(coding.uncompressedSize), m_factor(int(coding.method) - 1),
          m_lengthMask(0x7F >> std::clamp(m_factor - 1, 0, 3))
    {
    }

    qint64 read(char *out, qint64 maxSize) override
    {
        if (m_failed)
            return -1;
        if (m_factor < 1 || m_factor > 4)
            return failed(QStringLiteral("not a reduce method"));
        if (!m_setsRead && m_size > 0) {
            if (!readFollowerSets())
                return failed();
            m_setsRead = true;
        }
        qint64 done = 0;
        while (done < maxSize) {
            if (m_copyLeft > 0) {
                const quint32 piece = quint32(std::min<qint64>(m_copyLeft, maxSize - done));
                for (quint32 i = 0; i < piece; ++i) {
                    const uchar b = m_window[(m_produced - m_distance) & kWindowMask];
                    m_window[m_produced++ & kWindowMask] = b;
                    out[done++] = char(b);
                }
                m_copyLeft -= piece;
                continue;
            }
            if (m_produced == m_size)
                break;
            int c = 0;
            if (!nextByte(c))
                return failed();
            switch (m_state) {
            case State::Literal:
                if (c == kEscape) {
                    m_state = State::Escaped;
                    break;
                }
                m_window[m_produced++ & kWindowMask] = uchar(c);
                out[done++] = char(c);
                break;
            case State::Escaped:
                if (c == 0) { // the escape byte itself
                    m_window[m_produced++ & kWindowMask] = uchar(kEscape);
                    out[done++] = char(kEscape);
                    m_state = State::Literal;
                    break;
                }
                m_code = c;
                m_length = c & m_lengthMask;
                m_state = m_length == m_lengthMask ? State::LengthByte : State::DistanceByte;
                break;
            case State::LengthByte:
                m_length += c;
                m_state = State::DistanceByte;
                break;
            case State::DistanceByte: {
                m_state = State::Literal;
                const quint64 distance = quint64((m_code >> (8 - m_factor)) << 8 | c) + 1;
                const quint64 length = quint64(m_length) + 3;
                if (length > m_size - m_produced)
                    return failed(QStringLiteral("the compressed data hold more than the entry's size"));
                m_distance = distance;
                m_copyLeft = quint32(length);
                break;
            }
            }
        }
        return done;
    }

private:
    enum class State { Literal, Escaped, LengthByte, DistanceByte };

    // A reason given earlier (a bad set or index) stays; else the input's.
    qint64 failed(const QString &reason = {})
    {
        m_failed = true;
        return fail(reason.isEmpty() ? m_bits.shortfall() : reason);
    }

    bool take(int count, int &value)
    {
        if (!m_bits.ensure(count))
            return false;
        value = int(m_bits.take(count));
        return true;
    }

    // Stored from the set of byte 255 down to that of byte 0.
    bool readFollowerSets()
    {
        for (int set = 255; set >= 0; --set) {
            int count = 0;
            if (!take(6, count))
                return false;
            if (count > kMaxFollowers) {
                fail(QStringLiteral("a follower set holds more than 32 bytes"));
                return false;
            }
            m_followerCount[set] = uchar(count);
            for (int i = 0; i < count; ++i) {
                int b = 0;
                if (!take(8, b))
                    return false;
                m_followers[set * kMaxFollowers + i] = uchar(b);
            }
        }
        return true;
    }

    // One byte of the intermediate stream.
    bool nextByte(int &c)
    {
        const int count = m_followerCount[m_last];
        int whole = 1;
        if (count > 0 && !take(1, whole))
            return false;
        if (whole) {
            if (!take(8, c))
                return false;
        } else {
            int index = 0;
            if (!take(indexBits(count), index))
                return false;
            if (index >= count) {
                fail(QStringLiteral("a follower index past the end of its set"));
                return false;
            }
            c = m_followers[m_last * kMaxFollowers + index];
        }
        m_last = c;
        return true;
    }

    LsbBitReader m_bits;
    const quint64 m_size;
    const int m_factor;
    const int m_lengthMask;
    quint64 m_produced = 0;
    bool m_setsRead = false;
    bool m_failed = false;
    int m_last = 0; // the intermediate byte before, which picks the follower set
    State m_state = State::Literal;
    int m_code = 0; // the byte after an escape: length and the distance's high bits
    int m_length = 0;
    quint64 m_distance = 0;
    quint32 m_copyLeft = 0;
    std::array<uchar, 256> m_followerCount{};
    std::array<uchar, 256 * kMaxFollowers> m_followers{};
    std::array<uchar, kWindowSize> m_window{};
};

} // namespace

std::unique_ptr<EntryDecoder> makeReduceDecoder(CompressedInput &input, const EntryCoding &coding)
{
    return std::make_unique<ReduceDecoder>(input, coding);
}
