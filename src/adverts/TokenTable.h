#pragma once

#include "archive/NameHash.h"

#include <QByteArray>
#include <QByteArrayView>

#include <map>

// One counted word: the text it was first seen with (lower-cased) and its count.
struct TokenEntry
{
    QByteArray text;
    qint32 count = 0;
};

// Words keyed by their hash alone, in ascending hash order: a lookup is one
// tree search and never compares texts, and two words with the same hash are
// one entry that keeps the first word's text.
class TokenTable
{
public:
    using Map = std::map<quint32, TokenEntry>;

    // Adds one to the entry of token's hash, creating it with token as its text.
    void count(quint32 hash, QByteArrayView token);
    // An entry as read from a token file; a hash already present keeps its entry.
    void insertIfAbsent(quint32 hash, QByteArrayView text, qint32 count);

    const TokenEntry *find(quint32 hash) const;
    const Map &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }

private:
    Map m_entries;
};

// The shared hash fold over a token's bytes.
constexpr quint32 TokenHash(QByteArrayView token) { return hashFold(token); }

// Shorter words say nothing about a file.
constexpr qsizetype kMinTokenLength = 4;

// Cuts buffer into words at runs of space, tab, CR, LF and ESC and hands every
// word of at least kMinTokenLength bytes to sink, with A-Z lower-cased. The
// buffer is lower-cased in place. Text ends at the first NUL byte: files have
// always been cut as C strings, so a binary sample contributes only what
// comes before its first NUL.
template <class Sink>
void Tokenize(QByteArray &buffer, Sink &&sink)
{
    char *const data = buffer.data();
    const qsizetype size = buffer.size();
    qsizetype start = -1;
    for (qsizetype i = 0;; ++i) {
        const char c = i < size ? data[i] : '\0';
        const bool end = c == '\0';
        const bool delimiter = end || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1b';
        if (delimiter) {
            if (start >= 0 && i - start >= kMinTokenLength)
                sink(QByteArrayView(data + start, i - start));
            start = -1;
            if (end)
                return;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            data[i] = char(c - 'A' + 'a');
        if (start < 0)
            start = i;
    }
}

// Whether training may count a word: none of its bytes has its low seven bits
// below 26 (control bytes, and 0x80-0x99 with them; 0x1A-0x1F pass).
bool isTrainable(QByteArrayView token);

// Counts every trainable word of bytes into table.
void Train(TokenTable &table, QByteArray bytes);
