#pragma once

#include "archive/FileRecord.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

class ListTable;

// How a scored ZIP compares with the game it was matched to; each class has
// its colour in the ZIP list.
enum class RowMatch : quint8 {
    NoGoodMatch,     // no game fits well enough
    Unclassed,       // a game fits, but neither wholly nor with only missing or extra files
    Perfect,         // the game exactly, under the game's name
    Rename,          // the game exactly, under another name
    MissingFiles,    // some of the game's files are missing
    MissingAndExtra, // missing files and files of no use to the game
    ExtraFiles,      // the whole game and more
};

// The numbers a scan gives a ZIP.
struct RowScore
{
    qint32 score = 0;
    qint32 matchCount = 0;
    qint32 missingCount = 0;
    qint32 extraCount = 0;
};

// What the audit says about one ZIP: set by its scan, and by the user's
// "Forget" and "Switch to this zip".
struct RowVerdict
{
    RowMatch match = RowMatch::NoGoodMatch;
    // The game carries the marker date: its class colour is tinted.
    bool marked = false;
    // The ZIP carries the game's name already ("perfect!").
    bool ownName = false;
    // Absent for a row forgotten before it was ever scored.
    std::optional<RowScore> score;
    // The game whose files the ZIP is compared with; absent when the row
    // names no game or its class gives it no colour of its own.
    std::optional<qint32> gameId;
    // The name the row proposes for its ZIP (the game's name without
    // folders); empty when it proposes none.
    QString gameName;
};

// One row of the ZIP list: a ZIP of the folder and what is known about it.
struct ZipRow
{
    enum class State : quint8 {
        Listed,     // no verdict stands for the ZIP as it is (never scanned, or renamed or changed since)
        Judged,     // the verdict stands
        Unreadable, // its directory could not be read the last time it was scanned
    };

    QString relativePath; // to the scan's zipFolder, native separators
    // Kept through a rename and an unreadable scan: the row keeps its colour and numbers.
    std::optional<RowVerdict> verdict;
    State state = State::Listed;
    // A deep check found entry data that do not match the directory.
    bool dataBad = false;

    // The game this row is matched to, whose verdicts its files get.
    std::optional<qint32> matchedGame() const;
    // The game name the row would rename its ZIP to; empty when none.
    QString proposedName() const;
    // Scanned since it was listed or renamed (readable or not).
    bool scanned() const { return state != State::Listed; }
    // Scanned and its directory read.
    bool judged() const { return state == State::Judged; }
};

// A ZIP matched this way holds every file of its game (perhaps under another
// name, perhaps with more): the game is had, not missed.
bool holdsWholeGame(RowMatch match);

// The row after its ZIP was renamed to relative: no verdict stands for the
// new name until it is scanned, but the row keeps its colour and numbers.
ZipRow renamedRow(ZipRow row, const QString &relative);
// The row after a command changed its ZIP's content and it could not be
// scanned again: its verdict no longer stands, but it keeps its colour and numbers.
ZipRow changedRow(ZipRow row);
// The row after "Forget": no good match, black; its numbers stay.
ZipRow forgottenRow(ZipRow row);

// The seven cells of a ZIP list row, as the list shows them and "-audit" prints them.
QStringList zipRowCells(const ZipRow &row);
// The New Filename cell alone.
QString newFilenameText(const ZipRow &row);

// The ZIP list's rows as records. The list table keeps the cells the view
// draws; each of its rows carries the index of its record as the row's tag,
// which follows the row through sorting. Every change to a row goes through
// here, so record and cells never disagree.
class ZipRows
{
public:
    explicit ZipRows(ListTable &table);
    ZipRows(const ZipRows &) = delete;
    ZipRows &operator=(const ZipRows &) = delete;

    ListTable &table() { return m_table; }
    const ListTable &table() const { return m_table; }
    int rowCount() const;

    // The record of a list row; null for a row that holds none.
    const ZipRow *at(int row) const;
    // Its relative path; empty for a row that holds no record.
    QString relativePath(int row) const;
    // The first row whose ZIP is relative; -1 when none.
    int find(const QString &relative) const;

    // Room for this many more rows: a listing of 50,000 ZIPs would otherwise
    // hold twice its records while the store grows.
    void reserve(int more);
    // Adds a freshly listed row and returns its index.
    int append(const QString &relative);
    // Replaces a row's record and redraws its cells.
    void store(int row, const ZipRow &record);
    // A deep check found the row's entry data do not match its directory.
    void markDataBad(int row);
    void remove(int row);
    void clear();

private:
    ListTable &m_table;
    // By tag; a removed row leaves its record behind until the next clear.
    std::vector<ZipRow> m_records;
};
