#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Deep check of archives: every central directory record decoded from its
// own local header (folder entries and repeated names included) and its
// CRC-32 and size compared with the record, at the bounded cost of an
// EntryArchive (overlapping data or an implausible ratio refuses the archive).
struct ZipVerdict
{
    enum class Outcome {
        Ok,        // every entry decoded and matched
        Bad,       // some entry's data do not match, or the archive was refused
        Unchecked, // no entry is bad, but some we cannot decode (method, encryption)
    };
    Outcome outcome = Outcome::Ok;
    QString reason; // the entries that fail or cannot be checked and why, or the refusal
};

ZipVerdict verifyZip(const QString &zipPath);

// The -verify marker of a verdict: "ok", "bad" or "unchecked".
QString verdictMarker(const ZipVerdict &verdict);

// verifyZip for every path on `threads` worker threads; results in the order
// of paths. progress is told the count done so far, from the calling thread.
std::vector<ZipVerdict> verifyZips(const QStringList &paths, int threads,
                                   const std::function<void(qsizetype done, qsizetype total)> &progress = {});
