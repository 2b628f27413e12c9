#include "database/BatchWorker.h"

BatchWorker::BatchWorker(std::function<void(EntryRecord &)> step) : m_step(std::move(step))
{
    // One thread: the batches run one after another, and the step (a name
    // parser that keeps per-thread state) is never run twice at once.
    m_pool.setMaxThreadCount(1);
}

BatchWorker::~BatchWorker() { m_pool.waitForDone(); }

void BatchWorker::push(Batch batch)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_unfinished < kMaxUnfinished; });
    // A deque keeps its elements in place as it grows at the back and
    // shrinks at the front, so the task may hold on to its slot.
    Slot &slot = m_slots.emplace_back(Slot{std::move(batch)});
    ++m_unfinished;
    lock.unlock();
    m_pool.start([this, &slot] {
        for (EntryRecord &record : slot.batch)
            m_step(record);
        {
            const std::lock_guard done(m_mutex);
            slot.done = true;
            --m_unfinished;
        }
        m_changed.notify_all();
    });
}

std::vector<BatchWorker::Batch> BatchWorker::takeDone(bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_changed.wait(lock, [this] { return m_unfinished == 0; });
    std::vector<Batch> done;
    while (!m_slots.empty() && m_slots.front().done) {
        done.push_back(std::move(m_slots.front().batch));
        m_slots.pop_front();
    }
    return done;
}
