#pragma once

#include <QString>

// The best of several runs of one mode of a benchmark in a child process
// ("self --run MODE PATH"), so each measures from a clean heap and its peak
// memory is its own.
struct ChildRun
{
    double seconds = 1e9;
    double cpuSeconds = 1e9; // user + system: on a shared machine the fairer measure
    long peakKib = 0;
};

// False (after a line on standard error) when a run failed.
bool measureInChild(const char *self, const char *mode, const QString &path, int runs, ChildRun &best);
