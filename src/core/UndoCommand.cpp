#include "core/UndoCommand.h"

#include "audit/ZipRows.h"
#include "base/OneLineText.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "core/CurationSession.h"
#include "repair/RepairJournal.h"
#include "repair/UndoRun.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

QString nothingToUndo() { return QStringLiteral("Nothing to undo."); }

QString stampText(const QDateTime &when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

QString line(const QStringList &cells)
{
    QStringList escaped;
    for (const QString &cell : cells)
        escaped.push_back(oneLineText(cell));
    return escaped.join(u'\t') + u'\n';
}

QString changeLine(const UndoneChange &change)
{
    switch (change.kind) {
    case JournalAction::Move:
        return line({QStringLiteral("rename"), native(change.target), native(change.path)});
    case JournalAction::Rewrite:
    case JournalAction::Remove:
        return line({QStringLiteral("restore"), native(change.path)});
    case JournalAction::Create:
        return line({QStringLiteral("remove"), native(change.path)});
    }
    return {};
}

QString skipText(const UndoSkip &skip)
{
    switch (skip.why) {
    case UndoSkip::Why::ChangedSince:
        return QStringLiteral("Left alone, changed since the run: ") + native(skip.path);
    case UndoSkip::Why::NameTaken:
        return QStringLiteral("Not restored, a file is already there: ") + native(skip.path);
    case UndoSkip::Why::Failed:
        return QStringLiteral("Not restored: ") + native(skip.path) + QStringLiteral(": ") + skip.reason;
    }
    return {};
}

// The rows of the files an undo named, scanned again: a file back in the
// ZIP folder gets its row again, a row whose file went loses it.
void rescanTouched(CurationSession &s, const QStringList &touched, Progress &progress)
{
    CollectionScan &scan = s.scan;
    ZipRows &rows = scan.zipRows();
    const QString folder = scan.zipFolder;
    QSet<QString> seen;
    bool shownTouched = false;
    for (const QString &path : touched) {
        if (folder.isEmpty() || !path.startsWith(folder) || seen.contains(path))
            continue;
        seen.insert(path);
        const QString relative = path.mid(folder.size());
        shownTouched = shownTouched || relative == scan.shownZip();
        const bool there = QFileInfo(path).isFile() && !QFileInfo(path).isSymLink();
        int row = rows.find(relative);
        if (row >= 0 && !there) {
            rows.remove(row);
            continue;
        }
        if (row < 0 && there)
            row = rows.append(relative);
        if (row >= 0)
            scan.scanZipRow(row, progress);
    }
    if (shownTouched)
        scan.showShownZipAgain();
}

} // namespace

int undoLastRun(RepairJournal &journal, QTextStream &out, Prompter &prompter)
{
    const std::optional<UndoReport> report = undoLatestRun(journal);
    if (!report) {
        out << nothingToUndo() << u'\n';
        return 0;
    }
    out << line({QStringLiteral("run"), stampText(report->started), report->caption});
    for (const UndoneChange &change : report->undone)
        out << changeLine(change);
    out.flush();
    for (const UndoSkip &skip : report->skipped)
        prompter.warning(skipText(skip));
    return report->skipped.empty() ? 0 : 1;
}

int listRuns(const RepairJournal &journal, QTextStream &out)
{
    const std::vector<JournalRunSummary> runs = journal.undoableRuns();
    if (runs.empty())
        out << nothingToUndo() << u'\n';
    for (const JournalRunSummary &run : runs)
        out << line({QStringLiteral("run"), stampText(run.started), run.caption, QString::number(run.actions)});
    return 0;
}

void undoInWindow(CurationSession &session, Prompter &prompter)
{
    const std::optional<UndoReport> report = undoLatestRun(session.journal);
    if (!report) {
        prompter.information(nothingToUndo());
        return;
    }
    Progress progress(prompter, session.flags.quietMode, QStringLiteral("Scanning file..."));
    rescanTouched(session, report->touched, progress);
    progress.close();
    if (report->skipped.empty())
        return;
    // One box for the whole undo, one line per file.
    QStringList lines;
    for (const UndoSkip &skip : report->skipped)
        lines.push_back(skipText(skip));
    prompter.warning(lines.join(u'\n'));
}

std::function<void(CommandContext &)> journaled(const QString &caption,
                                                std::function<void(CommandContext &, JournalRun &)> body)
{
    return [caption, body = std::move(body)](CommandContext &c) {
        const std::unique_ptr<JournalRun> run = c.session.journal.beginRun(caption);
        body(c, *run);
    };
}
