#pragma once

// A test-only deflate64 encoder: greedy matches over the whole 64 KiB window
// in fixed-code blocks, so distances above 32 KiB (codes 30 and 31) and
// lengths above 258 (code 285 with 16 extra bits) occur, plus stored blocks.

#include "archive/LzTestEncoding.h"

#include <QByteArray>

#include <vector>

namespace deflate64test {

constexpr int kWindow = 65536;
constexpr int kMaxMatch = 3 + 0xFFFF;

// Writes blocks and tokens; a test can send any token, a hostile one included.
class Writer
{
public:
    void storedBlock(const QByteArray &data, bool final)
    {
        m_out.bits(final ? 1 : 0, 1);
        m_out.bits(0, 2);
        m_out.alignToByte();
        m_out.bits(quint32(data.size()), 16);
        m_out.bits(~quint32(data.size()) & 0xFFFFu, 16);
        m_out.bytes(data);
    }
    void beginFixedBlock(bool final)
    {
        m_out.bits(final ? 1 : 0, 1);
        m_out.bits(1, 2);
    }
    void literal(uchar byte) { symbol(byte); }
    void match(int distance, int length)
    {
        // Lengths up to 257 take codes 257-284; longer ones code 285.
        static constexpr int kBase[28] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 13,  15,  17,  19,  23,
                                          27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227};
        static constexpr int kExtra[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                           2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
        if (length > 257) {
            symbol(285);
            m_out.bits(quint32(length - 3), 16);
        } else {
            int code = 27;
            while (kBase[code] > length)
                --code;
            symbol(257 + code);
            m_out.bits(quint32(length - kBase[code]), kExtra[code]);
        }
        int code = 0;
        int base = 1;
        while (true) {
            const int extra = code < 4 ? 0 : code / 2 - 1;
            if (distance < base + (1 << extra))
                break;
            base += 1 << extra;
            ++code;
        }
        m_out.code(quint32(code), 5);
        m_out.bits(quint32(distance - base), code < 4 ? 0 : code / 2 - 1);
    }
    void endBlock() { symbol(256); }
    void bits(quint32 value, int count) { m_out.bits(value, count); }
    QByteArray finish() { return m_out.finish(); }

private:
    // The fixed literal/length code.
    void symbol(int s)
    {
        if (s < 144)
            m_out.code(quint32(0x30 + s), 8);
        else if (s < 256)
            m_out.code(quint32(0x190 + s - 144), 9);
        else if (s < 280)
            m_out.code(quint32(s - 256), 7);
        else
            m_out.code(quint32(0xC0 + s - 280), 8);
    }

    lztest::BitWriter m_out;
};

struct Layout
{
    int storedPrefix = 0;           // this many leading bytes in stored blocks
    int bytesPerBlock = 256 * 1024; // input covered by each fixed-code block
};

inline QByteArray encode(const QByteArray &data, Layout layout = {})
{
    Writer writer;
    const int stored = std::min(layout.storedPrefix, int(data.size()));
    for (int i = 0; i < stored; i += 0xFFFF) {
        const int n = std::min(0xFFFF, stored - i);
        writer.storedBlock(data.mid(i, n), i + n == data.size());
    }
    if (stored == data.size() && stored > 0)
        return writer.finish();

    // The matcher sees the whole input, so matches may reach into the stored part.
    const std::vector<lztest::Token> tokens = lztest::greedyTokens(data, kWindow, 3, kMaxMatch);
    qint64 pos = 0;
    qint64 blockStart = stored;
    bool open = false;
    for (const lztest::Token &t : tokens) {
        const qint64 next = pos + (t.length ? t.length : 1);
        if (pos >= stored) {
            if (!open) {
                writer.beginFixedBlock(false);
                open = true;
            }
            if (t.length)
                writer.match(t.distance, t.length);
            else
                writer.literal(t.literal);
            if (next - blockStart >= layout.bytesPerBlock) {
                writer.endBlock();
                open = false;
                blockStart = next;
            }
        } else if (next > stored) {
            // A match straddling the stored part: send its tail as literals.
            if (!open) {
                writer.beginFixedBlock(false);
                open = true;
            }
            for (qint64 k = stored; k < next; ++k)
                writer.literal(uchar(data[k]));
        }
        pos = next;
    }
    if (open)
        writer.endBlock();
    // An empty final block ends the stream.
    writer.beginFixedBlock(true);
    writer.endBlock();
    return writer.finish();
}

} // namespace deflate64test
