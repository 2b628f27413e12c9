/*
 * Keeps one ZipRow record for each row of a ListTable and turns each record into the row's seven
 * cells: a colour cell, the path, the new-name text and four counts. Each table row's tag is its
 * record's index, so a lookup still finds the right record after the table is sorted. Changes are
 * made as new ZipRow values (renamed, changed or forgotten) and then passed to store, which
 * rewrites the record and only the cells whose text differs.
 */
#include "audit/ZipRows.h"

#include "audit/AuditTypes.h"
#include "base/ColourCell.h"
#include "base/ListTable.h"

#include <algorithm>
#include <array>

namespace {

// The count cells of a scanned row are small numbers: rows share one text
// for each, where a text per cell cost a large collection megabytes.
QString countText(qint32 value)
{
    // The shared texts are built once, on first use, for 0 to 255; a value such as 300 or -1 gets
    // a new text each time.
    static const std::array<QString, 256> shared = [] {
        std::array<QString, 256> texts;
        for (int i = 0; i < 256; ++i)
            texts[size_t(i)] = QString::number(i);
        return texts;
    }();
    return value >= 0 && value < 256 ? shared[size_t(value)] : QString::number(value);
}

CellColour matchColour(RowMatch match)
{
    switch (match) {
    case RowMatch::Perfect:
        return CellColours::perfect;
    case RowMatch::Rename:
        return CellColours::renameNeeded;
    case RowMatch::MissingFiles:
        return CellColours::missingFiles;
    case RowMatch::MissingAndExtra:
        return CellColours::missingAndExtra;
    case RowMatch::ExtraFiles:
        return CellColours::extraFiles;
    case RowMatch::NoGoodMatch:
    case RowMatch::Unclassed:
        break;
    }
    return CellColours::plain;
}

ColourCell colourOf(const ZipRow &row)
{
    // A row with no verdict names no game, so it gets only the bad-data colour or plain.
    if (!row.verdict)
        return ColourCell(row.dataBad ? CellColours::badData : CellColours::plain);
    const RowVerdict &v = *row.verdict;
    std::optional<quint32> game;
    if (v.gameId)
        game = quint32(*v.gameId);
    // Bad data overrides the match colour but keeps the game id after the bar.
    if (row.dataBad)
        return ColourCell(CellColours::badData, game);
    ColourCell colour(matchColour(v.match));
    // A match too weak to name a game has no tint either.
    if (v.marked && v.match != RowMatch::NoGoodMatch)
        colour = colour.tinted(CellColours::markerTint);
    return game ? colour.withGame(*game) : colour;
}

} // namespace

bool holdsWholeGame(RowMatch match)
{
    return match == RowMatch::Perfect || match == RowMatch::Rename || match == RowMatch::ExtraFiles;
}

std::optional<qint32> ZipRow::matchedGame() const
{
    // Listed and Unreadable rows keep their old verdict for display, but they match no game until
    // they are judged again.
    if (!judged() || !verdict)
        return std::nullopt;
    return verdict->gameId;
}

QString ZipRow::proposedName() const
{
    // A ZIP that already carries the game's name proposes no rename.
    if (!judged() || !verdict || verdict->ownName)
        return QString();
    return verdict->gameName;
}

ZipRow changedRow(ZipRow row)
{
    row.state = ZipRow::State::Listed;
    return row;
}

ZipRow renamedRow(ZipRow row, const QString &relative)
{
    row.relativePath = relative;
    return changedRow(std::move(row));
}

ZipRow forgottenRow(ZipRow row)
{
    // A fresh verdict is NoGoodMatch, unmarked, with no game and no name; only the old score
    // carries over. The state is set to Judged, so the forgotten verdict counts as standing.
    RowVerdict forgotten;
    if (row.verdict)
        forgotten.score = row.verdict->score;
    row.verdict = forgotten;
    row.state = ZipRow::State::Judged;
    row.dataBad = false;
    return row;
}

QString newFilenameText(const ZipRow &row)
{
    // A Listed row shows no new name even if it kept an old verdict.
    switch (row.state) {
    case ZipRow::State::Listed:
        return QString();
    case ZipRow::State::Unreadable:
        return badZipText();
    case ZipRow::State::Judged:
        break;
    }
    if (!row.verdict)
        return QString();
    if (row.verdict->ownName)
        return perfectText();
    // A judged row that proposes no name shows the no-good-matches text.
    return row.verdict->gameName.isEmpty() ? noGoodMatchesText() : row.verdict->gameName;
}

QStringList zipRowCells(const ZipRow &row)
{
    QStringList cells{colourOf(row).format(), row.relativePath, newFilenameText(row)};
    // Without a score the four count cells are left empty, so a row always has seven cells.
    if (row.verdict && row.verdict->score) {
        const RowScore &s = *row.verdict->score;
        cells << countText(s.score) << countText(s.matchCount) << countText(s.missingCount) << countText(s.extraCount);
    } else {
        cells << QString() << QString() << QString() << QString();
    }
    return cells;
}

ZipRows::ZipRows(ListTable &table) : m_table(table) {}

int ZipRows::rowCount() const { return m_table.rowCount(); }

const ZipRow *ZipRows::at(int row) const
{
    const qint32 tag = m_table.rowTag(row);
    // A negative tag, or one past the records, means the row holds no record.
    return tag >= 0 && size_t(tag) < m_records.size() ? &m_records[size_t(tag)] : nullptr;
}

QString ZipRows::relativePath(int row) const
{
    const ZipRow *record = at(row);
    return record ? record->relativePath : QString();
}

int ZipRows::find(const QString &relative) const
{
    // The search goes through rows in the view's current order and returns the first match.
    for (int row = 0; row < rowCount(); ++row) {
        const ZipRow *record = at(row);
        if (record && record->relativePath == relative)
            return row;
    }
    return -1;
}

// A negative count is treated as zero.
void ZipRows::reserve(int more) { m_records.reserve(m_records.size() + size_t(std::max(more, 0))); }

int ZipRows::append(const QString &relative)
{
    ZipRow record;
    record.relativePath = relative;
    // The tag is taken before the push, so it equals the new record's index.
    const int row = m_table.appendRow(zipRowCells(record), qint32(m_records.size()));
    m_records.push_back(std::move(record));
    return row;
}

void ZipRows::store(int row, const ZipRow &record)
{
    const qint32 tag = m_table.rowTag(row);
    // A row that holds no record is left unchanged.
    if (tag < 0 || size_t(tag) >= m_records.size())
        return;
    m_records[size_t(tag)] = record;
    const QStringList cells = zipRowCells(record);
    for (int column = 0; column < int(cells.size()); ++column) {
        // Unchanged cells keep their text (and the list its sort copy).
        if (m_table.cell(row, column) != cells[column])
            m_table.setCell(row, column, cells[column]);
    }
}

void ZipRows::markDataBad(int row)
{
    if (const ZipRow *record = at(row)) {
        // at gives a const record, so a copy is changed and stored, which also redraws the colour
        // cell.
        ZipRow bad = *record;
        bad.dataBad = true;
        store(row, bad);
    }
}

// Only the table row goes; its record stays in m_records unused.
void ZipRows::remove(int row) { m_table.removeRow(row); }

void ZipRows::clear()
{
    // Both are cleared together so that new tags start again from zero and stay aligned with
    // m_records.
    m_table.clear();
    m_records.clear();
}
