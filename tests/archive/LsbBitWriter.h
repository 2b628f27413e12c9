#pragma once

#include <QByteArray>

// Packs codes least significant bit first, as the PKZIP 1.x methods read them.
class LsbBitWriter
{
public:
    void put(quint32 value, int count)
    {
        m_bits |= quint64(value) << m_count;
        m_count += count;
        while (m_count >= 8) {
            m_out.append(char(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    // The bytes so far, the last one padded with zero bits.
    QByteArray finish()
    {
        if (m_count > 0)
            m_out.append(char(m_bits & 0xFF));
        m_bits = 0;
        m_count = 0;
        return m_out;
    }

private:
    QByteArray m_out;
    quint64 m_bits = 0;
    int m_count = 0;
};
