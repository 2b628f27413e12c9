#pragma once

#include "catalogue/CatalogueTypes.h"

#include <QtGlobal>

#include <functional>
#include <unordered_map>
#include <vector>

// Content key -> the games holding that content.
//
// A DAT load adds close to a million keys at once. Probing a hash table that
// size costs a cache miss (and on first touch a page fault) per addition, so a
// load is done in bulk instead: additions are appended to a list, sorted once,
// and folded into a key-sorted array that also gives the ordered walk for free.
// Additions made one at a time afterwards (a game added by the scan) update
// that array in place or go to a small hash map beside it.
class ContentIndex
{
public:
    // Between these two, add() only records; the index must not be read.
    // endBulk() returns how many of the recorded additions were shared.
    void beginBulk();
    qint64 endBulk();
    // Room for this many additions in bulk, so a load does not copy its list
    // as it grows. Only address space until used.
    void reserveBulk(std::size_t additions);

    // Records that gameId added key. Returns true when the key was last added
    // by another game (a shared addition); a repeat within the same run of one
    // game changes nothing. In bulk mode it always returns false.
    bool add(ContentKey key, qint32 gameId);

    const ContentIndexEntry *find(ContentKey key) const;
    void forEachOrdered(const std::function<void(ContentKey, const ContentIndexEntry &)> &visit) const;
    qsizetype size() const { return qsizetype(m_keys.size() + m_extra.size()); }
    // Drops every key and releases the memory.
    void clear();

private:
    // Additions in bulk are recorded in order and sorted stably, so the
    // order of addition needs no field of its own.
    struct Pending
    {
        ContentKey key;
        qint32 gameId;
    };
    static void sortByKey(std::vector<Pending> &pending);

    ContentIndexEntry *findEntry(ContentKey key);
    static bool addTo(ContentIndexEntry &entry, qint32 gameId);

    bool m_bulk = false;
    std::vector<Pending> m_pending;
    // The sorted part: keys and their entries, parallel.
    std::vector<ContentKey> m_keys;
    std::vector<ContentIndexEntry> m_entries;
    // Keys first added outside a bulk load.
    std::unordered_map<ContentKey, ContentIndexEntry> m_extra;
    mutable std::vector<ContentKey> m_extraOrder;
    mutable bool m_extraOrderValid = true;
};
