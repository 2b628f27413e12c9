#include "audit/DirectoryPrefetch.h"

#include <algorithm>

DirectoryPrefetch::DirectoryPrefetch(const QString &folder, std::vector<QString> paths, int workers,
                                     qsizetype lookahead)
    : m_folder(folder), m_paths(std::move(paths)), m_lookahead(std::max<qsizetype>(1, lookahead)),
      m_slots(size_t(std::min(m_lookahead, std::max<qsizetype>(1, qsizetype(m_paths.size())))))
{
    const int count = std::clamp(workers, 1, std::max(1, int(m_paths.size())));
    m_workers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_workers.emplace_back([this] { work(); });
}

DirectoryPrefetch::~DirectoryPrefetch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_spaceChanged.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

int DirectoryPrefetch::defaultWorkers() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

void DirectoryPrefetch::work()
{
    ZipDirectoryReader reader(m_folder);
    ZipDirectory directory;
    const qsizetype ring = qsizetype(m_slots.size());
    while (true) {
        qsizetype i = 0;
        {
            std::unique_lock lock(m_mutex);
            m_spaceChanged.wait(lock, [&] {
                return m_stop || m_next >= qsizetype(m_paths.size()) || m_next < m_taken + ring;
            });
            if (m_stop || m_next >= qsizetype(m_paths.size()))
                return;
            i = m_next++;
        }
        reader.read(m_paths[size_t(i)], directory);
        {
            std::lock_guard lock(m_mutex);
            Slot &slot = m_slots[size_t(i % ring)];
            slot.directory = std::move(directory);
            slot.ready = true;
        }
        directory = ZipDirectory();
        m_readyChanged.notify_all();
    }
}

ZipDirectory DirectoryPrefetch::take(qsizetype i)
{
    const qsizetype ring = qsizetype(m_slots.size());
    ZipDirectory out;
    {
        std::unique_lock lock(m_mutex);
        Slot &slot = m_slots[size_t(i % ring)];
        m_readyChanged.wait(lock, [&] { return slot.ready; });
        out = std::move(slot.directory);
        slot.ready = false;
        m_taken = i + 1;
    }
    m_spaceChanged.notify_all();
    return out;
}
