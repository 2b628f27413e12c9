#pragma once

#include "audit/AuditTypes.h"
#include "audit/ZipRows.h"

#include <QString>

#include <optional>

// A ZIP list row as a test describes it: by what its New Filename cell would
// say, scored (with a score given) as 3 files matched, none missing or extra,
// and matched to game 2 under the rename colour.
inline ZipRow describedRow(const QString &relative, const QString &newFilename = {}, const QString &score = {},
                           qint32 gameId = 2)
{
    ZipRow row;
    row.relativePath = relative;
    RowVerdict verdict;
    verdict.match = RowMatch::Rename;
    verdict.gameId = gameId;
    if (!score.isEmpty())
        verdict.score = RowScore{score.toInt(), 3, 0, 0};
    row.verdict = verdict;
    if (newFilename.isEmpty()) {
        row.state = ZipRow::State::Listed;
    } else if (newFilename == badZipText()) {
        row.state = ZipRow::State::Unreadable;
    } else {
        row.state = ZipRow::State::Judged;
        if (newFilename == perfectText()) {
            row.verdict->match = RowMatch::Perfect;
            row.verdict->ownName = true;
            row.verdict->gameName = lastPathComponent(relative);
        } else if (newFilename == noGoodMatchesText()) {
            row.verdict->match = RowMatch::NoGoodMatch;
            row.verdict->gameId.reset();
        } else {
            row.verdict->gameName = newFilename;
        }
    }
    return row;
}

// Appends a described row to rows and returns its index.
inline int appendDescribedRow(ZipRows &rows, const ZipRow &described)
{
    const int row = rows.append(described.relativePath);
    rows.store(row, described);
    return row;
}
