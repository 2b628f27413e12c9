/*
 * Ranks the collection's entries by how alike their names are and runs the pick list that the
 * entry editor's lookups take a title from. similarityOf scores two byte strings by their longest
 * common subsequence. closestMatches keeps the best scores in a fixed set of slots, and
 * pickListCandidates merges the title and file-name rankings into one list. pickClosestEntry shows
 * that list and turns "Add as new" into an empty answer. The two lookups then find the chosen
 * entry by file name and fill a LookupResult; titleLookup also raises the title's variant count in
 * db.
 */
#include "database/PickList.h"

#include "base/CodePage.h"
#include "database/CollectionDb.h"

#include <algorithm>
#include <utility>

namespace {

// The two rows of the longest-common-subsequence table, reused between
// calls: closestMatches runs it once per entry.
class LcsRows
{
public:
    // A two-row dynamic programme: after each byte of y, m_previous holds the finished row, so
    // memory grows with x only. For x "abc" and y "ac" the last cell ends at 2. When y is empty
    // the loop never runs and the zeroed row gives 0.
    int length(const QByteArray &x, const QByteArray &y)
    {
        const size_t width = size_t(x.size()) + 1;
        m_previous.assign(width, 0);
        m_current.assign(width, 0);
        for (const char b : y) {
            m_current[0] = 0;
            for (size_t i = 1; i < width; ++i) {
                if (x[qsizetype(i - 1)] == b)
                    m_current[i] = m_previous[i - 1] + 1;
                else
                    m_current[i] = std::max(m_previous[i], m_current[i - 1]);
            }
            // The rows are swapped, not copied. The stale cells left in m_current are each
            // overwritten before they are read in the next pass.
            std::swap(m_previous, m_current);
        }
        return m_previous[width - 1];
    }

private:
    std::vector<int> m_previous;
    std::vector<int> m_current;
};

// A zero length gives 0, so the division never has a zero divisor.
float ratio(int lcs, qsizetype length) { return length == 0 ? 0.0f : float(lcs) / float(length); }

float similarityOf(const QByteArray &x, const QByteArray &y, LcsRows &rows)
{
    if (x.isEmpty() || y.isEmpty())
        return 0.0f;
    // The common subsequence is the same both ways; only the lengths differ.
    const int lcs = rows.length(x, y);
    // For "abc" against "ab", the LCS is 2, giving 2/3 + 2/2 ≈ 1.67; identical names give 2.
    return ratio(lcs, x.size()) + ratio(lcs, y.size());
}

const QString &titleOf(const EntryRecord &entry)
{
    // The screen title stands in only when the box title is empty.
    return entry.titleBox.isEmpty() ? entry.titleScreen : entry.titleBox;
}

PickAnswer findPicked(const CollectionDb &db, const QString &name, DatabaseDialogs &dialogs, const EntryRecord *&picked)
{
    const PickAnswer answer = pickClosestEntry(db, name, dialogs);
    // picked is cleared first, so it stays null on Cancel, on "Add as new", and when no file name
    // equals the answer; the first matching entry wins.
    picked = nullptr;
    if (!answer.ok || answer.text.isEmpty())
        return answer;
    for (const EntryRecord &entry : db.entries) {
        if (entry.fileName == answer.text) {
            picked = &entry;
            break;
        }
    }
    return answer;
}

} // namespace

float similarity(const QString &a, const QString &b)
{
    // A fresh LcsRows for a single comparison; closestMatches shares one across every entry
    // instead.
    LcsRows rows;
    return similarityOf(CodePage::toWindows1252(a), CodePage::toWindows1252(b), rows);
}

