/*
 * Forks and execs the benchmark itself once per run as "self --run MODE PATH", waits for each
 * child, and folds its wall time, CPU time and peak RSS into best, keeping the smallest times and
 * the largest peak.
 */
#include "support/ChildRun.h"

#include <QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

bool measureInChild(const char *self, const char *mode, const QString &path, int runs, ChildRun &best)
{
    const QByteArray nativePath = QFile::encodeName(path);
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            // The child replaces itself with a fresh copy of the program, so each run starts from
            // a new heap; exit code 127 marks a failed exec.
            execl(self, self, "--run", mode, nativePath.constData(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s failed\n", mode);
            return false;
        }
        best.seconds =
            std::min(best.seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        best.peakKib = std::max(best.peakKib, usage.ru_maxrss);
        best.cpuSeconds =
            std::min(best.cpuSeconds, double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                                          + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    }
    return true;
}
