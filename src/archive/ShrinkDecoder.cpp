// Method 1, "shrink": LZW with codes of 9 to 13 bits, where code 256 escapes
// to a control code (1: one bit more per code, 2: free every code that is no
// other code's prefix). New strings take the lowest free code.

#include "archive/EntryDecoder.h"
#include "archive/LsbBitReader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kControlCode = 256;
constexpr int kFirstFreeCode = 257;
constexpr int kFirstCodeSize = 9;
constexpr int kLastCodeSize = 13;
constexpr int kCodeCount = 1 << kLastCodeSize;

class ShrinkDecoder final : public EntryDecoder
{
public:
    ShrinkDecoder(CompressedInput &input, const EntryCoding &coding) : m_bits(input), m_size(coding.uncompressedSize) {}

    qint64 read(char *out, qint64 maxSize) override
    {
        if (m_failed)
            return -1;
        qint64 done = 0;
        while (done < maxSize) {
            if (m_pendingSize == 0) {
                if (m_produced == m_size)
                    break;
                if (!decodeCode()) {
                    m_failed = true;
                    return -1;
                }
            }
            const qint64 piece = std::min(m_pendingSize, maxSize - done);
            std::memcpy(out + done, m_pending, size_t(piece));
            m_pending += piece;
            m_pendingSize -= piece;
            done += piece;
        }
        return done;
    }

private:
    bool stop(const QString &reason)
    {
        fail(reason);
        return false;
    }

    bool nextCode(int &code)
    {
        if (!m_bits.ensure(m_codeSize))
            return stop(m_bits.shortfall());
        code = int(m_bits.take(m_codeSize));
        return true;
    }

    // Decodes one string into the stack and makes it pending; any control
    // codes before it are carried out on the way.
    bool decodeCode()
    {
        int code = 0;
        for (;;) {
            if (!nextCode(code))
                return false;
            if (code != kControlCode)
                break;
            int control = 0;
            if (!nextCode(control))
                return false;
            if (control == 1) {
                if (m_codeSize == kLastCodeSize)
                    return stop(QStringLiteral("shrink codes grow past 13 bits"));
                ++m_codeSize;
            } else if (control == 2)
                clearLeaves();
            else
                return stop(QStringLiteral("an unknown shrink control code"));
        }

        // Written from the end of the stack, walking prefixes as they stand
        // now: a string whose prefix was freed and given out again reads as
        // the new prefix plus its own byte, as the encoder's table has it.
        // The encoder may send the code it makes from the string sent last
        // plus that string's first byte before the decoder has made it, on
        // its own or, once given out again, as a prefix: that code reads as
        // the last string plus its first byte. A chain longer than the table
        // can only be a loop.
        uchar *const end = m_stack.data() + m_stack.size();
        uchar *p = end;
        int walk = code;
        while (walk >= kFirstFreeCode) {
            if (p == m_stack.data() + 1)
                return stop(QStringLiteral("shrink codes refer to each other in a loop"));
            if (m_used[walk]) {
                *--p = m_suffix[walk];
                walk = m_prefix[walk];
            } else if (walk == m_nextFree && m_previous >= 0) {
                *--p = m_previousFirst;
                walk = m_previous;
            } else {
                return stop(QStringLiteral("a shrink code is used before it is defined"));
            }
        }
        *--p = uchar(walk);

        const qint64 length = end - p;
        if (quint64(length) > m_size - m_produced)
            return stop(QStringLiteral("the compressed data hold more than the entry's size"));

        if (m_previous >= 0 && m_nextFree < kCodeCount) {
            m_prefix[m_nextFree] = quint16(m_previous);
            m_suffix[m_nextFree] = *p;
            m_used[m_nextFree] = 1;
            m_lastMade = m_nextFree;
            findFree(m_nextFree + 1);
        }
        m_previous = code;
        m_previousFirst = *p;
        m_pending = p;
        m_pendingSize = length;
        m_produced += quint64(length);
        return true;
    }

    // The lowest code from `from` on that is neither in use nor marked.
    void findFree(int from)
    {
        m_nextFree = from;
        while (m_nextFree < kCodeCount && (m_used[m_nextFree] || m_marked[m_nextFree]))
            ++m_nextFree;
    }

    // The partial clear frees every code that is no other code's prefix,
    // looking only at the codes up to the last one handed out since the
    // clear before. PKZIP clears a full table, where that line is the
    // table's end; below it we keep unzip's bookkeeping, so that what unzip
    // reads we read alike: a prefix above the line is marked by its child
    // and stays as it is (in use, or out of reach when free) until a later
    // clear reaches it and takes the mark off instead of freeing it. A
    // string whose prefix goes keeps pointing at that code number.
    void clearLeaves()
    {
        for (int c = kFirstFreeCode; c <= m_lastMade; ++c) {
            if (m_used[c])
                m_marked[m_prefix[c]] = 1;
        }
        for (int c = kFirstFreeCode; c <= m_lastMade; ++c) {
            if (m_marked[c])
                m_marked[c] = 0;
            else
                m_used[c] = 0;
        }
        m_lastMade = kControlCode;
        findFree(kFirstFreeCode);
    }

    LsbBitReader m_bits;
    const quint64 m_size;
    quint64 m_produced = 0; // decoded, pending bytes included
    int m_codeSize = kFirstCodeSize;
    int m_previous = -1;
    uchar m_previousFirst = 0; // the first byte of the previous code's string
    int m_nextFree = kFirstFreeCode;
    int m_lastMade = kControlCode; // the last code handed out since the last clear
    bool m_failed = false;
    const uchar *m_pending = nullptr;
    qint64 m_pendingSize = 0;
    std::array<quint16, kCodeCount> m_prefix{};
    std::array<uchar, kCodeCount> m_suffix{};
    std::array<uchar, kCodeCount> m_used{};   // codes 257 and up; literals are always there
    std::array<uchar, kCodeCount> m_marked{}; // a prefix, as the last partial clear found
    // One string, written from the end: the longest chain visits each code once.
    std::array<uchar, kCodeCount + 1> m_stack{};
};

} // namespace

std::unique_ptr<EntryDecoder> makeShrinkDecoder(CompressedInput &input, const EntryCoding &coding)
{
    return std::make_unique<ShrinkDecoder>(input, coding);
}
