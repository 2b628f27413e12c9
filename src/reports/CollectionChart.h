#pragma once

#include <QString>

#include <vector>

class Catalogue;
class CollectionDb;
class ZipRows;

// One bar pair of the collection chart: what the collection has and lacks of
// one year's titles.
struct YearTally
{
    QString year; // "1991"; "19xx" gathers the years ending in x
    int have = 0;
    int miss = 0;
    friend bool operator==(const YearTally &, const YearTally &) = default;
};

// The ZIP list's rows by what their last scan said.
struct VerdictTally
{
    int perfect = 0;
    int rename = 0; // the game exactly, under another name
    int missingFiles = 0;
    int extraFiles = 0;
    int missingAndExtra = 0;
    int noGoodMatch = 0; // no game, or one that fits no class
    int unreadable = 0;  // "-- bad zip file --"
    int unscanned = 0;   // listed (or renamed) and not scanned since
    friend bool operator==(const VerdictTally &, const VerdictTally &) = default;
};

// What the Collection view draws.
struct CollectionPicture
{
    enum class Source {
        Database,  // the year lists of the collection database
        Catalogue, // the catalogue's games against the ZIP list's last scan
        None,      // neither is loaded: no years
    };
    Source source = Source::None;
    std::vector<YearTally> years; // by year, "19xx" last; years with no title left out
    VerdictTally verdicts;
};

// Have and miss per year as the year lists count them: "have" is in the
// collection and on the server, "miss" is not on the server (the lists'
// to-do titles are in neither). Years from 1981 to lastYear.
std::vector<YearTally> yearTalliesOfDatabase(const CollectionDb &db, int lastYear);
// Per year of the games' names ("Game (1992)(Maker)"): a game is had when a
// scanned ZIP holds all its files (perfect, to be renamed, or with extra
// files), missed otherwise. Games whose name carries no year are left out.
std::vector<YearTally> yearTalliesOfCatalogue(const Catalogue &catalogue, const ZipRows &rows, int lastYear);
VerdictTally verdictTallyOf(const ZipRows &rows);

// The database's year lists when it is loaded, else the catalogue against
// the last scan when one is loaded; the verdicts of the ZIP list always.
CollectionPicture collectionPicture(const CollectionDb &db, const Catalogue &catalogue, const ZipRows &rows,
                                    int lastYear);
