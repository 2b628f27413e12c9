/*
 * Keeps a 64 KiB block of compressed input and feeds the bit accumulator from it. The inline
 * refill() takes eight bytes at a time, and refillSlow() shifts bytes in one by one near the
 * block's end or reloads the block. copyBytes() and bytesRemain() serve byte-aligned reads: first
 * the whole bytes still in the accumulator, then bytes straight from the block.
 */
#include "archive/LsbBitReader.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr qint64 kInputBlock = 64 * 1024;
} // namespace

LsbBitReader::LsbBitReader(CompressedInput &input) : m_input(input), m_buffer(kInputBlock) {}

bool LsbBitReader::fillBuffer()
{
    if (m_ended)
        return false;
    const qint64 n = m_input.read(reinterpret_cast<char *>(m_buffer.data()), qint64(m_buffer.size()));
    // A zero-byte read is a plain end and a negative one is a failure; the reader reports the
    // failure through readFailed() and shortfall().
    if (n <= 0) {
        m_ended = true;
        m_failed = n < 0;
        return false;
    }
    m_pos = m_buffer.data();
    m_end = m_pos + n;
    return true;
}

void LsbBitReader::refillSlow()
{
    while (m_count <= 56) {
        if (m_pos == m_end && !fillBuffer())
            return;
        // As soon as a fresh block holds eight bytes, the fast path takes over, so at most seven
        // bytes are ever shifted in singly.
        if (m_end - m_pos >= 8) {
            refill();
            return;
        }
        m_bits |= quint64(*m_pos++) << m_count;
        m_count += 8;
    }
}

qint64 LsbBitReader::copyBytes(uchar *out, qint64 n)
{
    qint64 done = 0;
    while (done < n && m_count >= 8) {
        out[done++] = uchar(m_bits);
        drop(8);
    }
    if (done == n)
        return done;
    // The bit buffer is empty; what is left of it only repeats the next byte.
    m_bits = 0;
    m_count = 0;
    while (done < n) {
        if (m_pos == m_end && !fillBuffer())
            break;
        const qint64 k = std::min<qint64>(n - done, m_end - m_pos);
        std::memcpy(out + done, m_pos, size_t(k));
        m_pos += k;
        done += k;
    }
    return done;
}

bool LsbBitReader::bytesRemain()
{
    if (m_count >= 8)
        return true;
    return m_pos != m_end || fillBuffer();
}
