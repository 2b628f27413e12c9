// How well the advert tables separate adverts from ordinary texts, and how
// fast a scan reads and classifies the small files of a folder of ZIPs.
//
//   bench_adverts [zip count] [samples folder]
//
// The samples folder (default: bench/adverts beside this file) holds
// adverts.txt and ordinary.txt, records separated by "%%" lines. The tables
// learn the even-numbered records and are measured on the odd-numbered ones,
// once as trained and once as a later session sees them after saving and
// loading the token files. Then zip count (default 2,000) ZIPs of eight
// entries each are made in a temporary folder and scanned; every advert's
// review is answered "closed", so the tables stay as trained.

#include "adverts/AdvertClassifier.h"
#include "adverts/AdvertDetector.h"
#include "adverts/TokenFile.h"
#include "adverts/TokenTable.h"
#include "base/SilentPrompter.h"
#include "common/ZipBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

QList<QByteArray> readRecords(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> records;
    QByteArray current;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.trimmed() == "%%") {
            records << current;
            current.clear();
        } else {
            current += line + "\r\n";
        }
    }
    if (!current.trimmed().isEmpty())
        records << current;
    return records;
}

template <class Fn>
void everyOther(const QList<QByteArray> &records, int parity, Fn fn)
{
    for (qsizetype i = parity; i < records.size(); i += 2)
        fn(records[i]);
}

void report(const char *label, const TokenTable &spam, const TokenTable &ham, const QList<QByteArray> &adverts,
            const QList<QByteArray> &ordinary)
{
    int truePositives = 0;
    int falseNegatives = 0;
    int falsePositives = 0;
    int trueNegatives = 0;
    everyOther(adverts, 1, [&](const QByteArray &text) {
        (Classify(spam, ham, text) == AdvertVerdict::Advert ? truePositives : falseNegatives) += 1;
    });
    everyOther(ordinary, 1, [&](const QByteArray &text) {
        (Classify(spam, ham, text) == AdvertVerdict::Advert ? falsePositives : trueNegatives) += 1;
    });
    const int flagged = truePositives + falsePositives;
    const int actual = truePositives + falseNegatives;
    std::printf("%-26s spam words %4lld  ham words %4lld  TP %2d FP %2d FN %2d TN %2d  precision %5.1f%%  "
                "recall %5.1f%%\n",
                label, static_cast<long long>(spam.size()), static_cast<long long>(ham.size()), truePositives,
                falsePositives, falseNegatives, trueNegatives, flagged ? 100.0 * truePositives / flagged : 0.0,
                actual ? 100.0 * truePositives / actual : 0.0);
}

// Closes every review unanswered and counts them.
class CountingReviewer : public AdvertReviewer
{
public:
    ReviewAnswer reviewAdvert(const QString &, const QString &) override
    {
        ++reviews;
        return ReviewAnswer::Closed;
    }
    qint64 reviews = 0;
};

// Eight entries per ZIP: four texts from the samples (stored or deflated),
// a binary, a program, a file over the size limit and a folder.
bool makeCollection(const QString &folder, int count, const QList<QByteArray> &texts)
{
    QByteArray binary(4096, '\0');
    for (qsizetype i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 131) & 0xFF);
    const QByteArray large = texts.value(0).repeated(2000).left(60000);
    for (int i = 0; i < count; ++i) {
        ZipBuilder zip;
        const QString game = QStringLiteral("GAME%1/").arg(i);
        zip.addFolder(game);
        for (int t = 0; t < 4; ++t) {
            ZipBuilder::Entry e;
            e.rawName = (game + QStringLiteral("TEXT%1.TXT").arg(t)).toLatin1();
            e.data = texts[(i * 4 + t) % texts.size()];
            e.deflate = t % 2 == 1;
            zip.add(e);
        }
        ZipBuilder::Entry data;
        data.rawName = (game + QStringLiteral("LEVELS.DAT")).toLatin1();
        data.data = binary;
        data.deflate = true;
        zip.add(data);
        zip.add(game + QStringLiteral("GAME.EXE"), QByteArray("MZ") + binary.left(2000));
        ZipBuilder::Entry big;
        big.rawName = (game + QStringLiteral("MANUAL.TXT")).toLatin1();
        big.data = large;
        big.deflate = true;
        zip.add(big);
        if (!zip.write(QStringLiteral("%1/G%2.ZIP").arg(folder).arg(i, 5, 10, QLatin1Char('0'))))
            return false;
    }
    return true;
}

