#pragma once

// A small shrink (method 1) encoder for tests and benchmarks: greedy LZW with
// the growing code size and the partial clear, so decoder round trips cover
// what no public fixture holds.

#include "archive/LsbBitWriter.h"

#include <QByteArray>

#include <array>
#include <unordered_map>

struct ShrinkOptions
{
    // Also clear the leaves after this many new codes (0: only when the table
    // is full, as PKZIP does), to reach the partial clear with little data.
    int clearEvery = 0;
};

class ShrinkEncoder
{
public:
    explicit ShrinkEncoder(ShrinkOptions options = {}) : m_options(options) {}

    QByteArray encode(const QByteArray &data)
    {
        if (data.isEmpty())
            return {};
        const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
        int current = bytes[0];
        for (qsizetype i = 1; i < data.size(); ++i) {
            const uchar next = bytes[i];
            const auto found = m_table.find(key(current, next));
            if (found != m_table.end()) {
                current = found->second;
                continue;
            }
            send(current);
            add(current, next);
            current = next;
        }
        send(current);
        return m_bits.finish();
    }

private:
    static constexpr int kCodeCount = 8192;

    static quint32 key(int prefix, uchar next) { return quint32(prefix) << 8 | next; }

    void send(int code) { m_bits.put(quint32(code), m_codeSize); }

    void add(int prefix, uchar next)
    {
        const bool due = m_options.clearEvery > 0 && m_sinceClear >= m_options.clearEvery;
        if (m_nextFree == kCodeCount || due) {
            send(256);
            send(2);
            clearLeaves();
        }
        if (m_nextFree == kCodeCount)
            return; // nothing was a leaf: the decoder adds nothing either
        const int code = m_nextFree;
        m_prefix[code] = prefix;
        m_suffix[code] = next;
        m_used[code] = true;
        m_lastMade = code;
        m_table[key(prefix, next)] = code;
        ++m_sinceClear;
        findFree(code + 1);
        // The new code may be the next one sent: the decoder must already
        // read codes that wide.
        if (code >= (1 << m_codeSize)) {
            send(256);
            send(1);
            ++m_codeSize;
        }
    }

    void findFree(int from)
    {
        m_nextFree = from;
        while (m_nextFree < kCodeCount && (m_used[m_nextFree] || m_marked[m_nextFree]))
            ++m_nextFree;
    }

    // The decoder's partial clear, marks and all, so both tables stay alike.
    void clearLeaves()
    {
        for (int c = 257; c <= m_lastMade; ++c) {
            if (m_used[c])
                m_marked[m_prefix[c]] = true;
        }
        for (int c = 257; c <= m_lastMade; ++c) {
            if (m_marked[c]) {
                m_marked[c] = false;
            } else if (m_used[c]) {
                m_used[c] = false;
                const auto found = m_table.find(key(m_prefix[c], m_suffix[c]));
                if (found != m_table.end() && found->second == c)
                    m_table.erase(found);
            }
        }
        m_lastMade = 256;
        findFree(257);
        m_sinceClear = 0;
    }

    ShrinkOptions m_options;
    LsbBitWriter m_bits;
    std::unordered_map<quint32, int> m_table;
    std::array<int, kCodeCount> m_prefix{};
    std::array<uchar, kCodeCount> m_suffix{};
    std::array<bool, kCodeCount> m_used{};
    std::array<bool, kCodeCount> m_marked{};
    int m_nextFree = 257;
    int m_codeSize = 9;
    int m_sinceClear = 0;
    int m_lastMade = 256; // the clear looks at codes up to this one, as the decoder's does
};

inline QByteArray shrinkEncode(const QByteArray &data, ShrinkOptions options = {})
{
    return ShrinkEncoder(options).encode(data);
}
