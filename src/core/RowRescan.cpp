/*
 * Keeps the ZIP list in step with files changed on disk. rescanChangedZips visits each given full
 * path once. It drops rows whose file is gone and appends rows for new ZIPs that listShows admits.
 * It then scores each remaining row again, or only marks it changed when there is no catalogue,
 * and gathers failures for one warning. The progress window opens only at the first rescore and
 * closes before the shown ZIP is refreshed and the warning shown.
 */
#include "core/RowRescan.h"

#include "audit/CollectionScan.h"
#include "audit/ZipRows.h"
#include "base/OperationError.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "core/CurationSession.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace {

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    // A symbolic link is refused even when it points at a regular file.
    return info.isFile() && !info.isSymLink();
}

// Scores one row again; the reason when that failed.
std::optional<QString> rescore(CollectionScan &scan, int row, Progress &progress)
{
    // OperationError and other standard exceptions become a message; any other exception
    // propagates to the caller.
    try {
        scan.scanZipRow(row, progress);
        return std::nullopt;
    } catch (const OperationError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
}

} // namespace

bool listShows(const CollectionScan &scan, const QString &relative)
{
    if (!relative.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        return false;
    // Both "/" and the native separator are checked. Example: "sub/a.zip" is shown only when
    // recursive, while "A.ZIP" at the top level always is.
    return scan.recursive || (!relative.contains(u'/') && !relative.contains(QDir::separator()));
}

bool canRescore(const CurationSession &session) { return session.catalogue().gameCount != 0; }

void rescanChangedZips(CurationSession &session, const QStringList &paths, Prompter &prompter)
{
    CollectionScan &scan = session.scan();
    ZipRows &rows = scan.zipRows();
    const QString folder = scan.zipFolder;
    // With an empty folder every path would pass the startsWith test below, so nothing is done.
    if (folder.isEmpty())
        return;
    const bool scoring = canRescore(session);
    std::optional<Progress> progress;
    QSet<QString> seen;
    QStringList failures;
    bool shownTouched = false;
    for (const QString &path : paths) {
        // Paths outside the folder and repeated paths are skipped.
        if (!path.startsWith(folder) || seen.contains(path))
            continue;
        seen.insert(path);
        const QString relative = path.mid(folder.size());
        shownTouched = shownTouched || relative == scan.shownZip();
        const bool there = isRegularFile(path);
        int row = rows.find(relative);
        // A row whose file is gone, or is now a link, is removed rather than rescored.
        if (row >= 0 && !there) {
            rows.remove(row);
            continue;
        }
        if (row < 0 && there && listShows(scan, relative))
            row = rows.append(relative);
        const ZipRow *record = rows.at(row);
        if (!record)
            continue;
        if (!scoring) {
            // Without a catalogue the row is only marked as changed, so it reads as not scanned.
            rows.store(row, changedRow(*record));
            continue;
        }
        if (!progress)
            progress.emplace(prompter, session.flags().quietMode, QStringLiteral("Scanning file..."));
        if (const std::optional<QString> failure = rescore(scan, row, *progress)) {
            // The row is read again after the failed scan; it keeps its earlier numbers but is
            // marked as changed.
            if (const ZipRow *left = rows.at(row))
                rows.store(row, changedRow(*left));
            failures << QDir::toNativeSeparators(path) + QStringLiteral(": ") + *failure;
        }
    }
    // The progress window is closed before the shown ZIP is refreshed and the warning box opens.
    progress.reset();
    if (shownTouched)
        scan.showShownZipAgain();
    if (!failures.isEmpty())
        prompter.warning(QStringLiteral("Changed, but could not be scanned again:\r\n") + failures.join(u'\n'));
}
