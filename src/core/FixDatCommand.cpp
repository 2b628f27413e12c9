/*
 * Builds a fixdat from the session's scan. collectMissingGames first clears earlier comparison
 * marks from the catalogue's files. It then reads each matched ZIP's listing again so
 * compareZipWithGame marks the files that ZIP holds, and gathers every game that is not perfect
 * together with the files still unheld. writeFixDatFile puts that list under a header with the
 * current date and a comment naming the folder, and writes it through ReplaceFile. runFixDat
 * audits the folder first, so the scan and catalogue it reads are current. collectMissingGames
 * changes catalogue file flags, so it must run after a scan has scored the rows.
 */
#include "core/FixDatCommand.h"

#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/FileVerdicts.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "catalogue/DatWriter.h"
#include "core/AuditCommand.h"
#include "core/CurationSession.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A catalogue file counts as held only when both its CRC and its size matched; a CRC match alone
// is not enough.
bool holdsFile(quint32 flags) { return (flags & FileVerdict::crcMatch) && (flags & FileVerdict::sizeMatch); }

} // namespace

std::vector<MissingGame> collectMissingGames(CurationSession &session)
{
    Catalogue &catalogue = session.catalogue();
    // Every bit outside kReaderFileFlags is cleared first, so marks left by an earlier comparison
    // cannot make a file look held; compareZipWithGame below sets them afresh.
    for (quint32 id = 0; id < catalogue.gameCount; ++id) {
        for (FileRecord &file : catalogue.game(qint32(id)).files)
            file.flags &= kReaderFileFlags;
    }
    // Each scored row is compared with its game again, which marks the
    // catalogue files its ZIP holds.
    const ZipRows &rows = session.scan().zipRows();
    // One listing object is reused for every row.
    ZipListing listing;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const ZipRow *record = rows.at(row);
        const std::optional<qint32> id = record ? record->matchedGame() : std::nullopt;
        // Rows with no record, no match, or a game id outside the catalogue mark nothing.
        if (!id || *id < 0 || quint32(*id) >= catalogue.gameCount)
            continue;
        const QString path = session.scan().zipFolder + record->relativePath;
        // A ZIP whose listing cannot be loaded marks nothing, so its game's files stay unheld and
        // are listed as missing.
        if (LoadZipListing(listing, path, true, true, session.ignoreList().predicate()))
            compareZipWithGame(catalogue, listing, *id);
    }

    std::vector<MissingGame> missing;
    for (quint32 id = 0; id < catalogue.gameCount; ++id) {
        const GameRecord &game = catalogue.game(qint32(id));
        // The marker bit is masked out so that it alone never counts as a status; bits of 0 then
        // mean no ZIP matched the game.
        const quint32 bits = game.statusBits & ~kMarkerStatusBit;
        // A game without files (a device or BIOS of a MAME list) cannot be missing anything.
        if ((bits & GameStatus::perfect) || game.files.empty())
            continue;
        MissingGame entry{game.name, {}};
        for (std::size_t i = 0; i < game.files.size(); ++i) {
            const FileRecord &file = game.files[i];
            // For an unmatched game (bits 0) every file is listed; for a matched one only the
            // files not held by size and CRC.
            if (bits != 0 && holdsFile(file.flags))
                continue;
            entry.files.push_back(file);
            // Hashes are kept parallel to files: after the third file is pushed, hashes is resized
            // to 3 and its last slot takes the hashes of catalogue file i.
            if (catalogue.hasFileHashes()) {
                entry.hashes.resize(entry.files.size());
                entry.hashes.back() = catalogue.fileHashes(qint32(id), qint32(i));
            }
        }
        // A matched game whose ZIP holds every file is not missing anything.
        if (bits == 0 || !entry.files.empty())
            missing.push_back(std::move(entry));
    }
    return missing;
}

FixDatSummary writeFixDatFile(CurationSession &session, const QString &path, Prompter &prompter)
{
    DatHeader header = session.catalogue().header;
    header.date = DatWriter::dateStamp(QDateTime::currentDateTime());
    header.comment = u"Missing from "_s + session.scan().zipFolder;
    const std::vector<MissingGame> missing = collectMissingGames(session);
    FixDatSummary summary;
    summary.games = qsizetype(missing.size());
    for (const MissingGame &game : missing)
        summary.files += qsizetype(game.files.size());
    ReplaceFile out(path);
    // The counts are filled before writing, so a failed write still reports them; the format
    // follows the path's ending.
    summary.written = out.writeAll(formatFixDat(header, missing, fixDatFormatFor(path)));
    if (!summary.written)
        prompter.warning(DatWriter::failureText(out));
    return summary;
}

int runFixDat(CurationSession &session, const FixDatRequest &request, QTextStream &out)
{
    AuditRequest audit;
    audit.dat = request.dat;
    audit.folder = request.folder;
    audit.recurse = request.recurse;
    // A folder or DAT the audit refuses ends with 2 before any file is written.
    if (!auditFolder(session, audit))
        return 2;
    const FixDatSummary summary = writeFixDatFile(session, request.out, session.prompter());
    if (!summary.written)
        return 2;
    out << "Missing: " << summary.games << " games, " << summary.files << " files\n";
    return 0;
}
