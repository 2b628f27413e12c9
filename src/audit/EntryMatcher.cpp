#include "audit/EntryMatcher.h"

#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/IgnoreList.h"
#include "catalogue/Catalogue.h"

#include <cmath>
#include <limits>

namespace {

// a / b in single precision, folded into 0..1 (b / a when above 1). A zero
// denominator gives no number, and such a value never wins a comparison.
float foldedRatio(float a, float b)
{
    if (b == 0.0f)
        return std::numeric_limits<float>::quiet_NaN();
    float q = a / b;
    if (q > 1.0f)
        q = b / a;
    return q;
}

// Truncates towards zero; a value that is not a number counts as 0.
qint32 truncatePercent(float value)
{
    if (std::isnan(value))
        return 0;
    return qint32(value);
}

} // namespace

EntryMatcher::EntryMatcher(Catalogue &catalogue, ZipListing &listing, const IgnoreList *ignore)
    : m_catalogue(catalogue), m_listing(listing), m_ignore(ignore)
{
}

bool EntryMatcher::fillListing(const QString &path, const ZipDirectory &directory)
{
    if (!directory.readable())
        return false;
    ListingOptions options;
    options.hashZeroCrc = true;
    options.timesThroughLocalClock = true;
    FillZipListing(m_listing, path, directory, options, m_ignore ? m_ignore->predicate() : IgnorePredicate());
    return true;
}

qint32 EntryMatcher::findBestGame(const QString &path)
{
    thread_local ZipDirectoryReader reader;
    if (!fillListing(path, reader.read(path)))
        return -2;
    return matchListing();
}

qint32 EntryMatcher::matchListing()
{
    m_candidates.clear();

    for (const auto &[name, entry] : m_listing.entries) {
        const ContentIndexEntry *found = m_catalogue.findContent(makeContentKey(entry.size, entry.crc));
        if (!found)
            continue;
        const qsizetype games = std::min<qsizetype>(qsizetype(found->otherGameCount) + 1, found->gameIds.size());
        for (qsizetype i = 0; i < games; ++i) {
            const qint32 g = found->gameIds[i];
            auto it = m_candidates.find(g);
            if (it == m_candidates.end()) {
                CandidateStats stats;
                stats.matchCount = 1;
                if (const GameRecord *game = m_catalogue.findGame(g)) {
                    stats.gameFileCount = game->fileCount;
                    stats.gameTotalSize = game->totalSize;
                }
                it = m_candidates.emplace(g, stats).first;
            } else if (it->second.matchCount < it->second.gameFileCount) {
                ++it->second.matchCount;
            }
            it->second.matchedSize += entry.size;
        }
    }

    const float zipFiles = float(m_listing.fileCount);
    const float zipSize = float(m_listing.totalSize);
    float bestScore = 0.0f;
    qint32 bestId = -1;
    for (auto &[id, stats] : m_candidates) {
        const float r1 = foldedRatio(float(stats.matchCount), zipFiles);
        const float r2 = foldedRatio(float(stats.matchedSize), zipSize);
        const float r3 = foldedRatio(float(stats.matchedSize), float(stats.gameTotalSize));
        const float r4 = foldedRatio(zipFiles, float(stats.gameFileCount));
        const float s = (r2 + r1 + r3 + r4) * 0.25f;
        stats.contentScore = truncatePercent(s * 100.0f);
        // Strictly greater: ties go to the lowest id, and NaN never wins.
        if (s > bestScore) {
            bestScore = s;
            bestId = id;
        }
    }
    if (bestId < 0 || m_candidates[bestId].contentScore <= 10)
        return -1;
    return bestId;
}

qint32 EntryMatcher::scoreZip(const QString &path, ScoreCounts &counts)
{
    counts = ScoreCounts();
    const qint32 g = findBestGame(path);
    if (g == -2) {
        counts.unreadable = true;
        return -1;
    }
    return scoreListing(path, g, counts);
}

qint32 EntryMatcher::scoreDirectory(const QString &path, const ZipDirectory &directory, ScoreCounts &counts)
{
    counts = ScoreCounts();
    if (!fillListing(path, directory)) {
        counts.unreadable = true;
        return -1;
    }
    return scoreListing(path, matchListing(), counts);
}

