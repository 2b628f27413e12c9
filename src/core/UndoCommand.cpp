/*
 * Takes back journal runs and turns commands into runs. undoLastRun and listRuns write
 * TAB-separated lines, each cell escaped by oneLineText; undoInWindow undoes the newest run and
 * then scans again the files it touched. journaled begins one run per use of a command. Unless the
 * command keeps its rows itself, it routes the records through ChangedFiles, which holds each
 * action's paths until that action is marked done. Only completed changes are then scanned again,
 * also when the command threw.
 */
#include "core/UndoCommand.h"

#include "base/OneLineText.h"
#include "base/Prompter.h"
#include "core/CurationSession.h"
#include "core/RowRescan.h"
#include "repair/RepairJournal.h"
#include "repair/UndoRun.h"

#include <QDir>
#include <QStringList>

#include <exception>
#include <map>

namespace {

QString nothingToUndo() { return QStringLiteral("Nothing to undo."); }

QString stampText(const QDateTime &when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

QString line(const QStringList &cells)
{
    QStringList escaped;
    for (const QString &cell : cells)
        escaped.push_back(oneLineText(cell));
    // Every line ends in a newline, including the last.
    return escaped.join(u'\t') + u'\n';
}

QString changeLine(const UndoneChange &change)
{
    switch (change.kind) {
    case JournalAction::Move:
        // Target is printed before path, in the order of the "rename NEW OLD" line.
        return line({QStringLiteral("rename"), native(change.target), native(change.path)});
    case JournalAction::Rewrite:
    case JournalAction::Remove:
        return line({QStringLiteral("restore"), native(change.path)});
    case JournalAction::Create:
        return line({QStringLiteral("remove"), native(change.path)});
    }
    // Reached only for a kind outside the enum; it yields an empty line.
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

// Passes every record on to the command's run and keeps the files of the
// changes that were made, so their rows can be scanned again afterwards.
class ChangedFiles : public JournalRun
{
public:
    // Holds the inner run by reference, so it must not outlive it.
    explicit ChangedFiles(JournalRun &run) : m_run(run) {}

    int recordMove(const QString &from, const QString &to) override
    {
        // A move keeps both names, so the row of the old name and the row of the new one are both
        // scanned again.
        return keep(m_run.recordMove(from, to), {from, to});
    }
    int recordRewrite(const QString &path) override { return keep(m_run.recordRewrite(path), {path}); }
    int recordCreate(const QString &path) override { return keep(m_run.recordCreate(path), {path}); }
    int recordRemove(const QString &path) override { return keep(m_run.recordRemove(path), {path}); }
    // Paths move to m_changed only on done; a failed action's paths stay pending and are never
    // rescanned.
    void done(int action) override
    {
        m_run.done(action);
        if (const auto found = m_pending.find(action); found != m_pending.end())
            m_changed += found->second;
    }
    void failed(int action) override { m_run.failed(action); }

    const QStringList &changed() const { return m_changed; }

private:
    int keep(int action, const QStringList &paths)
    {
        // Keyed by the inner run's action number; a repeated number would replace the earlier
        // paths.
        m_pending[action] = paths;
        return action;
    }

    JournalRun &m_run;
    std::map<int, QStringList> m_pending;
    QStringList m_changed;
};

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
    // Flushed before the warnings, which may go to another stream, so the change lines come first.
    out.flush();
    for (const UndoSkip &skip : report->skipped)
        prompter.warning(skipText(skip));
    // Any file left alone makes the exit status 1.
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
    const std::optional<UndoReport> report = undoLatestRun(session.journal());
    if (!report) {
        prompter.information(nothingToUndo());
        return;
    }
    // The touched files are rescanned even when some changes were skipped.
    rescanChangedZips(session, report->touched, prompter);
    if (report->skipped.empty())
        return;
    // One box for the whole undo, one line per file.
    QStringList lines;
    for (const UndoSkip &skip : report->skipped)
        lines.push_back(skipText(skip));
    prompter.warning(lines.join(u'\n'));
}

std::function<void(CommandContext &)> journaled(
    const QString &caption, std::function<void(CommandContext &, JournalRun &)> body, ChangedRows changedRows)
{
    return [caption, body = std::move(body), changedRows](CommandContext &c) {
        // The run is owned here and ends when the lambda returns or throws.
        const std::unique_ptr<JournalRun> run = c.session.journal().beginRun(caption);
        if (changedRows == ChangedRows::KeptByCommand) {
            // Here the body gets the run directly: nothing is rescanned, and its exceptions pass
            // straight through.
            body(c, *run);
            return;
        }
        ChangedFiles changes(*run);
        // What was changed before an error still gets its rows made true.
        std::exception_ptr error;
        // The error is held so the files changed before it are rescanned, then rethrown unchanged.
        try {
            body(c, changes);
        } catch (...) {
            error = std::current_exception();
        }
        rescanChangedZips(c.session, changes.changed(), c.prompter);
        if (error)
            std::rethrow_exception(error);
    };
}
