#pragma once

#include "audit/ZipRows.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <utility>
#include <vector>

class Catalogue;
class IgnoreList;
struct ZipDirectory;
struct ZipListing;

// One catalogue game that shares content with the ZIP being matched.
struct CandidateStats
{
    qint32 contentScore = 0; // 0..100
    qint32 gameFileCount = 0;
    quint64 gameTotalSize = 0;
    qint32 matchCount = 0;   // ZIP files listing this game, capped at its file count
    quint64 matchedSize = 0; // sizes of those files, not capped
};

// What scoreZip tells its caller besides the row score.
struct ScoreCounts
{
    qint32 matchCount = 0;
    qint32 missingCount = 0;
    qint32 extraCount = 0;
    bool ignoreDiscounted = false; // ignored files were left out of the ZIP's count
    // The ZIP could not be read (the score is -1 then). A separate flag,
    // because a ZIP with very many ignored files can score -1 as well.
    bool unreadable = false;
};

// What matching needs of one ZIP's listing: each entry's content key (size
// and CRC) in listing order, and the listing's counts. Made without the
// catalogue, and small: a scan keeps these while the catalogue still loads.
struct ListingKeys
{
    bool unreadable = false;
    std::vector<quint64> keys;
    qint32 fileCount = 0;
    quint32 totalSize = 0;
    qint32 ignoreCount = 0;
};

// What matching one ZIP's listing found: all that scoring it needs, so the
// matching (which only reads the catalogue) can run on another thread than
// the scoring (which marks the chosen game).
struct ListingMatch
{
    bool unreadable = false;
    qint32 gameId = -1; // the best game; -1 when none scores above 10
    CandidateStats best;
    qint32 fileCount = 0;
    qint32 ignoreCount = 0;
};

// Decides which catalogue game a ZIP is, by content, and how well it fits.
class EntryMatcher
{
public:
    // ignore may be null: nothing is ignored then.
    EntryMatcher(Catalogue &catalogue, ZipListing &listing, const IgnoreList *ignore);

    // Reads the ZIP into the listing and fills the candidates. The best game's
    // id; -1 when no candidate scores above 10; -2 when the ZIP cannot be read.
    qint32 findBestGame(const QString &path);

    // Row score, or -1 when the ZIP cannot be read. Sets the result state and
    // adds the audit's status bits to the chosen game.
    qint32 scoreZip(const QString &path, ScoreCounts &counts);
    // The same for a directory read already (path names the ZIP).
    qint32 scoreDirectory(const QString &path, const ZipDirectory &directory, ScoreCounts &counts);

    // The two halves of scoreDirectory. matchDirectory only reads the
    // catalogue: matchers with listings of their own may run it on several
    // threads while the catalogue does not change.
    ListingMatch matchDirectory(const QString &path, const ZipDirectory &directory);
    // matchDirectory in two steps: the first never reads the catalogue, the
    // second reads nothing else.
    ListingKeys listingKeys(const QString &path, const ZipDirectory &directory);
    ListingMatch matchKeys(const ListingKeys &listing);
    qint32 scoreMatch(const QString &path, const ListingMatch &match, ScoreCounts &counts);

    // Candidates of this matcher's last match, by ascending game id.
    std::map<qint32, CandidateStats> candidates() const;

    // Result state of the last scoreZip.
    qint32 bestGameId = 0;
    QString bestGameName;
    qint32 rowScore = 0;
    CandidateStats bestStats;

private:
    // The listing as scoring sees it: names as stored, dates through local time.
    bool fillListing(const QString &path, const ZipDirectory &directory);
    qint32 matchListing(const ListingKeys &listing);
    const CandidateStats &candidate(qint32 id) const;

    Catalogue &m_catalogue;
    ZipListing &m_listing;
    const IgnoreList *m_ignore;
    // Candidates in the order first met, and where each game's is in that
    // list (index + 1; 0: not a candidate), by game id: a ZIP holding a file
    // many games share has many candidates, and a tree made that slow.
    std::vector<std::pair<qint32, CandidateStats>> m_candidates;
    std::vector<quint32> m_candidateAt;
};

// The row's verdict from scoreZip's results: filename is the row's Filename
// cell, gameStatus the chosen game's status word after scoring.
RowVerdict classifyRow(const QString &filename, qint32 rowScore, const ScoreCounts &counts, qint32 bestGameId,
                       const QString &bestGameName, quint32 gameStatus);
