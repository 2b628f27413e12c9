/*
 * Builds two-level lookup tables for canonical prefix codes, manages the linear output window, and
 * drives the read loop that the LZ77 decoders share. read() first hands out the window's pending
 * bytes. Only when none are pending does it call step(), which slides the window and lets the
 * subclass's decodeStep() decode about one chunk. Bit-reader overrun is checked once per step.
 * makeRoom() runs only with nothing pending, because it drops every byte in front of the
 * dictionary.
 */
#include "archive/LzStream.h"

#include <algorithm>

namespace {
constexpr size_t kCopySlack = 8;
} // namespace

bool PrefixCodeTable::build(const uchar *lengths, int count, int rootBits)
{
    int perLength[kMaxLength + 1] = {};
    for (int i = 0; i < count; ++i) {
        if (lengths[i] > kMaxLength)
            return false;
        ++perLength[lengths[i]];
    }
    // Length 0 means no symbol. It must neither use up code space nor shift the first codes, which
    // are built from perLength[len - 1].
    perLength[0] = 0;
    int left = 1;
    int maxLength = 0;
    for (int len = 1; len <= kMaxLength; ++len) {
        // Each length doubles the code space still left and uses up one slot per code. For lengths
        // {1,2,2}: 2-1 leaves 1, then 2-2 leaves 0, a complete code. A negative value means the
        // code is over-subscribed.
        left = (left << 1) - perLength[len];
        if (left < 0)
            return false;
        if (perLength[len])
            maxLength = len;
    }

    // A small code gets a small table: building one is paid per block.
    m_rootBits = std::max(1, std::min(rootBits, maxLength));
    m_rootMask = (quint64(1) << m_rootBits) - 1;
    // Sized for the longest code, so every sub-table has the same 2^subBits entries.
    const int subBits = std::max(0, maxLength - m_rootBits);
    m_subMask = (quint64(1) << subBits) - 1;
    m_table.assign(size_t(1) << m_rootBits, 0);

    unsigned next[kMaxLength + 1] = {};
    unsigned code = 0;
    for (int len = 1; len <= kMaxLength; ++len) {
        // The first code of each length is the previous length's first code plus that length's
        // count, shifted left. For {1,2,2} this gives 0 for length 1 and 2 (binary 10) for length
        // 2.
        code = (code + unsigned(perLength[len - 1])) << 1;
        next[len] = code;
    }
    for (int symbol = 0; symbol < count; ++symbol) {
        const int len = lengths[symbol];
        if (len == 0)
            continue;
        // The stream sends a code's first bit first, into the low bit.
        const unsigned canonical = next[len]++;
        unsigned reversed = 0;
        for (int b = 0; b < len; ++b)
            reversed |= ((canonical >> b) & 1u) << (len - 1 - b);
        const quint32 entry = quint32(symbol) | quint32(len) << 24;
        if (len <= m_rootBits) {
            // A short code fills every root slot whose low len bits equal it. With rootBits 3, a
            // 1-bit code 0 fills slots 0, 2, 4 and 6.
            for (size_t i = reversed; i < (size_t(1) << m_rootBits); i += size_t(1) << len)
                m_table[i] = entry;
            continue;
        }
        const size_t root = reversed & m_rootMask;
        if (!(m_table[root] & kLink)) {
            // The first long code under a root slot gives that slot a sub-table appended at the
            // end of m_table, linked by its index.
            m_table[root] = kLink | quint32(m_table.size());
            m_table.resize(m_table.size() + (size_t(1) << subBits), 0);
        }
        const size_t sub = m_table[root] & kValueMask;
        // Sub-table index: the code's bits above rootBits. Shorter long codes repeat across the
        // sub-table's higher bits, as root entries do.
        for (size_t i = reversed >> m_rootBits; i < (size_t(1) << subBits); i += size_t(1) << (len - m_rootBits))
            m_table[sub + i] = entry;
    }
    return true;
}

LzWindow::LzWindow(int dictionarySize, int maxMatch)
    : m_dictionarySize(dictionarySize), m_maxMatch(size_t(maxMatch)),
      m_buffer(size_t(dictionarySize) + size_t(kChunk) + size_t(maxMatch) + kCopySlack)
{
}

qint64 LzWindow::deliver(char *out, qint64 maxSize)
{
    const qint64 n = std::min(maxSize, pending());
    std::memcpy(out, m_buffer.data() + m_delivered, size_t(n));
    m_delivered += size_t(n);
    return n;
}

void LzWindow::makeRoom()
{
    // The test fails only when m_pos exceeds m_dictionarySize, because the buffer is exactly that
    // much larger. So the shift below is always positive.
    if (m_pos + size_t(kChunk) + m_maxMatch + kCopySlack <= m_buffer.size())
        return;
    // Only the dictionary stays: everything before it has been handed out.
    const size_t shift = m_pos - size_t(m_dictionarySize);
    std::memmove(m_buffer.data(), m_buffer.data() + shift, size_t(m_dictionarySize));
    m_pos -= shift;
    m_delivered -= shift;
    m_base += shift;
}

LzStreamDecoder::LzStreamDecoder(CompressedInput &input, int dictionarySize, int maxMatch)
    : m_bits(input), m_window(dictionarySize, maxMatch)
{
}

qint64 LzStreamDecoder::read(char *out, qint64 maxSize)
{
    // Once the decoder has failed, every later read returns -1.
    if (!error().isEmpty())
        return -1;
    qint64 done = 0;
    while (done < maxSize) {
        if (m_window.pending() > 0) {
            done += m_window.deliver(out + done, maxSize - done);
            continue;
        }
        // Checked only after the pending bytes are gone, so the last decoded bytes reach the
        // caller before the end is reported.
        if (m_finished)
            break;
        if (!step(maxSize - done))
            return -1;
    }
    return done;
}

bool LzStreamDecoder::step(qint64 want)
{
    m_window.makeRoom();
    // The limit lies at most one chunk past the position, which makeRoom() reserved. A match
    // crossing the limit runs into the maxMatch and slack room behind it.
    if (!decodeStep(m_window.position() + size_t(std::min(want, LzWindow::kChunk))))
        return false;
    if (m_bits.overrun())
        return truncated();
    // Whole bytes behind the end are left unread, as the deflate reader
    // leaves them: the CRC-32 of what was decoded decides.
    return true;
}

bool LzStreamDecoder::truncated()
{
    fail(m_bits.readFailed() ? QStringLiteral("reading the compressed data failed")
                             : QStringLiteral("the compressed data end early"));
    return false;
}

bool LzStreamDecoder::malformed(const char *reason)
{
    fail(QString::fromLatin1(reason));
    return false;
}
