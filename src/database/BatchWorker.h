#pragma once

#include "naming/EntryRecord.h"

#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// Runs a step over batches of records on a pool thread, batch after batch in
// the order they were queued, while the caller prepares the next one. A load
// parses file names here while the next block of rows is read.
class BatchWorker
{
public:
    using Batch = std::vector<EntryRecord>;
    // step runs on the pool, once per record in order.
    explicit BatchWorker(std::function<void(EntryRecord &)> step);
    // Finishes the batches still queued.
    ~BatchWorker();
    BatchWorker(const BatchWorker &) = delete;
    BatchWorker &operator=(const BatchWorker &) = delete;

    // Queues a batch; waits while a few are unfinished already, so memory stays bounded.
    void push(Batch batch);
    // The batches finished so far, in the order they were queued; with
    // wait, once every batch queued is finished.
    std::vector<Batch> takeDone(bool wait);

private:
    struct Slot
    {
        Batch batch;
        bool done = false;
    };

    static constexpr size_t kMaxUnfinished = 5;

    std::function<void(EntryRecord &)> m_step;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Slot> m_slots; // in the order queued; a slot's batch is the pool's until done
    size_t m_unfinished = 0;
    QThreadPool m_pool; // last: waited for first
};
