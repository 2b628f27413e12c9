/*
 * Picks the catalogue game a ZIP's content fits best and scores the fit, in steps that can run
 * apart. listingKeys fills the matcher's listing and turns each entry into a size-and-CRC key.
 * matchKeys tallies, for every game sharing a key, the files and bytes it shares, then picks the
 * best by an averaged ratio score. scoreMatch turns that into the row score, the missing and extra
 * counts, the result state, and status bits written into the chosen game; classifyRow maps those
 * results to the row's class. Candidate tallies live in two vectors reused from match to match.
 */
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
    // foldedRatio(4, 5) and foldedRatio(5, 4) both give 0.8; foldedRatio(0, 5) gives 0.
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
    // Being thread_local, each calling thread keeps one reader of its own, so matchers on
    // different threads never share one.
    thread_local ZipDirectoryReader reader;
    const ListingKeys keys = listingKeys(path, reader.read(path));
    // -2 keeps an unreadable ZIP apart from -1, which means no candidate above 10.
    return keys.unreadable ? -2 : matchListing(keys);
}

ListingKeys EntryMatcher::listingKeys(const QString &path, const ZipDirectory &directory)
{
    ListingKeys out;
    if (!fillListing(path, directory)) {
        out.unreadable = true;
        return out;
    }
    out.keys.reserve(m_listing.entries.size());
    // matchListing reads each file's size back from its key's high 32 bits.
    for (const auto &[name, entry] : m_listing.entries)
        out.keys.push_back(makeContentKey(entry.size, entry.crc));
    out.fileCount = m_listing.fileCount;
    out.totalSize = m_listing.totalSize;
    out.ignoreCount = m_listing.ignoreCount;
    return out;
}

qint32 EntryMatcher::matchListing(const ListingKeys &listing)
{
    // Only the previous match's candidates are reset, not the whole per-game index, so a match
    // costs in proportion to its own candidates.
    for (const auto &[id, stats] : m_candidates)
        m_candidateAt[std::size_t(id)] = 0;
    m_candidates.clear();

    for (const quint64 key : listing.keys) {
        const quint32 size = quint32(key >> 32);
        const ContentIndexEntry *found = m_catalogue.findContent(key);
        if (!found)
            continue;
        // At most otherGameCount + 1 of the entry's game ids are used, never more than it lists,
        // and negative ids are skipped.
        const qsizetype games = std::min<qsizetype>(qsizetype(found->otherGameCount) + 1, found->gameIds.size());
        for (qsizetype i = 0; i < games; ++i) {
            const qint32 g = found->gameIds[i];
            if (g < 0)
                continue;
            if (std::size_t(g) >= m_candidateAt.size())
                m_candidateAt.resize(std::max<std::size_t>(std::size_t(g) + 1, m_catalogue.gameCount), 0);
            quint32 &at = m_candidateAt[std::size_t(g)];
            if (at == 0) {
                CandidateStats stats;
                stats.matchCount = 1;
                const GameShape shape = m_catalogue.gameShape(g);
                stats.gameFileCount = shape.fileCount;
                stats.gameTotalSize = shape.totalSize;
                m_candidates.emplace_back(g, stats);
                at = quint32(m_candidates.size());
            } else if (CandidateStats &stats = m_candidates[at - 1].second; stats.matchCount < stats.gameFileCount) {
                ++stats.matchCount;
            }
            m_candidates[at - 1].second.matchedSize += size;
        }
    }

    const float zipFiles = float(listing.fileCount);
    const float zipSize = float(listing.totalSize);
    float bestScore = 0.0f;
    qint32 bestId = -1;
    const CandidateStats *best = nullptr;
    // Candidates are walked in the order first met, not by id, which is why a tie is broken by id
    // explicitly.
    for (auto &[id, stats] : m_candidates) {
        const float r1 = foldedRatio(float(stats.matchCount), zipFiles);
        const float r2 = foldedRatio(float(stats.matchedSize), zipSize);
        const float r3 = foldedRatio(float(stats.matchedSize), float(stats.gameTotalSize));
        const float r4 = foldedRatio(zipFiles, float(stats.gameFileCount));
        // For example, a ZIP of 5 files and 500 bytes against a game of 5 files and 500 bytes,
        // sharing 4 files of 400 bytes, gives r1 = r2 = r3 = 0.8 and r4 = 1, so s = 0.85 and
        // contentScore is 85.
        const float s = (r2 + r1 + r3 + r4) * 0.25f;
        stats.contentScore = truncatePercent(s * 100.0f);
        // Above zero and the highest; ties go to the lowest id, and NaN never wins.
        if (s > bestScore || (best && s == bestScore && id < bestId)) {
            bestScore = s;
            bestId = id;
            best = &stats;
        }
    }
    // The winner must also truncate to above 10 percent; all tallies stay for candidates() and
    // candidate().
    if (!best || best->contentScore <= 10)
        return -1;
    return bestId;
}

std::map<qint32, CandidateStats> EntryMatcher::candidates() const { return {m_candidates.begin(), m_candidates.end()}; }

const CandidateStats &EntryMatcher::candidate(qint32 id) const
{
    // This is valid only for a game among the last match's candidates; matchKeys calls it only
    // with the id matchListing returned.
    return m_candidates[m_candidateAt[std::size_t(id)] - 1].second;
}

ListingMatch EntryMatcher::matchKeys(const ListingKeys &listing)
{
    ListingMatch match;
    if (listing.unreadable) {
        match.unreadable = true;
        return match;
    }
    match.gameId = matchListing(listing);
    // best is copied only when a game was found; otherwise it keeps its default values.
    if (match.gameId >= 0)
        match.best = candidate(match.gameId);
    match.fileCount = listing.fileCount;
    match.ignoreCount = listing.ignoreCount;
    return match;
}

