/*
 * Counts the collection for the Collection view: per-year have and miss tallies, and a tally of
 * the ZIP list's scan verdicts. Both year sources feed titles into YearCounter. It drops years
 * outside kFirstListYear..lastYear and keeps plain years in a numeric map, with the vague group
 * held apart. yearTalliesOfDatabase takes titles from the year lists of the database's entries.
 * yearTalliesOfCatalogue takes years found in game names, checked against the scanned rows.
 * collectionPicture uses the database when it is loaded, else the catalogue when it has games, and
 * adds the verdict tally in every case.
 */
#include "reports/CollectionChart.h"

#include "audit/ZipRows.h"
#include "catalogue/Catalogue.h"
#include "database/CollectionDb.h"
#include "database/YearLists.h"
#include "naming/CdizInfo.h"

#include <map>

namespace {

// The label every vague year is reported under, whatever its own text was.
const QString kVagueYears = QStringLiteral("19xx");

// Tallies by year label; the plain years sort as numbers, "19xx" after them.
class YearCounter
{
public:
    explicit YearCounter(int lastYear) : m_lastYear(lastYear) {}

    // Counts one title of year; a year outside the lists' range is not counted.
    void add(const QString &year, bool have)
    {
        YearTally *tally = nullptr;
        if (isVagueYear(year)) {
            tally = &m_vague;
        } else {
            bool number = false;
            const int value = year.toInt(&number);
            // A label that is not a whole number, such as "abcd", or one outside the range returns
            // before any tally is touched, so it creates no empty year.
            if (!number || value < kFirstListYear || value > m_lastYear)
                return;
            // operator[] creates the year's tally on first use; the label stored is the year's
            // text as given.
            tally = &m_years[value];
            tally->year = year;
        }
        ++(have ? tally->have : tally->miss);
    }

    // The map's key order yields ascending years; the vague group follows, and only when it
    // counted at least one title.
    std::vector<YearTally> tallies() const
    {
        std::vector<YearTally> out;
        for (const auto &[value, tally] : m_years)
            out.push_back(tally);
        if (m_vague.have + m_vague.miss > 0)
            out.push_back(YearTally{kVagueYears, m_vague.have, m_vague.miss});
        return out;
    }

private:
    int m_lastYear;
    std::map<int, YearTally> m_years;
    YearTally m_vague;
};

} // namespace

std::vector<YearTally> yearTalliesOfDatabase(const CollectionDb &db, int lastYear)
{
    YearCounter counter(lastYear);
    for (const EntryRecord &entry : db.entries) {
        const YearList list = yearListOf(entry);
        // Titles on the to-do list go into neither column.
        if (list != YearList::Todo)
            counter.add(entry.year, list == YearList::Have);
    }
    return counter.tallies();
}

std::vector<YearTally> yearTalliesOfCatalogue(const Catalogue &catalogue, const ZipRows &rows, int lastYear)
{
    // One flag per game id. A flag is set by any row whose matched game lies in 0..gameCount-1 and
    // whose match holdsWholeGame accepts; ids outside that range are ignored.
    std::vector<bool> had(catalogue.gameCount, false);
    for (int row = 0; row < rows.rowCount(); ++row) {
        const ZipRow *record = rows.at(row);
        const std::optional<qint32> game = record ? record->matchedGame() : std::nullopt;
        if (game && *game >= 0 && quint32(*game) < catalogue.gameCount && holdsWholeGame(record->verdict->match))
            had[size_t(*game)] = true;
    }
    YearCounter counter(lastYear);
    for (quint32 id = 0; id < catalogue.gameCount; ++id) {
        const GameRecord *game = catalogue.findGame(qint32(id));
        if (!game || game->name.isEmpty())
            continue;
        // The year group as the name parser finds it: "(1992)" before the maker's group.
        EntryRecord parsed;
        // FindYearPos gives the offset of the year in the name, and the four characters there
        // become the label: "Game (1992)(Maker)" gives "1992".
        const EntryRecord::Pos at = CdizInfo::FindYearPos(game->name, parsed);
        if (at != EntryRecord::kNoPos)
            counter.add(game->name.mid(qsizetype(at), 4), had[id]);
    }
    return counter.tallies();
}

VerdictTally verdictTallyOf(const ZipRows &rows)
{
    VerdictTally tally;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const ZipRow *record = rows.at(row);
        if (!record)
            continue;
        // Unscanned is tested first, so only rows that are scanned but not judged count as
        // unreadable.
        if (!record->scanned()) {
            ++tally.unscanned;
            continue;
        }
        if (!record->judged()) {
            ++tally.unreadable;
            continue;
        }
        // A judged row with no verdict counts as no good match, as do Unclassed rows.
        switch (record->verdict ? record->verdict->match : RowMatch::NoGoodMatch) {
        case RowMatch::Perfect:
            ++tally.perfect;
            break;
        case RowMatch::Rename:
            ++tally.rename;
            break;
        case RowMatch::MissingFiles:
            ++tally.missingFiles;
            break;
        case RowMatch::ExtraFiles:
            ++tally.extraFiles;
            break;
        case RowMatch::MissingAndExtra:
            ++tally.missingAndExtra;
            break;
        case RowMatch::NoGoodMatch:
        case RowMatch::Unclassed:
            ++tally.noGoodMatch;
            break;
        }
    }
    return tally;
}

CollectionPicture collectionPicture(const CollectionDb &db, const Catalogue &catalogue, const ZipRows &rows,
                                    int lastYear)
{
    CollectionPicture picture;
    // The database takes precedence over the catalogue; with neither, source stays None and years
    // stays empty.
    if (db.dbLoaded) {
        picture.source = CollectionPicture::Source::Database;
        picture.years = yearTalliesOfDatabase(db, lastYear);
    } else if (catalogue.gameCount > 0) {
        picture.source = CollectionPicture::Source::Catalogue;
        picture.years = yearTalliesOfCatalogue(catalogue, rows, lastYear);
    }
    picture.verdicts = verdictTallyOf(rows);
    return picture;
}
