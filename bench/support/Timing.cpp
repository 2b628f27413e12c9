/*
 * Benchmark helpers: the median wall time over repeated runs, giving up at the first failing run,
 * and whether Info-ZIP's unzip tests an archive clean.
 */
#include "support/Timing.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <vector>

double medianSeconds(int rounds, const std::function<bool()> &run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    if (times.empty())
        return -1;
    std::sort(times.begin(), times.end());
    // With an even count this takes the upper middle: of four times it picks the third smallest.
    return times[times.size() / 2];
}

bool unzipTestsClean(const QString &path, const QString &unzip)
{
    QProcess process;
    process.start(unzip, {QStringLiteral("-tqq"), path});
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
