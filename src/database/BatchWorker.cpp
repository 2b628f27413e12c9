#include "database/BatchWorker.h"

BatchWorker::BatchWorker(std::function<void(EntryRecord &)> step) : m_step(std::move(step)), m_thread([this] { run(); })
{
}

BatchWorker::~BatchWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BatchWorker::push(Batch batch)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queued.size() < kMaxQueued; });
    m_queued.push_back(std::move(batch));
    lock.unlock();
    m_changed.notify_all();
}

std::vector<BatchWorker::Batch> BatchWorker::takeDone(bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_changed.wait(lock, [this] { return m_queued.empty() && !m_working; });
    std::vector<Batch> done;
    done.swap(m_done);
    return done;
}

void BatchWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queued.empty() || m_closing; });
        if (m_queued.empty())
            return;
        Batch batch = std::move(m_queued.front());
        m_queued.pop_front();
        m_working = true;
        lock.unlock();
        m_changed.notify_all(); // room in the queue
        for (EntryRecord &record : batch)
            m_step(record);
        lock.lock();
        m_done.push_back(std::move(batch));
        m_working = false;
        m_changed.notify_all();
    }
}
