#pragma once

#include "audit/ScanPipeline.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Reads the directories of a run of ZIPs ahead of their use, on worker
// threads, and hands them out in the run's order: the disk and both cores
// stay busy while the caller scores one ZIP after another. Once matching is
// started, the workers also match what they read against the catalogue, so
// the caller is left with the scoring proper. Until the caller takes its
// first ZIP (a catalogue still loading, say) up to `startLookahead` ZIPs
// wait, afterwards `lookahead`: memory does not grow with the folder.
class DirectoryPrefetch final : public ScanPipeline
{
public:
    // paths are relative to folder (or absolute).
    DirectoryPrefetch(const QString &folder, std::vector<QString> paths, int workers = defaultWorkers(),
                      qsizetype lookahead = 256, qsizetype startLookahead = 4096,
                      std::optional<Listing> listing = std::nullopt);
    // Stops the workers after the ZIP each is on; unread ZIPs are left.
    ~DirectoryPrefetch() override;
    DirectoryPrefetch(const DirectoryPrefetch &) = delete;
    DirectoryPrefetch &operator=(const DirectoryPrefetch &) = delete;

    qsizetype size() const override { return qsizetype(m_paths.size()); }

    // From now on every ZIP is matched by a worker, each with a matcher of
    // its own; without a listing given at construction nothing is matched
    // here. The catalogue and the ignore list must not change meanwhile.
    void startMatching() override;

    // ZIP i, waiting for it when a worker is still on it. Each index is
    // taken once, in ascending order.
    Item take(qsizetype i) override;

    static int defaultWorkers();

private:
    enum class State { Empty, Reading, Read, Matching, Done };
    struct Slot
    {
        Item item;
        State state = State::Empty;
    };

    void work();
    // Under the lock: a slot read but not matched yet, claimed; -1 when none.
    qsizetype claimMatch();
    bool canRead() const;
    void finish(qsizetype i, Item item, State state);

    const QString m_folder;
    const std::vector<QString> m_paths;
    const qsizetype m_lookahead;
    const qsizetype m_startLookahead;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_readyChanged; // the caller waits on it
    std::condition_variable m_workChanged;  // the workers wait on it
    bool m_callerWaiting = false;
    int m_workersWaiting = 0;
    qsizetype m_next = 0;      // the next ZIP a worker reads
    qsizetype m_taken = 0;     // ZIPs handed out so far
    qsizetype m_matchFrom = 0; // no slot below this waits for matching
    bool m_matching = false;
    const Listing m_setup; // catalogue null: no keys, no matching
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
