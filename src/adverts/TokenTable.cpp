/*
 * Keeps word counts keyed by hash and feeds them from raw bytes. Train tokenizes its copy, filters
 * each word through isTrainable, and calls count for each word that passes.
 */
#include "adverts/TokenTable.h"

#include <limits>

void TokenTable::count(quint32 hash, QByteArrayView token)
{
    // try_emplace makes a zero-count entry only for a new hash, so the text is set once and
    // colliding words keep the first text.
    auto [it, added] = m_entries.try_emplace(hash);
    if (added)
        it->second.text = token.toByteArray();
    // A count that can no longer grow stays the largest one.
    if (it->second.count < std::numeric_limits<qint32>::max())
        ++it->second.count;
}

void TokenTable::insertIfAbsent(quint32 hash, QByteArrayView text, qint32 count)
{
    m_entries.try_emplace(hash, TokenEntry{text.toByteArray(), count});
}

const TokenEntry *TokenTable::find(quint32 hash) const
{
    const auto it = m_entries.find(hash);
    return it == m_entries.end() ? nullptr : &it->second;
}

bool isTrainable(QByteArrayView token)
{
    for (char c : token) {
        // For example, 'a' (0x61) passes, while 0x85 masks to 5 and rejects the word.
        if ((static_cast<unsigned char>(c) & 0x7F) < 26)
            return false;
    }
    return true;
}

void Train(TokenTable &table, QByteArray bytes)
{
    Tokenize(bytes, [&table](QByteArrayView token) {
        if (isTrainable(token))
            table.count(TokenHash(token), token);
    });
}
