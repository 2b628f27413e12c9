/*
 * Holds the colour legend of the ZIP, file and game lists as three fixed tables of rows, each
 * pairing a cell colour value with a sample caption and its meaning. Each table is a
 * function-local static, built on first use and returned by reference, so every caller shares one
 * instance. entries() picks the table for a list, and meaningOf() looks up a cell's colour in it;
 * for the ZIP list it also tries each row's colour with the marker tint added.
 */
#include "ui/ColourLegend.h"

namespace {
namespace C = CellColours;

// Rows made here pass no tint-example flag; only the tinted row of the ZIP table passes one, as
// true.
ColourLegend::Entry row(const CellColour &colour, const char *sample, const char *meaning)
{
    return {colour.value, QString::fromUtf8(sample), QString::fromUtf8(meaning)};
}

const std::vector<ColourLegend::Entry> &zipEntries()
{
    // The last row shows the tint on the missing-files colour and is flagged as an example, so
    // meaningOf never answers with its text.
    static const std::vector<ColourLegend::Entry> rows{
        row(C::perfect, "perfect!", "Every file of its catalogue game and nothing else, under the game's name."),
        row(C::renameNeeded, "Game (1990)(Maker).zip",
            "Every file of the game, but the ZIP has another name: New Filename shows the game's name."),
        row(C::missingFiles, "missing files", "Files of the game are missing from the ZIP: xx counts them."),
        row(C::extraFiles, "extra files",
            "Every file of the game, plus files the game does not list: ?? counts them, ignored ones too."),
        row(C::missingAndExtra, "missing and extra",
            "Files of the game are missing and the ZIP holds others: see xx and ?? for how many."),
        row(C::badData, "bad data",
            "Verify Contents (or -audit -verify) decompressed the ZIP and found data that do not match its "
            "directory: the ZIP is damaged."),
        row(C::plain, "no good matches",
            "Not scanned yet, no catalogue game shares enough of its files, or the ZIP cannot be read."),
        {C::missingFiles.value | C::markerTint, QStringLiteral("tinted"),
         QStringLiteral("Any colour above with more blue: the game's catalogue files carry the marker date "
                        "1996/12/24 23:32:00."),
         true},
    };
    return rows;
}

const std::vector<ColourLegend::Entry> &fileEntries()
{
    // The plain colour appears here as "unknown" and in the ZIP table as "no good matches". The
    // same colour reads differently per list, which is why every lookup takes the list.
    static const std::vector<ColourLegend::Entry> rows{
        row(C::exact, "exact", "As the catalogue has it: content (CRC-32), size, name and date."),
        row(C::olive, "date or name", "Right content (CRC-32 and size); the date or the name differs."),
        row(C::darkOlive, "letter case",
            "Right content; the name differs only in letter case, and the date differs too."),
        row(C::orange, "wrong name", "Right CRC-32 under another name (File Info tells the catalogue name)."),
        row(C::blue, "modified", "Same size, other content: the file was changed since the catalogue was made."),
        row(C::ochre, "name or size only", "Only the name or the size agrees: other content."),
        row(C::pink, "CRC without size", "The CRC-32 agrees but the size does not: a damaged or odd entry."),
        row(C::missingFile, "missing", "A file of the game that the ZIP lacks."),
        row(C::missingFoundElsewhere, "missing, elsewhere", "A file the ZIP lacks that another catalogue game holds."),
        row(C::inOtherGame, "other game",
            "A file of another catalogue game (File Info offers to match the ZIP to that game)."),
        row(C::ignoredExtra, "ignored",
            "An extra file on the ignore list: it does not lower the score, but ?? still counts it."),
        row(C::plain, "unknown", "Nothing about the file matches the game: an extra file, or an unknown one."),
        row(C::folderWarning, "Warning, all files inside folder",
            "Every file sits inside one folder (named beside it); Move Files Up brings them to the ZIP's root."),
    };
    return rows;
}

const std::vector<ColourLegend::Entry> &gameEntries()
{
    static const std::vector<ColourLegend::Entry> rows{
        row(C::plain, "game", "A game of the loaded catalogue."),
        row(C::markedGame, "marked game", "A game whose files carry the marker date 1996/12/24 23:32:00."),
    };
    return rows;
}
} // namespace

const std::vector<ColourLegend::Entry> &ColourLegend::entries(List list)
{
    // Game, and any value outside the three cases, gets the game table.
    switch (list) {
    case List::Zip:
        return zipEntries();
    case List::File:
        return fileEntries();
    case List::Game:
        break;
    }
    return gameEntries();
}

QString ColourLegend::meaningOf(List list, quint32 value)
{
    const std::vector<Entry> &rows = entries(list);
    for (const Entry &entry : rows) {
        // The first row with the exact colour wins. The tint example row is skipped, so its value
        // is resolved by the tint search instead.
        if (!entry.tintExample && entry.value == value)
            return entry.meaning;
    }
    // Only ZIP list values are retried with the tint; other lists answer an empty string for an
    // unknown colour.
    if (list != List::Zip)
        return QString();
    // A tint that changes nothing (purple already has the blue) was found above.
    for (const Entry &entry : rows) {
        // For example, a cell coloured missingFiles | markerTint matches the missing-files row
        // here and gets that row's meaning with the tinted sentence appended.
        if (!entry.tintExample && (entry.value | C::markerTint) == value)
            return entry.meaning + QStringLiteral(" Tinted: the game's files carry the marker date.");
    }
    return QString();
}
