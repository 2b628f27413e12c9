#pragma once

#include "archive/ZipReader.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Reads the directories of a run of ZIPs ahead of their use, on worker
// threads, and hands them out in the run's order: the disk and both cores
// stay busy while the caller scores one ZIP after another. At most
// `lookahead` directories wait, so memory does not grow with the folder.
class DirectoryPrefetch
{
public:
    // paths are relative to folder (or absolute).
    DirectoryPrefetch(const QString &folder, std::vector<QString> paths, int workers = defaultWorkers(),
                      qsizetype lookahead = 256);
    // Stops the workers after the ZIP each is reading; unread ZIPs are left.
    ~DirectoryPrefetch();
    DirectoryPrefetch(const DirectoryPrefetch &) = delete;
    DirectoryPrefetch &operator=(const DirectoryPrefetch &) = delete;

    qsizetype size() const { return qsizetype(m_paths.size()); }
    // ZIP i's directory, waiting for it when a worker is still reading it.
    // Each index is taken once, in ascending order.
    ZipDirectory take(qsizetype i);

    static int defaultWorkers();

private:
    struct Slot
    {
        ZipDirectory directory;
        bool ready = false;
    };
    void work();

    const QString m_folder;
    const std::vector<QString> m_paths;
    const qsizetype m_lookahead;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::condition_variable m_spaceChanged;
    qsizetype m_next = 0;  // the next ZIP a worker claims
    qsizetype m_taken = 0; // ZIPs handed out so far
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
