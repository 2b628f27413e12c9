#include "catalogue/ContentIndex.h"

#include "catalogue/HugePages.h"

#include <algorithm>
#include <array>
#include <utility>

void ContentIndex::beginBulk() { m_bulk = true; }

bool ContentIndex::addTo(ContentIndexEntry &entry, qint32 gameId)
{
    if (entry.gameIds.isEmpty()) {
        entry.gameIds.append(gameId);
        return false;
    }
    if (entry.gameIds.back() == gameId)
        return false;
    ++entry.otherGameCount;
    entry.gameIds.append(gameId);
    return true;
}

namespace {
// Room for n elements, on huge pages where the system has them.
template <typename T>
void reserveLarge(std::vector<T> &table, std::size_t n)
{
    table.reserve(n);
    adviseHugePages(table.data(), table.capacity() * sizeof(T));
}
} // namespace

void ContentIndex::reserveBulk(std::size_t additions) { reserveLarge(m_pending, additions); }

// A stable radix sort, a byte at a time from the lowest: a million keys sort
// in a few linear passes instead of twenty compares each, and additions of one
// key stay in the order they were made. A byte every key shares (the high
// bytes of the sizes, mostly) costs no pass.
void ContentIndex::sortByKey(std::vector<Pending> &pending)
{
    constexpr int kBytes = int(sizeof(ContentKey));
    std::vector<std::array<std::size_t, 256>> counts(kBytes);
    for (auto &count : counts)
        count.fill(0);
    for (const Pending &p : pending) {
        for (int b = 0; b < kBytes; ++b)
            ++counts[std::size_t(b)][std::size_t((p.key >> (8 * b)) & 0xFF)];
    }
    std::vector<Pending> sorted;
    for (int b = 0; b < kBytes; ++b) {
        std::array<std::size_t, 256> &count = counts[std::size_t(b)];
        if (std::find(count.begin(), count.end(), pending.size()) != count.end())
            continue;
        if (sorted.empty()) {
            reserveLarge(sorted, pending.size());
            sorted.resize(pending.size());
        }
        std::size_t at = 0;
        for (std::size_t &c : count)
            at += std::exchange(c, at);
        for (const Pending &p : pending)
            sorted[count[std::size_t((p.key >> (8 * b)) & 0xFF)]++] = p;
        pending.swap(sorted);
    }
}

qint64 ContentIndex::endBulk()
{
    m_bulk = false;
    if (m_pending.empty())
        return 0;

    // Sorting by key, keeping the order of addition within a key, lines up
    // each key's additions exactly as one-at-a-time insertion would have seen them.
    sortByKey(m_pending);

    std::size_t distinct = 0;
    for (std::size_t i = 0; i < m_pending.size(); ++i)
        distinct += (i == 0 || m_pending[i].key != m_pending[i - 1].key) ? 1 : 0;

    qint64 shared = 0;
    std::vector<ContentKey> newKeys;
    std::vector<ContentIndexEntry> newEntries;
    reserveLarge(newKeys, distinct);
    reserveLarge(newEntries, distinct);
    for (std::size_t i = 0; i < m_pending.size();) {
        const ContentKey key = m_pending[i].key;
        // The first load of a catalogue has nothing to look up.
        ContentIndexEntry *entry = m_keys.empty() && m_extra.empty() ? nullptr : findEntry(key);
        if (!entry) {
            newKeys.push_back(key);
            newEntries.emplace_back();
            entry = &newEntries.back();
        }
        for (; i < m_pending.size() && m_pending[i].key == key; ++i)
            shared += addTo(*entry, m_pending[i].gameId) ? 1 : 0;
    }
    std::vector<Pending>().swap(m_pending);

    if (m_keys.empty()) {
        m_keys.swap(newKeys);
        m_entries.swap(newEntries);
    } else if (!newKeys.empty()) {
        // A second bulk load on top of the first: merge the two sorted runs.
        std::vector<ContentKey> keys;
        std::vector<ContentIndexEntry> entries;
        keys.reserve(m_keys.size() + newKeys.size());
        entries.reserve(keys.capacity());
        std::size_t a = 0;
        std::size_t b = 0;
        while (a < m_keys.size() || b < newKeys.size()) {
            if (b == newKeys.size() || (a < m_keys.size() && m_keys[a] < newKeys[b])) {
                keys.push_back(m_keys[a]);
                entries.push_back(std::move(m_entries[a++]));
            } else {
                keys.push_back(newKeys[b]);
                entries.push_back(std::move(newEntries[b++]));
            }
        }
        m_keys.swap(keys);
        m_entries.swap(entries);
    }
    return shared;
}

ContentIndexEntry *ContentIndex::findEntry(ContentKey key)
{
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    if (it != m_keys.end() && *it == key)
        return &m_entries[std::size_t(it - m_keys.begin())];
    const auto extra = m_extra.find(key);
    return extra == m_extra.end() ? nullptr : &extra->second;
}

bool ContentIndex::add(ContentKey key, qint32 gameId)
{
    if (m_bulk) {
        m_pending.push_back({key, gameId});
        return false;
    }
    if (ContentIndexEntry *entry = findEntry(key))
        return addTo(*entry, gameId);
    addTo(m_extra[key], gameId);
    m_extraOrderValid = false;
    return false;
}

const ContentIndexEntry *ContentIndex::find(ContentKey key) const
{
    Q_ASSERT(!m_bulk);
    return const_cast<ContentIndex *>(this)->findEntry(key);
}

void ContentIndex::forEachOrdered(const std::function<void(ContentKey, const ContentIndexEntry &)> &visit) const
{
    Q_ASSERT(!m_bulk);
    if (!m_extraOrderValid) {
        m_extraOrder.clear();
        for (const auto &[key, entry] : m_extra)
            m_extraOrder.push_back(key);
        std::sort(m_extraOrder.begin(), m_extraOrder.end());
        m_extraOrderValid = true;
    }
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < m_keys.size() || b < m_extraOrder.size()) {
        if (b == m_extraOrder.size() || (a < m_keys.size() && m_keys[a] < m_extraOrder[b])) {
            visit(m_keys[a], m_entries[a]);
            ++a;
        } else {
            visit(m_extraOrder[b], m_extra.at(m_extraOrder[b]));
            ++b;
        }
    }
}

void ContentIndex::clear()
{
    m_bulk = false;
    std::vector<Pending>().swap(m_pending);
    std::vector<ContentKey>().swap(m_keys);
    std::vector<ContentIndexEntry>().swap(m_entries);
    m_extra = {};
    std::vector<ContentKey>().swap(m_extraOrder);
    m_extraOrderValid = true;
}
