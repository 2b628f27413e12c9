#pragma once

#include "naming/EntryRecord.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs a step over batches of records on a thread of its own, batch after
// batch in the order they were queued, while the caller prepares the next
// one. A load parses file names here while the next block of rows is read.
class BatchWorker
{
public:
    using Batch = std::vector<EntryRecord>;
    // step runs on the thread, once per record in order.
    explicit BatchWorker(std::function<void(EntryRecord &)> step);
    // Finishes the batches still queued.
    ~BatchWorker();
    BatchWorker(const BatchWorker &) = delete;
    BatchWorker &operator=(const BatchWorker &) = delete;

    // Queues a batch; waits while a few are queued already, so memory stays bounded.
    void push(Batch batch);
    // The batches finished so far, in the order they were queued; with
    // wait, once every batch queued is finished.
    std::vector<Batch> takeDone(bool wait);

private:
    void run();

    static constexpr size_t kMaxQueued = 4;

    std::function<void(EntryRecord &)> m_step;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_queued;
    std::vector<Batch> m_done;
    bool m_working = false;
    bool m_closing = false;
    std::thread m_thread; // last: starts once the rest is ready
};