qint32 EntryMatcher::scoreZip(const QString &path, ScoreCounts &counts)
{
    thread_local ZipDirectoryReader reader;
    return scoreDirectory(path, reader.read(path), counts);
}

qint32 EntryMatcher::scoreDirectory(const QString &path, const ZipDirectory &directory, ScoreCounts &counts)
{
    return scoreMatch(path, matchDirectory(path, directory), counts);
}

ListingMatch EntryMatcher::matchDirectory(const QString &path, const ZipDirectory &directory)
{
    return matchKeys(listingKeys(path, directory));
}

qint32 EntryMatcher::scoreMatch(const QString &path, const ListingMatch &match, ScoreCounts &counts)
{
    // Counts are reset first, so an unreadable ZIP reports nothing but unreadable.
    counts = ScoreCounts();
    if (match.unreadable) {
        counts.unreadable = true;
        return -1;
    }
    const qint32 g = match.gameId;
    const GameRecord *game = g >= 0 ? m_catalogue.findGame(g) : nullptr;
    const qint32 zipFiles = match.fileCount;
    const qint32 gameFiles = game ? game->fileCount : 0;
    // surplus is the number of ZIP files beyond the game's count; with no game, every file is
    // surplus.
    const qint32 surplus = zipFiles > gameFiles ? zipFiles - gameFiles : 0;

    if (g >= 0)
        counts.matchCount = match.best.matchCount;
    counts.extraCount = zipFiles - counts.matchCount;

    const qint32 ignoreCount = match.ignoreCount;
    qint32 effectiveFiles = zipFiles;
    // Ignored files leave the ZIP's count only when it has more files than the game: 7 files with
    // 2 ignored, against a game of 5, compare 5 with 5.
    if (m_ignore && m_ignore->ignoreEnabled && ignoreCount > 0 && surplus > 0) {
        effectiveFiles = zipFiles - ignoreCount;
        counts.ignoreDiscounted = true;
    }
    if (counts.matchCount < gameFiles)
        counts.missingCount = gameFiles - counts.matchCount;

    // With no game, gameFiles is 0 and q2 is NaN, so the percent truncates to 0.
    const float q1 = foldedRatio(float(gameFiles), float(effectiveFiles));
    const float q2 = foldedRatio(float(counts.matchCount), float(gameFiles));
    // The sum in single precision, halved in double, back to single, then
    // scaled in single: 4 of 5 files plus one stranger scores 90, not 89.
    const float sum = q2 + q1;
    const float half = float(double(sum) * 0.5);
    const float percent = half * 100.0f;
    qint32 score = truncatePercent(percent);
    // A ZIP holding every game file and more scores 100 plus its surplus less its ignored files:
    // against a game of 5, a ZIP of 7 with none ignored scores 102, and with 2 ignored it scores
    // 100.
    if (surplus > 0 && counts.missingCount == 0)
        score = surplus - ignoreCount + 100;

    if (g >= 0 && game) {
        bestGameName = game->name;
        rowScore = score;
        bestGameId = g;
        bestStats = match.best;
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
            // perfect replaces every bit the game held, whereas the other verdicts are added to
            // its bits.
            if (bestGameName == zipName)
                chosen.statusBits = GameStatus::perfect;
            else
                chosen.statusBits |= GameStatus::renameNeeded;
            if (counts.ignoreDiscounted)
                chosen.statusBits |= GameStatus::extraFiles;
        }
        if (counts.missingCount > 0) {
            // As many missing files as extra ones is taken as a CRC collision rather than as
            // missing files.
            chosen.statusBits |= counts.missingCount == counts.extraCount ? GameStatus::crcCollision
                                                                          : GameStatus::missingFiles;
        }
        if (rowScore > 100)
            chosen.statusBits |= GameStatus::extraFiles;
    }
    return rowScore;
}

RowVerdict classifyRow(const QString &filename, qint32 rowScore, const ScoreCounts &counts, qint32 bestGameId,
                       const QString &bestGameName, quint32 gameStatus)
{
    RowVerdict result;
    result.score = RowScore{rowScore, counts.matchCount, counts.missingCount, counts.extraCount};
    // When both the score and the match count are 10 or under, the verdict carries only the score,
    // with no game name or class.
    if (rowScore <= 10 && counts.matchCount <= 10)
        return result;
    result.gameName = lastPathComponent(bestGameName);
    result.match = RowMatch::Unclassed;
    const qint32 missing = counts.missingCount;
    const qint32 extra = counts.extraCount;
    if (missing > 0 && extra == 0) {
        result.match = RowMatch::MissingFiles;
    } else if (missing > 0 && extra > 0) {
        result.match = RowMatch::MissingAndExtra;
    } else if (missing == 0 && extra > 0) {
        result.match = RowMatch::ExtraFiles;
    } else if (missing == 0 && extra == 0 && rowScore == 100) {
        // Perfect also needs the row's file name to equal the game name and no ignored files
        // discounted; any other row at 100 is Rename.
        if (lastPathComponent(filename) == result.gameName && !counts.ignoreDiscounted) {
            result.match = RowMatch::Perfect;
            result.ownName = true;
        } else {
            result.match = RowMatch::Rename;
        }
    }
    // Games carrying the marker date get a blue tint on top of their class colour.
    result.marked = (gameStatus & kMarkerStatusBit) != 0;
    // A row drawn black carries no game: its files are shown without verdicts.
    if (result.match != RowMatch::Unclassed || result.marked)
        result.gameId = bestGameId;
    return result;
}
