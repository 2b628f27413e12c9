#include "core/FixCommand.h"

#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "audit/ZipRows.h"
#include "base/FileMove.h"
#include "base/OneLineText.h"
#include "base/OperationError.h"
#include "base/Prompter.h"
#include "catalogue/Catalogue.h"
#include "core/AuditCommand.h"
#include "core/CurationSession.h"
#include "repair/FixZip.h"
#include "repair/RepairJournal.h"
#include "repair/ZipUp.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// How a ZIP's entries stand against its game's files, by the rule Fix
// Zipfile applies: each entry is paired with the first game file of its
// name ignoring letter case.
struct EntryDifferences
{
    int renamed = 0; // names that differ in letter case
    int redated = 0; // DOS times that differ
    // Why Fix Zipfile would not make the ZIP the game's (a name that differs
    // beyond letter case, other data under a game file's name, two entries
    // for one game file); empty when it would.
    QString obstacle;

    bool any() const { return renamed > 0 || redated > 0; }
};

EntryDifferences compareEntries(const ZipListing &listing, const GameRecord &game)
{
    EntryDifferences diff;
    QHash<QString, const FileRecord *> byName;
    for (const FileRecord &file : game.files) {
        const QString key = file.name.toLower();
        if (!byName.contains(key))
            byName.insert(key, &file);
    }
    if (!listing.repeatedNames.isEmpty())
        diff.obstacle = listing.repeatedNames.first() + u" is stored twice"_s;
    QHash<QString, QString> pairedWith; // game file key -> the entry paired with it
    for (const auto &[name, entry] : listing.entries) {
        const QString key = name.toLower();
        const auto twin = byName.constFind(key);
        if (twin == byName.constEnd())
            continue; // a file the game does not name stays as it is
        const FileRecord &file = **twin;
        if (file.dosDateTime != entry.dosDateTime)
            ++diff.redated;
        if (file.name != name)
            ++diff.renamed;
        if (!diff.obstacle.isEmpty())
            continue;
        // An empty file's CRC stands for its name here: its size says it all.
        if (file.size != entry.size || (file.size != 0 && file.crc != entry.crc))
            diff.obstacle = name + u" holds other data than the game's "_s + file.name;
        else if (const auto other = pairedWith.constFind(key); other != pairedWith.constEnd())
            diff.obstacle = *other + u" and "_s + name + u" differ only in letter case"_s;
        pairedWith.insert(key, name);
    }
    if (diff.obstacle.isEmpty()) {
        for (const auto &[key, file] : byName.asKeyValueRange()) {
            if (!pairedWith.contains(key)) {
                diff.obstacle = u"no entry is named "_s + file->name;
                break;
            }
        }
    }
    return diff;
}

// Whether anything, a dangling link included, already has path.
bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

class FixPlanner
{
public:
    explicit FixPlanner(const FixPlanInput &input) : m_input(input) {}

    // directory: the ZIP's directory as the scan just read it, else null
    // (then it is read again here).
    void addZip(const QString &relative, const ZipRow &row, const ZipDirectory *directory = nullptr)
    {
        const std::optional<qint32> gameId = row.matchedGame();
        const qint32 score = row.verdict && row.verdict->score ? row.verdict->score->score : 0;
        if (!gameId || score < m_input.minRenameScore)
            return;
        const GameRecord *game = m_input.catalogue.findGame(*gameId);
        // Listed as Fix Zipfile lists it: a ZIP that cannot be read now is left alone.
        if (!game)
            return;
        const QString path = m_input.zipFolder + relative;
        if (directory)
            FillZipListing(m_listing, path, *directory, {.stripCommonFolder = true, .hashZeroCrc = true}, {});
        else if (!LoadZipListing(m_listing, path, true, true, {}))
            return;
        // Zip-up only drops the top folder, and the listing names the entries
        // without it already: the later steps are planned from those names.
        if (!m_listing.commonFolder.isEmpty())
            m_plan.push_back({FixAction::Kind::ZipUp, relative});
        // Every game file present, with or without extra files.
        if (score >= 100) {
            const EntryDifferences diff = compareEntries(m_listing, *game);
            if (diff.any() && diff.obstacle.isEmpty())
                m_plan.push_back({FixAction::Kind::FixZip, relative, {}, *gameId, diff.renamed, diff.redated});
            else if (diff.any())
                m_plan.push_back(skip(relative, u"not fixed: "_s + diff.obstacle));
        }
        planRename(relative, row.proposedName());
    }

