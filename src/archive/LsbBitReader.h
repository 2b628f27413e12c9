#pragma once

#include "archive/EntryDecoder.h"

#include <QString>
#include <QtEndian>

#include <vector>

// Compressed bits read least significant first, as every PKZIP method packs
// its codes.
// Pulls the entry's compressed bytes in large blocks, so decoding never makes
// a virtual call per byte. Past the end of the input the missing bits read as
// zeros; taking them makes overrun() true, which the decoder checks once per
// step instead of before every code.
class LsbBitReader
{
public:
    explicit LsbBitReader(CompressedInput &input);

    // At least 56 bits in hand while the input lasts.
    void refill()
    {
        if (m_count >= 56 || m_count < 0)
            return;
        if (m_end - m_pos >= 8) {
            m_bits |= qFromLittleEndian<quint64>(m_pos) << m_count;
            // Whole bytes only: the bits above the count repeat the next
            // byte, which the following refill ORs in again unchanged.
            m_pos += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        refillSlow();
    }
    quint64 peek() const { return m_bits; }
    void drop(int n)
    {
        m_bits >>= n;
        m_count -= n;
    }
    // n <= 32 bits as an unsigned number; refill() first.
    unsigned take(int n)
    {
        const unsigned value = unsigned(m_bits & ((quint64(1) << n) - 1));
        drop(n);
        return value;
    }
    bool overrun() const { return m_count < 0; }
    // At least n (at most 56) bits in hand; false when the input ended or
    // failed first (readFailed() tells which), for decoders that check
    // before every code.
    bool ensure(int n)
    {
        refill();
        return m_count >= n;
    }
    // Why ensure() said no.
    QString shortfall() const
    {
        return m_failed ? QStringLiteral("reading the compressed data failed")
                        : QStringLiteral("the compressed data end early");
    }
    bool readFailed() const { return m_failed; }
    void alignToByte() { drop(m_count & 7); }
    // After alignToByte(): up to n bytes as they stand; fewer only when the input ends.
    qint64 copyBytes(uchar *out, qint64 n);
    // After alignToByte(): whether any whole byte of input is still unread.
    bool bytesRemain();

private:
    void refillSlow();
    bool fillBuffer();

    CompressedInput &m_input;
    std::vector<uchar> m_buffer;
    const uchar *m_pos = nullptr;
    const uchar *m_end = nullptr;
    quint64 m_bits = 0;
    int m_count = 0;
    bool m_ended = false;
    bool m_failed = false;
};
