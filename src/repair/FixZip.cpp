#include "repair/FixZip.h"

#include "archive/ZipEditRoutines.h"
#include "archive/ZipEditor.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "base/FileMove.h"
#include "base/ListTable.h"
#include "base/Progress.h"
#include "catalogue/Catalogue.h"

#include <QFile>
#include <QHash>

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/')
           && !name.contains(u'\\');
}

bool FixZip(const QString &zipPath, const Catalogue &catalogue, qint32 gameId, Prompter &prompter, bool quiet,
            JournalRun &journal)
{
    ZipListing listing;
    if (!LoadZipListing(listing, zipPath, true, true, {}))
        return false;
    const GameRecord *game = catalogue.findGame(gameId);
    if (!game)
        return true;
    // The first catalogue file of each lower-cased name, so a ZIP of n files
    // against a game of m files costs n + m look-ups.
    QHash<QString, const FileRecord *> byName;
    for (const FileRecord &file : game->files) {
        const QString key = file.name.toLower();
        if (!byName.contains(key))
            byName.insert(key, &file);
    }

    ZipEditor editor;
    // Each edit finds its entry afresh, as single edits would; an archive that
    // will not open says so at every edit, as single edits would.
    const auto entryFor = [&](const QString &name) -> std::optional<int> {
        if (!editor.isOpen() && !OpenZipForEdit(editor, zipPath, prompter, quiet))
            return std::nullopt;
        return FindZipEntryOrWarn(editor, name, prompter);
    };
    const QString &folder = listing.commonFolder;
    for (const auto &[name, entry] : listing.entries) {
        const auto match = byName.constFind(name.toLower());
        if (match == byName.constEnd())
            continue;
        const FileRecord &twin = **match;
        // The time first, so that both edits address the entry by its old name.
        if (twin.dosDateTime != entry.dosDateTime) {
            if (const auto index = entryFor(folder + name))
                editor.setEntryDosTime(*index, twin.dosDateTime);
        }
        if (twin.name != name) {
            if (const auto index = entryFor(folder + name))
                editor.renameEntry(*index, folder + twin.name);
        }
    }
    if (editor.isOpen()) {
        JournaledChange change(journal, journal.recordRewrite(zipPath));
        editor.close();
        change.done();
    }
    return true;
}

void FixSelectedZips(CollectionScan &scan, const Catalogue &catalogue, Prompter &prompter, bool quiet,
                     JournalRun &journal)
{
    ZipRows &rows = scan.zipRows();
    const QString scanning = QStringLiteral("Scanning file...");
    Progress progress(prompter, quiet, scanning);
    for (int row : rows.table().selectedRows()) {
        const ZipRow *listed = rows.at(row);
        if (!listed)
            continue;
        const QString path = scan.zipFolder + listed->relativePath;
        progress.show(scanning, path);
        ScoreCounts counts;
        const qint32 score = scan.scoreZip(path, counts);
        // Every game file present, with or without extra files.
        if (counts.unreadable || score < 100)
            continue;
        progress.show(QStringLiteral("Fixing file..."), path);
        const qint32 gameId = scan.matcher().bestGameId;
        const QString gameName = scan.matcher().bestGameName;
        if (FixZip(path, catalogue, gameId, prompter, quiet, journal) && lastPathComponent(path) != gameName
            && isPlainFileName(gameName)) {
            // Never over another file; the row follows only a move that happened.
            const QString renamed = scan.zipFolder + gameName;
            JournaledChange change(journal, journal.recordMove(path, renamed));
            if (change.finish(moveFileNoReplace(path, renamed)))
                rows.store(row, renamedRow(*rows.at(row), gameName));
        }
        scan.scanZipRow(row, progress);
    }
}
