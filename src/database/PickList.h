#pragma once

#include "database/DatabaseDialogs.h"

#include <QString>

#include <optional>
#include <vector>

class CollectionDb;

// How alike two names are, from 0 to 2: the longest common subsequence of
// their 8-bit forms over each name's length, summed both ways.
float similarity(const QString &a, const QString &b);

constexpr int kClosestMatchCount = 20;
constexpr int kPickListSlots = 40;

// The 20 entries of db closest to name, best first. byTitle compares the
// working entry's box title (else its screen title) with each entry's;
// otherwise name with each entry's file name.
std::vector<MatchSlot> closestMatches(const CollectionDb &db, const QString &name, bool byTitle);

// The pick list's rows for name: the closest entries by title, then by file
// name, each entry once with the better of its scores; at most 40.
std::vector<MatchSlot> pickListCandidates(const CollectionDb &db, const QString &name);
// The pick list for name (the candidates above). "Add as new" answers an
// empty name with OK; Cancel answers name itself.
PickAnswer pickClosestEntry(const CollectionDb &db, const QString &name, DatabaseDialogs &dialogs);

// What a lookup of the entry editor puts into its edits.
struct LookupResult
{
    qint32 majorID = 0;
    qint32 minorID = 0;
    std::optional<QString> mobyURL; // unset: the edit keeps its text
};

// "Lookup" beside MajorID . MinorID: the picked title's number and its next
// variant number, which is counted in db at once (a later Cancel keeps it).
std::optional<LookupResult> titleLookup(CollectionDb &db, DatabaseDialogs &dialogs);
// "Lookup" in the Derived From group, for searchText: the picked title's
// number, its highest variant and its Moby URL even when empty.
std::optional<LookupResult> derivedFromLookup(CollectionDb &db, const QString &searchText, DatabaseDialogs &dialogs);
