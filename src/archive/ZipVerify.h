#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Deep check of archives: every central directory record decompressed from
// its own local header (folder entries and repeated names included) and its
// CRC-32 and size compared with the record, at the hashing's bounded cost
// (overlapping data or an implausible ratio refuses the archive).
struct ZipVerdict
{
    bool good = true;
    QString reason; // why not: the entries that fail, or the refusal
};

ZipVerdict verifyZip(const QString &zipPath);

// verifyZip for every path on `threads` worker threads; results in the order
// of paths. progress is told the count done so far, from the calling thread.
std::vector<ZipVerdict> verifyZips(const QStringList &paths, int threads,
                                   const std::function<void(qsizetype done, qsizetype total)> &progress = {});