void printMachine()
{
    utsname name{};
    uname(&name);
    std::printf("machine: %s %s, %u hardware threads, single-threaded run\n", name.sysname, name.machine,
                std::thread::hardware_concurrency());
}

} // namespace

int main(int argc, char **argv)
{
    const int zipCount = argc > 1 ? std::atoi(argv[1]) : 2000;
    const QString here = QStringLiteral(TARVOLEND_BENCH_DIR);
    const QString samples = argc > 2 ? QString::fromLocal8Bit(argv[2]) : here + QStringLiteral("/adverts");
    const QList<QByteArray> adverts = readRecords(samples + QStringLiteral("/adverts.txt"));
    const QList<QByteArray> ordinary = readRecords(samples + QStringLiteral("/ordinary.txt"));
    if (adverts.size() < 2 || ordinary.size() < 2) {
        std::fprintf(stderr, "no labelled texts in %s\n", qPrintable(samples));
        return 1;
    }
    printMachine();
    std::printf("labelled texts: %lld adverts, %lld ordinary; training on the even half, measuring on the odd half\n",
                static_cast<long long>(adverts.size()), static_cast<long long>(ordinary.size()));

    TokenTable spam;
    TokenTable ham;
    everyOther(adverts, 0, [&](const QByteArray &text) { Train(spam, text); });
    everyOther(ordinary, 0, [&](const QByteArray &text) { Train(ham, text); });
    report("as trained", spam, ham, adverts, ordinary);

    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    AdvertPaths paths{temp.filePath(QStringLiteral("spam.tok")), temp.filePath(QStringLiteral("ham.tok")),
                      temp.filePath(QStringLiteral("samples/spam")), temp.filePath(QStringLiteral("samples/ham"))};
    SaveTokenFile(spam, paths.spamTokenFile, AdvertDetector::kSpamMinCount);
    SaveTokenFile(ham, paths.hamTokenFile, AdvertDetector::kHamMinCount);
    TokenTable spamReloaded;
    TokenTable hamReloaded;
    LoadTokenFile(spamReloaded, paths.spamTokenFile);
    LoadTokenFile(hamReloaded, paths.hamTokenFile);
    report("after saving and loading", spamReloaded, hamReloaded, adverts, ordinary);

    // The scan runs with the loaded tables, as a later session would.
    const QString zips = temp.filePath(QStringLiteral("zips"));
    QDir().mkpath(zips);
    QList<QByteArray> mixed;
    for (qsizetype i = 0; i < std::max(adverts.size(), ordinary.size()); ++i) {
        if (i < ordinary.size())
            mixed << ordinary[i];
        if (i < adverts.size() && i % 4 == 0)
            mixed << adverts[i];
    }
    QElapsedTimer timer;
    timer.start();
    if (!makeCollection(zips, zipCount, mixed)) {
        std::fprintf(stderr, "could not write the ZIPs\n");
        return 1;
    }
    std::printf("made %d zips of 8 entries, one of them the common folder (%.1f s)\n", zipCount,
                double(timer.elapsed()) / 1000.0);

    for (int pass = 1; pass <= 2; ++pass) {
        SilentPrompter prompter;
        CountingReviewer reviewer;
        AdvertDetector detector(paths, zips, prompter, reviewer);
        detector.loadDatabase();
        timer.restart();
        const AdvertScanSummary summary = detector.scan();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("scan pass %d: %lld zips, %lld entries listed, %lld classified, %lld reviews, %.2f s\n"
                    "             %.0f entries/s listed, %.0f entries/s classified\n",
                    pass, static_cast<long long>(summary.zips), static_cast<long long>(summary.entries),
                    static_cast<long long>(summary.classified), static_cast<long long>(reviewer.reviews), seconds,
                    double(summary.entries) / seconds, double(summary.classified) / seconds);
    }
    return 0;
}
