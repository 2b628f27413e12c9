#include "archive/ZipVerify.h"

#include "archive/EntryArchive.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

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
    QThreadPool pool;
    pool.setMaxThreadCount(std::clamp(threads, 1, 64));
    const QFuture<ZipVerdict> future =
        QtConcurrent::mapped(&pool, paths, [](const QString &path) { return verifyZip(path); });
    // Results are taken in order as they come, so progress is told here, on
    // the calling thread, and never from a worker.
    std::vector<ZipVerdict> verdicts;
    verdicts.reserve(std::size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        verdicts.push_back(future.resultAt(int(i)));
        if (progress)
            progress(i + 1, paths.size());
    }
    return verdicts;
}
