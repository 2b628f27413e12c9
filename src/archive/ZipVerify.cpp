#include "archive/ZipVerify.h"

#include "archive/ZipEntryHash.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
// Names in a reason, so one archive of ten thousand bad entries stays one line.
constexpr int kNamesShown = 3;
} // namespace

ZipVerdict verifyZip(const QString &zipPath)
{
    ZipEntryHasher hasher;
    if (!hasher.open(zipPath))
        return {false, hasher.refusal()};
    QStringList bad;
    qsizetype badCount = 0;
    // Every record of the directory, each from its own local header: a
    // damaged entry behind a sound one of the same name, or data hidden in a
    // folder entry, are entries too.
    for (qsizetype i = 0; i < hasher.recordCount(); ++i) {
        const CentralRecord &record = hasher.record(i);
        // Declares nothing and holds nothing (some writers mark such a folder
        // as deflated): there is no stream to decode.
        if (record.compressedSize == 0 && record.uncompressedSize == 0 && record.crc == 0)
            continue;
        if (hasher.checkRecord(i))
            continue;
        if (++badCount <= kNamesShown)
            bad << QString(record.name).replace(u'/', u'\\');
    }
    if (badCount == 0)
        return {};
    QString reason = u"data do not match the directory: "_s + bad.join(u", "_s);
    if (badCount > kNamesShown)
        reason += u" and %1 more"_s.arg(badCount - kNamesShown);
    return {false, reason};
}

std::vector<ZipVerdict> verifyZips(const QStringList &paths, int threads,
                                   const std::function<void(qsizetype done, qsizetype total)> &progress)
{
    std::vector<ZipVerdict> verdicts(std::size_t(paths.size()));
    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    qsizetype done = 0;
    auto work = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++) {
            ZipVerdict verdict = verifyZip(paths[i]);
            const std::lock_guard lock(mutex);
            verdicts[std::size_t(i)] = std::move(verdict);
            ++done;
            changed.notify_one();
        }
    };
    std::vector<std::thread> workers;
    const int count = std::clamp(threads, 1, 64);
    for (int t = 0; t < count; ++t)
        workers.emplace_back(work);
    {
        std::unique_lock lock(mutex);
        qsizetype told = -1;
        while (done < paths.size()) {
            changed.wait(lock, [&] { return done != told; });
            told = done;
            if (progress) {
                lock.unlock();
                progress(told, paths.size());
                lock.lock();
            }
        }
    }
    for (std::thread &worker : workers)
        worker.join();
    return verdicts;
}
