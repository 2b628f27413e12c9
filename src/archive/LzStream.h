#pragma once

#include "archive/EntryDecoder.h"
#include "archive/LsbBitReader.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <vector>

// The pieces the LZ77 decoders of our own share besides the bit reader:
// prefix code tables and the window matches copy from.

// A canonical prefix code (shorter codes first, equal lengths in symbol
// order), looked up by the next bits of the stream: one table of rootBits
// and, for longer codes, second-level tables under their first rootBits.
class PrefixCodeTable
{
public:
    static constexpr int kMaxLength = 16;

    // lengths[i]: the code length of symbol i, 0 for none. false when the
    // lengths ask for more codes than there are (over-subscribed) or one
    // is longer than kMaxLength. An incomplete code is accepted: the bit
    // patterns no symbol has decode as length 0.
    bool build(const uchar *lengths, int count, int rootBits);

    // The symbol (low 24 bits) and code length (entryLength) of the code at
    // the start of bits.
    quint32 lookup(quint64 bits) const
    {
        quint32 entry = m_table[bits & m_rootMask];
        if (entry & kLink)
            entry = m_table[(entry & kValueMask) + ((bits >> m_rootBits) & m_subMask)];
        return entry;
    }
    static int entryLength(quint32 entry) { return int(entry >> 24) & 31; }
    static unsigned entrySymbol(quint32 entry) { return entry & kValueMask; }

private:
    static constexpr quint32 kLink = 0x80000000u;
    static constexpr quint32 kValueMask = 0xFFFFFF;

    std::vector<quint32> m_table;
    int m_rootBits = 0;
    quint64 m_rootMask = 0;
    quint64 m_subMask = 0;
};

// The decoded bytes in one linear buffer: the dictionary behind the write
// position, then what is decoded but not yet handed out. A match of any
// length is copied whole, so no copy is ever left half done between reads;
// the buffer slides down once the write position nears its end.
class LzWindow
{
public:
    LzWindow(int dictionarySize, int maxMatch);

    // Bytes decoded but not yet handed out.
    qint64 pending() const { return qint64(m_pos - m_delivered); }
    qint64 deliver(char *out, qint64 maxSize);

    // Before a decode step, with nothing pending: room for one chunk plus
    // one whole match from data() + position().
    void makeRoom();
    static constexpr qint64 kChunk = 64 * 1024;

    uchar *data() { return m_buffer.data(); }
    size_t position() const { return m_pos; }
    void setPosition(size_t pos) { m_pos = pos; }
    // Everything decoded so far once the write position is at pos.
    quint64 totalAt(size_t pos) const { return m_base + pos; }

private:
    int m_dictionarySize;
    size_t m_maxMatch;
    std::vector<uchar> m_buffer;
    size_t m_pos = 0;
    size_t m_delivered = 0;
    quint64 m_base = 0; // bytes slid out of the buffer
};

// Copies a match of length bytes from distance back; the source may overlap
// the destination. Writes up to 7 bytes past the match, which LzWindow keeps
// room for.
inline void copyMatch(uchar *dst, size_t distance, size_t length)
{
    const uchar *src = dst - distance;
    uchar *const end = dst + length;
    if (distance >= 8) {
        // Every 8 bytes read lie before the 8 written: overlap is safe.
        do {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        } while (dst < end);
    } else if (distance == 1) {
        std::memset(dst, *src, length);
    } else {
        while (dst < end)
            *dst++ = *src++;
    }
}

// What the LZ77 decoders share around their own decoding: handing out the
// window, one refill check per step, and the end of the stream, where the
// last byte's unused bits are padding but a whole byte more is an error.
class LzStreamDecoder : public EntryDecoder
{
public:
    LzStreamDecoder(CompressedInput &input, int dictionarySize, int maxMatch);
    qint64 read(char *out, qint64 maxSize) final;

protected:
    // Decodes into the window from its position until about limit (a match
    // may run past it), a block ends or the stream ends (then finish()).
    // false with the error set when the data are malformed.
    virtual bool decodeStep(size_t limit) = 0;

    void finish() { m_finished = true; }
    bool truncated();
    bool malformed(const char *reason);

    LsbBitReader m_bits;
    LzWindow m_window;

private:
    bool step(qint64 want);

    bool m_finished = false;
};