    FixPlan take() { return std::move(m_plan); }

private:
    static FixAction skip(const QString &relative, const QString &reason)
    {
        FixAction action{FixAction::Kind::Skip, relative};
        action.reason = reason;
        return action;
    }

    void planRename(const QString &relative, const QString &name)
    {
        if (name.isEmpty())
            return;
        if (!isPlainFileName(name)) {
            m_plan.push_back(skip(relative, u"not renamed: the game's name is no file name"_s));
            return;
        }
        const qsizetype slash = relative.lastIndexOf(u'/');
        const QString target = relative.left(slash + 1) + name;
        // Its name already (a row that differs only by files the ignore list drops).
        if (target == relative)
            return;
        // Never over another file, nor onto a name an earlier rename of this run takes.
        if (pathTaken(m_input.zipFolder + target) || m_claimed.contains(target)) {
            m_plan.push_back(skip(relative, u"not renamed: "_s + QDir::fromNativeSeparators(target) + u" is taken"_s));
            return;
        }
        m_claimed.insert(target);
        FixAction action{FixAction::Kind::Rename, relative};
        action.newName = target;
        m_plan.push_back(std::move(action));
    }

    FixPlanInput m_input;
    ZipListing m_listing;
    QSet<QString> m_claimed;
    FixPlan m_plan;
};

QString cell(const QString &text) { return oneLineText(text); }

QString kindWord(FixAction::Kind kind)
{
    switch (kind) {
    case FixAction::Kind::ZipUp:
        return u"zipup"_s;
    case FixAction::Kind::FixZip:
        return u"fixzip"_s;
    case FixAction::Kind::Rename:
        return u"rename"_s;
    case FixAction::Kind::Skip:
        break;
    }
    return u"skip"_s;
}

QString pathCell(const QString &relative) { return cell(QDir::fromNativeSeparators(relative)); }

// Runs one change between its journal record and its mark: the change is
// not made when it cannot be recorded. Empty on success, else why not.
QString journaled(JournalRun &run, const std::function<int()> &record, const std::function<QString()> &change)
{
    int action = 0;
    try {
        action = record();
    } catch (const OperationError &e) {
        return u"cannot record it in the journal: "_s + e.message();
    }
    QString why;
    try {
        why = change();
    } catch (const OperationError &e) {
        why = e.message();
    }
    try {
        if (why.isEmpty())
            run.done(action);
        else
            run.failed(action);
    } catch (const OperationError &e) {
        if (why.isEmpty())
            why = u"done, but the journal cannot say so: "_s + e.message();
    }
    return why;
}

QString zipUpFailure(const ZipUpOutcome &outcome)
{
    switch (outcome.result) {
    case ZipUpResult::Done:
        return {};
    case ZipUpResult::NotBuried:
        return outcome.reason.isEmpty() ? u"it is no longer buried"_s : outcome.reason;
    case ZipUpResult::UnpackFailed:
    case ZipUpResult::NotEqual:
    case ZipUpResult::Refused:
        break;
    }
    return outcome.reason.isEmpty() ? u"error with zipfile"_s : outcome.reason;
}

// Fix Zipfile says what stops an edit only as a message: whether it did its
// work is read back from the ZIP itself.
QString fixZipFailure(const QString &path, const Catalogue &catalogue, qint32 gameId, Prompter &prompter)
{
    if (!FixZip(path, catalogue, gameId, prompter, false))
        return u"it cannot be read"_s;
    ZipListing after;
    const GameRecord *game = catalogue.findGame(gameId);
    if (!game || !LoadZipListing(after, path, true, true, {}))
        return u"it cannot be read back"_s;
    return compareEntries(after, *game).any() ? u"some entries kept their names or dates"_s : QString();
}

} // namespace