qint32 EntryMatcher::scoreListing(const QString &path, qint32 g, ScoreCounts &counts)
{

    const GameRecord *game = g >= 0 ? m_catalogue.findGame(g) : nullptr;
    const qint32 zipFiles = m_listing.fileCount;
    const qint32 gameFiles = game ? game->fileCount : 0;
    const qint32 surplus = zipFiles > gameFiles ? zipFiles - gameFiles : 0;

    if (g >= 0)
        counts.matchCount = m_candidates[g].matchCount;
    counts.extraCount = zipFiles - counts.matchCount;

    const qint32 ignoreCount = m_listing.ignoreCount;
    qint32 effectiveFiles = zipFiles;
    if (m_ignore && m_ignore->ignoreEnabled && ignoreCount > 0 && surplus > 0) {
        effectiveFiles = zipFiles - ignoreCount;
        counts.ignoreDiscounted = true;
    }
    if (counts.matchCount < gameFiles)
        counts.missingCount = gameFiles - counts.matchCount;

    const float q1 = foldedRatio(float(gameFiles), float(effectiveFiles));
    const float q2 = foldedRatio(float(counts.matchCount), float(gameFiles));
    // The sum in single precision, halved in double, back to single, then
    // scaled in single: 4 of 5 files plus one stranger scores 90, not 89.
    const float sum = q2 + q1;
    const float half = float(double(sum) * 0.5);
    const float percent = half * 100.0f;
    qint32 score = truncatePercent(percent);
    if (surplus > 0 && counts.missingCount == 0)
        score = surplus - ignoreCount + 100;

    if (g >= 0 && game) {
        bestGameName = game->name;
        rowScore = score;
        bestGameId = g;
        bestStats = m_candidates[g];
    } else {
        bestGameName.clear();
        rowScore = 0;
        bestGameId = 0;
        bestStats = CandidateStats();
    }

    if (rowScore != 0) {
        GameRecord &chosen = m_catalogue.game(bestGameId);
        const QString zipName = lastPathComponent(path);
        if (rowScore == 100) {
            if (bestGameName == zipName)
                chosen.statusBits = GameStatus::perfect;
            else
                chosen.statusBits |= GameStatus::renameNeeded;
            if (counts.ignoreDiscounted)
                chosen.statusBits |= GameStatus::extraFiles;
        }
        if (counts.missingCount > 0) {
            chosen.statusBits |= counts.missingCount == counts.extraCount ? GameStatus::crcCollision
                                                                          : GameStatus::missingFiles;
        }
        if (rowScore > 100)
            chosen.statusBits |= GameStatus::extraFiles;
    }
    return rowScore;
}

RowClass classifyRow(const QString &filename, qint32 rowScore, const ScoreCounts &counts, qint32 bestGameId,
                     const QString &bestGameName, quint32 gameStatus)
{
    RowClass result;
    if (rowScore <= 10 && counts.matchCount <= 10) {
        result.newFilename = noGoodMatchesText();
        result.colourCell = ColourCell(CellColours::plain);
        return result;
    }
    result.newFilename = lastPathComponent(bestGameName);
    ColourCell colour(CellColours::plain);
    const qint32 missing = counts.missingCount;
    const qint32 extra = counts.extraCount;
    if (missing > 0 && extra == 0) {
        colour = ColourCell(CellColours::missingFiles);
    } else if (missing > 0 && extra > 0) {
        colour = ColourCell(CellColours::missingAndExtra);
    } else if (missing == 0 && extra > 0) {
        colour = ColourCell(CellColours::extraFiles);
    } else if (missing == 0 && extra == 0 && rowScore == 100) {
        if (lastPathComponent(filename) == result.newFilename && !counts.ignoreDiscounted) {
            result.newFilename = perfectText();
            colour = ColourCell(CellColours::perfect);
        } else {
            colour = ColourCell(CellColours::renameNeeded);
        }
    }
    // Games carrying the marker date get a blue tint on top of their class colour.
    if (gameStatus & kMarkerStatusBit)
        colour = colour.tinted(CellColours::markerTint);
    if (!colour.is(CellColours::plain))
        colour = colour.withGame(quint32(bestGameId));
    result.colourCell = colour;
    return result;
}
