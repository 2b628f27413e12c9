#pragma once

// Deterministic inputs for the decoder tests and benchmarks.

#include <QByteArray>

#include <iterator>

namespace sample_data {

inline quint32 nextRandom(quint32 &x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Bytes drawn from the first `alphabet` values.
inline QByteArray noise(qsizetype size, quint32 seed, int alphabet = 256)
{
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = seed;
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(nextRandom(x) % quint32(alphabet));
    return out;
}

// Lines of words from a small vocabulary, as in a game's documentation.
inline QByteArray prose(qsizetype size, quint32 seed = 2463534242u)
{
    static const char *const words[] = {"the ",   "cave ",  "of ",       "dragon ", "press ",   "F1 ",  "to ", "start ",
                                        "level ", "score ", "joystick ", "sound ",  "blaster ", "EGA ", "VGA "};
    QByteArray out;
    out.reserve(size + 16);
    quint32 x = seed;
    while (out.size() < size) {
        const quint32 r = nextRandom(x);
        out += words[r % std::size(words)];
        if (r % 11 == 0)
            out += "\r\n";
    }
    out.truncate(size);
    return out;
}

// Every byte value in order, three times over.
inline QByteArray everyByteValue()
{
    QByteArray out;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            out += char(b);
    return out;
}

// Records of a program's data file: small numbers, repeated headers, some noise.
inline QByteArray records(qsizetype size, quint32 seed = 88172645u)
{
    QByteArray out;
    out.reserve(size + 64);
    quint32 x = seed;
    while (out.size() < size) {
        const quint32 r = nextRandom(x);
        out += "\x01\x00SPRT";
        for (int i = 0; i < 16; ++i)
            out += char((r >> (i % 24)) & 0x0F);
        if (r % 5 == 0)
            out += noise(24, r | 1);
        out += QByteArray(int(r % 9), '\0');
    }
    out.truncate(size);
    return out;
}

} // namespace sample_data