std::vector<MatchSlot> closestMatches(const CollectionDb &db, const QString &name, bool byTitle)
{
    std::vector<MatchSlot> matches(kClosestMatchCount);
    const QByteArray reference = CodePage::toWindows1252(byTitle ? titleOf(db.currentEntry) : name);
    LcsRows rows;
    int filled = 0;
    for (const EntryRecord &entry : db.entries) {
        const QByteArray compared = CodePage::toWindows1252(byTitle ? titleOf(entry) : entry.fileName);
        // Scaled to 0–200 and truncated, so 1.67 becomes 166.
        const int score = int(similarityOf(reference, compared, rows) * 100.0f);
        // Until 20 slots are filled, a candidate takes the next unused slot. After that it is set
        // against the last slot, which the sort keeps lowest. It must score strictly higher to get
        // in, so on a tie the earlier entry stays.
        MatchSlot &slot = matches[size_t(filled < kClosestMatchCount ? filled : kClosestMatchCount - 1)];
        if (score <= slot.score)
            continue;
        slot = MatchSlot{entry.fileName, score};
        if (filled < kClosestMatchCount)
            ++filled;
        // A plain exchange sort, so equal scores keep the order this always gave them.
        for (size_t i = 0; i + 1 < matches.size(); ++i) {
            for (size_t j = i + 1; j < matches.size(); ++j) {
                if (matches[j].score > matches[i].score)
                    std::swap(matches[i], matches[j]);
            }
        }
    }
    // When fewer entries qualify, the trailing slots stay default-built; pickListCandidates skips
    // them by their empty name.
    return matches;
}

std::vector<MatchSlot> pickListCandidates(const CollectionDb &db, const QString &name)
{
    std::vector<MatchSlot> matches;
    matches.reserve(kPickListSlots);
    // Titles run first, so an entry found both ways keeps its place from the title ranking.
    for (const bool byTitle : {true, false}) {
        for (const MatchSlot &slot : closestMatches(db, name, byTitle)) {
            if (slot.name.isEmpty())
                continue;
            // An entry close by title is mostly close by file name too: it
            // is listed once, where it came first, with the better score.
            const auto seen = std::find_if(matches.begin(), matches.end(),
                                           [&slot](const MatchSlot &m) { return m.name == slot.name; });
            if (seen != matches.end())
                seen->score = std::max(seen->score, slot.score);
            else if (matches.size() < size_t(kPickListSlots))
                matches.push_back(slot);
        }
    }
    return matches;
}

PickAnswer pickClosestEntry(const CollectionDb &db, const QString &name, DatabaseDialogs &dialogs)
{
    // Cancel hands back the name that was searched, with ok false.
    PickAnswer answer = dialogs.showPickList(name, pickListCandidates(db, name));
    if (!answer.ok)
        return {false, name};
    if (answer.text == QStringLiteral("Add as new"))
        return {true, QString()};
    return answer;
}

std::optional<LookupResult> titleLookup(CollectionDb &db, DatabaseDialogs &dialogs)
{
    const EntryRecord *picked = nullptr;
    // The byTitle pass ignores this name and compares titles; the file-name pass compares this box
    // title with each file name.
    findPicked(db, db.currentEntry.titleBox, dialogs, picked);
    if (!picked)
        return std::nullopt;
    LookupResult result;
    result.majorID = picked->majorID;
    // The new entry becomes the title's next variant, counted at once.
    result.minorID = ++db.majorIndex[picked->majorID];
    // An empty URL leaves the optional unset, so the editor's URL field is left as it is.
    if (!picked->mobyURL.isEmpty())
        result.mobyURL = picked->mobyURL;
    return result;
}

std::optional<LookupResult> derivedFromLookup(CollectionDb &db, const QString &searchText, DatabaseDialogs &dialogs)
{
    // With no search text, no dialog is shown.
    if (searchText.isEmpty())
        return std::nullopt;
    const EntryRecord *picked = nullptr;
    findPicked(db, searchText, dialogs, picked);
    if (!picked)
        return std::nullopt;
    LookupResult result;
    result.majorID = picked->majorID;
    // Read without incrementing: the title's current highest variant.
    result.minorID = db.majorIndex[picked->majorID];
    result.mobyURL = picked->mobyURL;
    return result;
}
