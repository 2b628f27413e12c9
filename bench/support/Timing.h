#pragma once

#include <QString>

#include <functional>

// Median wall time of rounds runs, in seconds; negative when a run failed.
double medianSeconds(int rounds, const std::function<bool()> &run);

// Info-ZIP's `unzip -tqq` on path (unzip names the program): true when it
// tests the archive clean.
bool unzipTestsClean(const QString &path, const QString &unzip = QStringLiteral("unzip"));