FixPlan planFixes(const ZipRows &rows, const FixPlanInput &input)
{
    FixPlanner planner(input);
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (const ZipRow *record = rows.at(row))
            planner.addZip(record->relativePath, *record);
    }
    return planner.take();
}

QString fixActionLine(const FixAction &action)
{
    QString line = kindWord(action.kind) + u'\t' + pathCell(action.zip);
    switch (action.kind) {
    case FixAction::Kind::ZipUp:
        break;
    case FixAction::Kind::FixZip:
        line += u'\t' + QString::number(action.renamedCount) + u'\t' + QString::number(action.redatedCount);
        break;
    case FixAction::Kind::Rename:
        line += u'\t' + pathCell(action.newName);
        break;
    case FixAction::Kind::Skip:
        line += u'\t' + cell(action.reason);
        break;
    }
    return line;
}

bool planChangesFiles(const FixPlan &plan)
{
    return std::any_of(plan.begin(), plan.end(), [](const FixAction &a) { return a.kind != FixAction::Kind::Skip; });
}

int executeFixPlan(const FixPlan &plan, const QString &zipFolder, const Catalogue &catalogue, JournalRun &run,
                   Prompter &prompter, QTextStream &out)
{
    int failures = 0;
    ZipUp zipUp(zipFolder, prompter, true);
    for (const FixAction &action : plan) {
        const QString path = zipFolder + action.zip;
        QString why;
        switch (action.kind) {
        case FixAction::Kind::Skip:
            break;
        case FixAction::Kind::ZipUp:
            why = journaled(
                run, [&] { return run.recordRewrite(path); }, [&] { return zipUpFailure(zipUp.zipUpZip(action.zip)); });
            break;
        case FixAction::Kind::FixZip:
            why = journaled(
                run, [&] { return run.recordRewrite(path); },
                [&] { return fixZipFailure(path, catalogue, action.gameId, prompter); });
            break;
        case FixAction::Kind::Rename: {
            const QString target = zipFolder + action.newName;
            why = journaled(
                run, [&] { return run.recordMove(path, target); },
                [&] { return moveFileNoReplaceWithReason(path, target).reason; });
            break;
        }
        }
        if (why.isEmpty()) {
            out << fixActionLine(action) << '\n';
        } else {
            ++failures;
            prompter.warning(u"Cannot "_s + kindWord(action.kind) + u' ' + path + u": "_s + why);
        }
    }
    out.flush();
    return failures;
}

int runFix(CurationSession &session, const FixRequest &request, RepairJournal &journal, QTextStream &out)
{
    // Planned as each row is scored, from the directory the scan read: no
    // ZIP is read twice. Rows are scored in list order, as planFixes takes them.
    std::optional<FixPlanner> planner;
    ScanOptions options;
    options.rowScanned = [&](int row) {
        const CollectionScan &scan = session.scan();
        if (!planner)
            planner.emplace(FixPlanInput{session.catalogue(), session.settings().autoRenameMinScore, scan.zipFolder});
        if (const ZipRow *record = scan.zipRows().at(row))
            planner->addZip(record->relativePath, *record, scan.heldDirectory(row));
    };
    if (!auditFolder(session, {.dat = request.dat, .folder = request.folder, .recurse = request.recurse},
                     std::move(options)))
        return 2;
    const FixPlan plan = planner ? planner->take() : FixPlan();
    // A plan of skips alone begins no run: it would stand as the last run
    // for undo while changing nothing.
    if (request.dryRun || !planChangesFiles(plan)) {
        for (const FixAction &action : plan)
            out << fixActionLine(action) << '\n';
        out.flush();
        return 0;
    }
    std::unique_ptr<JournalRun> run;
    try {
        run = journal.beginRun(u"-fix"_s);
    } catch (const OperationError &e) {
        session.prompter().warning(u"Cannot start the repair journal: "_s + e.message());
        return 1;
    }
    const int failures =
        executeFixPlan(plan, session.scan().zipFolder, session.catalogue(), *run, session.prompter(), out);
    return failures == 0 ? 0 : 1;
}
