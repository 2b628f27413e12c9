/*
 * Runs a pool of worker threads that read ZIP directories into a ring of slots ahead of one
 * caller, and match them once matching starts, while the caller takes them in index order. One
 * mutex guards every counter and slot state; a worker drops it only while reading or matching a
 * slot it has claimed. A slot goes from Empty to Reading, then to Read or Matching, then to Done,
 * and take empties it again.
 */
#include "audit/DirectoryPrefetch.h"

#include "archive/ZipListing.h"

#include <algorithm>

// The ring needs no more slots than the wider window or the ZIP count: 10 paths give 10 slots,
// while 100000 paths with the default windows give 4096.
DirectoryPrefetch::DirectoryPrefetch(const QString &folder, std::vector<QString> paths, int workers,
                                     qsizetype lookahead, qsizetype startLookahead, std::optional<Listing> listing)
    : m_folder(folder), m_paths(std::move(paths)), m_lookahead(std::max<qsizetype>(1, lookahead)),
      m_startLookahead(std::max(m_lookahead, startLookahead)),
      m_slots(size_t(std::min(m_startLookahead, std::max<qsizetype>(1, qsizetype(m_paths.size()))))),
      m_setup(listing.value_or(Listing()))
{
    // There are no more threads than ZIPs: 4 workers asked for 2 paths start 2, and an empty run
    // still starts one.
    const int count = std::clamp(workers, 1, std::max(1, int(m_paths.size())));
    m_workers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_workers.emplace_back([this] { work(); });
}

DirectoryPrefetch::~DirectoryPrefetch()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock so no worker misses it before waiting; a worker busy
        // reading or matching finishes that ZIP first.
        m_stop = true;
    }
    m_workChanged.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

// A reported 0 (unknown) becomes 1, and the pool is capped at 4.
int DirectoryPrefetch::defaultWorkers() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

void DirectoryPrefetch::startMatching()
{
    // Without a catalogue no worker built a matcher, so matching stays off and take hands out Read
    // items.
    if (!m_setup.catalogue)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_matching = true;
    }
    m_workChanged.notify_all();
}

bool DirectoryPrefetch::canRead() const
{
    // The ring holds the wider window, so slot m_next % ring is free below either.
    const qsizetype window = m_taken > 0 ? m_lookahead : m_startLookahead;
    // After the first take the window narrows to lookahead, so reading pauses until the caller
    // comes within lookahead of m_next.
    return m_next < qsizetype(m_paths.size()) && m_next < m_taken + window;
}

qsizetype DirectoryPrefetch::claimMatch()
{
    const qsizetype ring = qsizetype(m_slots.size());
    auto state = [&](qsizetype i) { return m_slots[size_t(i % ring)].state; };
    m_matchFrom = std::max(m_matchFrom, m_taken);
    while (m_matchFrom < m_next && (state(m_matchFrom) == State::Matching || state(m_matchFrom) == State::Done))
        ++m_matchFrom;
    for (qsizetype i = m_matchFrom; i < m_next; ++i) {
        if (state(i) == State::Read) {
            m_slots[size_t(i % ring)].state = State::Matching;
            return i;
        }
    }
    return -1;
}

void DirectoryPrefetch::work()
{
    ZipDirectoryReader reader(m_folder);
    ZipListing listing;
    // Keys are made as each ZIP is read, with this worker's own listing.
    std::optional<EntryMatcher> matcher;
    if (m_setup.catalogue)
        matcher.emplace(*m_setup.catalogue, listing, m_setup.ignore);
    const qsizetype ring = qsizetype(m_slots.size());
    std::unique_lock lock(m_mutex);
    while (true) {
        qsizetype i = -1;
        bool read = false;
        while (true) {
            if (m_stop)
                return;
            // Matching a slot already read comes before reading a new one.
            if (m_matching && (i = claimMatch()) >= 0)
                break;
            if (canRead()) {
                i = m_next++;
                m_slots[size_t(i % ring)].state = State::Reading;
                read = true;
                break;
            }
            if (m_next >= qsizetype(m_paths.size()))
                return; // all read; what is left to match the caller matches
            ++m_workersWaiting;
            m_workChanged.wait(lock);
            --m_workersWaiting;
        }
        // A slot in Reading or Matching state is this worker's alone.
        Slot &slot = m_slots[size_t(i % ring)];
        if (read) {
            lock.unlock();
            readItem(reader, matcher ? &*matcher : nullptr, m_setup, m_paths[size_t(i)], slot.item);
            lock.lock();
            // If matching started during the read, this worker matches the slot itself rather than
            // leaving it Read.
            slot.state = m_matching ? State::Matching : State::Read;
        }
        if (slot.state == State::Matching) {
            // Matching is on only with a listing, so every ZIP read has its keys.
            lock.unlock();
            ListingMatch match = matcher->matchKeys(*slot.item.keys);
            lock.lock();
            slot.item.match = std::move(match);
            slot.state = State::Done;
        }
        if (m_callerWaiting)
            m_readyChanged.notify_one();
    }
}

DirectoryPrefetch::Item DirectoryPrefetch::take(qsizetype i)
{
    const qsizetype ring = qsizetype(m_slots.size());
    Item out;
    bool wakeWorkers = false;
    {
        std::unique_lock lock(m_mutex);
        Slot &slot = m_slots[size_t(i % ring)];
        // Read but not matched yet: the caller matches it rather than wait.
        while (slot.state != State::Done && slot.state != State::Read) {
            m_callerWaiting = true;
            m_readyChanged.wait(lock);
            m_callerWaiting = false;
        }
        out = std::move(slot.item);
        slot.item = Item();
        slot.state = State::Empty;
        // Advancing m_taken can reopen canRead's window, so sleeping workers are woken once the
        // lock is released.
        m_taken = i + 1;
        wakeWorkers = m_workersWaiting > 0;
    }
    if (wakeWorkers)
        m_workChanged.notify_all();
    return out;
}
