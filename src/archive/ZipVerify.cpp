#include "archive/ZipVerify.h"

#include "archive/EntryArchive.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Names in a reason, so one archive of ten thousand bad entries stays one line.
constexpr int kNamesShown = 3;

ZipVerdict verdict(ZipVerdict::Outcome outcome, const QString &reason) { return {outcome, reason}; }

// The first few items, and how many more there are.
QString listed(const QStringList &shown, qsizetype count, const QString &separator)
{
    QString text = shown.join(separator);
    if (count > kNamesShown)
        text += u" and %1 more"_s.arg(count - kNamesShown);
    return text;
}

} // namespace

ZipVerdict verifyZip(const QString &zipPath)
{
    EntryArchive archive;
    if (!archive.open(zipPath))
        return verdict(ZipVerdict::Outcome::Bad, archive.refusal());
    QStringList bad;
    qsizetype badCount = 0;
    QStringList unchecked;
    qsizetype uncheckedCount = 0;
    // Every record of the directory, each from its own local header: a
    // damaged entry behind a sound one of the same name, or data hidden in a
    // folder entry, are entries too.
    for (qsizetype i = 0; i < qsizetype(archive.records().size()); ++i) {
        const std::unique_ptr<EntryStream> stream = archive.stream(i);
        switch (stream->drain({})) {
        case EntryOutcome::Ok:
            break;
        case EntryOutcome::Bad:
            if (++badCount <= kNamesShown)
                bad << stream->entryName();
            break;
        case EntryOutcome::Unsupported:
            if (++uncheckedCount <= kNamesShown)
                unchecked << stream->errorString();
            break;
        }
    }
    if (badCount > 0)
        return verdict(ZipVerdict::Outcome::Bad,
                       u"data do not match the directory: "_s + listed(bad, badCount, u", "_s));
    if (uncheckedCount > 0)
        return verdict(ZipVerdict::Outcome::Unchecked, listed(unchecked, uncheckedCount, u"; "_s));
    return {};
}

QString verdictMarker(const ZipVerdict &verdict)
{
    switch (verdict.outcome) {
    case ZipVerdict::Outcome::Ok:
        return u"ok"_s;
    case ZipVerdict::Outcome::Bad:
        return u"bad"_s;
    case ZipVerdict::Outcome::Unchecked:
        break;
    }
    return u"unchecked"_s;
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
