#pragma once

#include "archive/EntryDecoder.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// The bits of an entry's compressed data, least significant bit of each byte
// first, as the PKZIP 1.x methods pack their codes. Input is pulled in
// blocks, so a decoder pays one virtual call per block and not per code.
class LsbBitInput
{
public:
    static constexpr qint64 kBlockSize = 16 * 1024;

    explicit LsbBitInput(CompressedInput &input) : m_input(input), m_block(std::make_unique<uchar[]>(kBlockSize)) {}

    // At least count (at most 32) bits ready to take; false when the input
    // ended or failed first (failed() tells which).
    bool ensure(int count) { return m_count >= count || refill(count); }
    // The next count bits (1 to 32, ensured before) as a number.
    quint32 take(int count)
    {
        const quint32 value = quint32(m_bits & ((quint64(1) << count) - 1));
        m_bits >>= count;
        m_count -= count;
        return value;
    }
    bool failed() const { return m_failed; }
    // Why ensure() said no.
    QString shortfall() const
    {
        return m_failed ? QStringLiteral("reading the compressed data failed")
                        : QStringLiteral("the compressed data end early");
    }

private:
    bool refill(int count)
    {
        for (;;) {
            // Whole bytes while they fit; 64 bits hold any 32 wanted.
            while (m_count <= 56 && m_next < m_end) {
                m_bits |= quint64(*m_next++) << m_count;
                m_count += 8;
            }
            if (m_count >= count)
                return true;
            if (m_ended)
                return false;
            const qint64 got = m_input.read(reinterpret_cast<char *>(m_block.get()), kBlockSize);
            if (got <= 0) {
                m_ended = true;
                m_failed = got < 0;
                return false;
            }
            m_next = m_block.get();
            m_end = m_next + got;
        }
    }

    CompressedInput &m_input;
    std::unique_ptr<uchar[]> m_block;
    const uchar *m_next = nullptr;
    const uchar *m_end = nullptr;
    quint64 m_bits = 0;
    int m_count = 0;
    bool m_ended = false;
    bool m_failed = false;
};
