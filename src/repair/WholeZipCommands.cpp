/*
 * Runs the ZIP list's whole-file commands on the selected rows. They rename a row by hand, from
 * the clipboard, or to the DAT's proposed name when its score is high enough. They also forget a
 * match, trash or delete files, move files to another folder, and export the selection to a text
 * file. Every change to a file is recorded in the journal run before it is made and then marked
 * done or failed through JournaledChange. Renames all pass through renameRow, which moves without
 * replacing and only then stores the renamed row. Problems reach the user through the Prompter.
 */
#include "repair/WholeZipCommands.h"

#include "audit/ZipRows.h"
#include "base/ListTable.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A game name from the DAT becomes a file name inside the row's folder: one
// that would name a folder or climb out of it is not a name to move to.
bool isPlainFileName(const QString &name)
{
    // Checked on the bare game name before any folder is put in front of it: "sub/x.zip", "..",
    // "a\b" and "" are all refused.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/')
           && !name.contains(u'\\');
}

// QFileInfo::exists follows links, so a link whose target is gone would look absent; isSymLink
// counts it as present.
bool nothingAt(const QString &path) { return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink(); }

// One line per ZIP that kept its name: one box for a whole auto rename, not
// one box per row, and each with the system's reason.
QString renameFailureText(const std::vector<RenameFailure> &failures)
{
    // One failure gives a single line, "Error renaming file! sets/a.zip: reason"; several give the
    // header and then one line per ZIP.
    QString text = QStringLiteral("Error renaming file!");
    const auto line = [](const RenameFailure &f) { return f.path + QStringLiteral(": ") + f.reason; };
    if (failures.size() == 1)
        return text + u' ' + line(failures.front());
    for (const RenameFailure &f : failures)
        text += u'\n' + line(f);
    return text;
}

} // namespace

WholeZipCommands::WholeZipCommands(const QString &zipFolder, ZipRows &rows, Prompter &prompter, JournalRun &journal)
    : m_zipFolder(zipFolder), m_rows(rows), m_zipList(rows.table()), m_prompter(prompter), m_journal(journal)
{
}

QString WholeZipCommands::folderPart(const QString &relative)
{
    // Cuts after the last separator of either kind: "sets/a.zip" gives "sets/", and "a.zip" gives
    // "" because lastIndexOf returns -1 and cut + 1 is 0.
    const qsizetype cut = std::max(relative.lastIndexOf(u'/'), relative.lastIndexOf(u'\\'));
    return relative.left(cut + 1);
}

std::optional<RenameFailure> WholeZipCommands::renameRow(int row, const QString &newName)
{
    const ZipRow *listed = m_rows.at(row);
    // A row that m_rows does not hold gives no failure and changes nothing.
    if (!listed)
        return std::nullopt;
    const QString old = listed->relativePath;
    if (newName.isEmpty())
        return RenameFailure{m_zipFolder + old, QStringLiteral("no new name given")};
    // Its own name, or the same name in another case, is no clash with another file.
    JournaledChange change(m_journal, m_journal.recordMove(m_zipFolder + old, m_zipFolder + newName));
    // Runs only after recordMove returned; if the record cannot be written it throws and no move
    // is tried.
    const FileMoveResult moved = moveFileNoReplaceWithReason(m_zipFolder + old, m_zipFolder + newName);
    // finish marks the action done or failed; on failure the row keeps its old name and the
    // system's reason is returned.
    if (!change.finish(bool(moved)))
        return RenameFailure{m_zipFolder + old, moved.reason};
    // The row is updated only after the file has moved, so the list never names a file that is not
    // there.
    m_rows.store(row, renamedRow(*listed, newName));
    return std::nullopt;
}

void WholeZipCommands::renameRowOrSay(int row, const QString &newName)
{
    if (const std::optional<RenameFailure> failure = renameRow(row, newName))
        m_prompter.warning(renameFailureText({*failure}));
}

void WholeZipCommands::autoRenameSelected(qint32 minScore)
{
    const QString nothingRenamed =
        QStringLiteral("Warning, no files were renamed.  Check the \"auto rename score\" value in settings and tools.");
    const std::vector<int> rows = m_zipList.selectedRows();
    int renamed = 0;
    std::vector<RenameFailure> failures;
    for (int row : rows) {
        const ZipRow *listed = m_rows.at(row);
        if (!listed)
            continue;
        const QString game = listed->proposedName();
        // A row without a verdict or a score counts as 0, so a minScore of 0 or below still
        // renames it when it has a proposed name.
        const qint32 score = listed->verdict && listed->verdict->score ? listed->verdict->score->score : 0;
        if (score < minScore || game.isEmpty())
            continue;
        const QString old = listed->relativePath;
        if (!isPlainFileName(game)) {
            failures.push_back({m_zipFolder + old, QStringLiteral("the new name is not a plain file name")});
            continue;
        }
        // The new name keeps the ZIP's folder: "sets/a.zip" with game "Pac.zip" becomes
        // "sets/Pac.zip".
        if (std::optional<RenameFailure> failure = renameRow(row, folderPart(old) + game))
            failures.push_back(std::move(*failure));
        else
            ++renamed;
    }
    // Both boxes can appear: the failures, and then the note that nothing was renamed.
    if (!failures.empty())
        m_prompter.warning(renameFailureText(failures));
    if (renamed == 0)
        m_prompter.information(nothingRenamed);
}

void WholeZipCommands::renameManually(const AskName &askName)
{
    const ZipRow *listed = m_rows.at(m_zipList.firstSelectedRow());
    if (!listed)
        return;
    const int row = m_zipList.firstSelectedRow();
    const QString old = listed->relativePath;
    const QString game = listed->proposedName();
    // Offers the proposed name in the ZIP's own folder, or the current relative path when there is
    // no proposal.
    QString entered = game.isEmpty() ? old : folderPart(old) + game;
    if (!askName(entered))
        return;
    // Tabs become spaces before trimming, so pasted tab-separated text still gives one name.
    entered.replace(u'\t', u' ');
    renameRowOrSay(row, entered.trimmed());
}

void WholeZipCommands::renameFromClipboard(const QString &clipboardText, const AskName &askName)
{
    const int row = m_zipList.firstSelectedRow();
    if (row < 0)
        return;
    QString entered = clipboardText;
    // Only the exact endings ".zip" and ".ZIP" count: "game" becomes "game.zip".
    if (!entered.endsWith(QStringLiteral(".zip")) && !entered.endsWith(QStringLiteral(".ZIP")))
        entered += QStringLiteral(".zip");
    if (!askName(entered))
        return;
    // Taken as it stands: pasted names keep their spaces, and land at the folder's top.
    entered.replace(u'\t', u' ');
    renameRowOrSay(row, entered);
}

void WholeZipCommands::forgetMatch()
{
    for (int row : m_zipList.selectedRows()) {
        if (const ZipRow *listed = m_rows.at(row))
            m_rows.store(row, forgottenRow(*listed));
    }
}

bool WholeZipCommands::moveToTrash(const QString &path) { return QFile::moveToTrash(path); }

bool WholeZipCommands::deleteForGood(const QString &path) { return QFile::remove(path); }

void WholeZipCommands::deleteZipRows(bool deleteFiles) { deleteZipRows(deleteFiles, Disposal{}); }

void WholeZipCommands::deleteZipRows(bool deleteFiles, const Disposal &dispose)
{
    const std::vector<int> rows = m_zipList.selectedRows();
    if (rows.empty())
        return;
    // Asks only when files are to go; with deleteFiles false the rows leave the list and no file
    // is touched.
    if (deleteFiles && !m_prompter.question(QString::asprintf("Move %d ZIP(s) to the trash?", int(rows.size()))))
        return;
    // Every ZIP is kept in the journal's store before it goes, wherever it goes.
    const auto takeAway = [this](const QString &path, const FileDisposal &how) {
        // The ZIP is recorded as removed before how runs; if how returns false the action is
        // marked failed.
        JournaledChange change(m_journal, m_journal.recordRemove(path));
        return change.finish(how(path));
    };
    QStringList refused; // relative paths the trash did not take
    // Each pass takes the first selected row again; a removed row or a deselected refused one
    // leaves the selection, so the loop ends.
    for (int row = m_zipList.firstSelectedRow(); row >= 0; row = m_zipList.firstSelectedRow()) {
        const QString relative = m_rows.relativePath(row);
        const QString path = m_zipFolder + relative;
        // A ZIP that cannot be found still leaves the list.
        if (deleteFiles && !nothingAt(path) && !takeAway(path, dispose.toTrash)) {
            refused << relative;
            m_zipList.deselect(row);
            continue;
        }
        m_rows.remove(row);
    }
    if (refused.isEmpty())
        return;
    QStringList paths;
    for (const QString &relative : refused)
        paths << QDir::toNativeSeparators(m_zipFolder + relative);
    const bool forGood =
        m_prompter.question(QString::asprintf("The trash did not take %d ZIP(s):\r\n", int(refused.size()))
                            + paths.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nDelete them for good?"));
    QStringList stayed; // could not be deleted for good either
    for (const QString &relative : refused) {
        // Rows are found again by path because the removals above may have changed their numbers.
        const int row = m_rows.find(relative);
        // When the user declines, nothing is deleted and every refused row is selected again.
        if (forGood && takeAway(m_zipFolder + relative, dispose.forGood)) {
            m_rows.remove(row);
            continue;
        }
        // Left as they are, and still selected, so the user sees which.
        m_zipList.select(row);
        // Only attempts that failed are reported; declined ones are simply left selected.
        if (forGood)
            stayed << QDir::toNativeSeparators(m_zipFolder + relative);
    }
    if (!stayed.isEmpty())
        m_prompter.warning(QStringLiteral("Could not delete:\r\n") + stayed.join(QStringLiteral("\r\n")));
}

void WholeZipCommands::moveSelectedZips(const QString &destination)
{
    // The first failed move warns and stops, leaving the remaining rows selected.
    for (int row = m_zipList.firstSelectedRow(); row >= 0; row = m_zipList.firstSelectedRow()) {
        const QString relative = m_rows.relativePath(row);
        // Drops the folder part, so "sets/a.zip" moves as "a.zip" and is joined to destination as
        // given.
        const QString name = relative.mid(folderPart(relative).size());
        // Without a destination the name would land wherever the program was started.
        FileMoveResult moved{FileMoveResult::Outcome::Failed, 0, QStringLiteral("no folder to move to")};
        if (!destination.isEmpty()) {
            JournaledChange change(m_journal, m_journal.recordMove(m_zipFolder + relative, destination + name));
            moved = moveFileNoReplaceWithReason(m_zipFolder + relative, destination + name);
            // The journal mark follows the move's result; moved alone then decides whether the
            // loop goes on.
            change.finish(bool(moved));
        }
        if (!moved) {
            m_prompter.warning(QStringLiteral("Error moving file!? ") + m_zipFolder + relative + QStringLiteral(": ")
                               + moved.reason);
            return;
        }
        m_rows.remove(row);
    }
}

void WholeZipCommands::exportSelection(const QString &dosBoxPath)
{
    QString text;
    for (int row : m_zipList.selectedRows()) {
        const ZipRow *listed = m_rows.at(row);
        if (!listed)
            continue;
        // Each line is the full path, then " | game" when there is a proposed name, then CRLF.
        text += m_zipFolder + listed->relativePath;
        if (const QString game = listed->proposedName(); !game.isEmpty())
            text += QStringLiteral(" | ") + game;
        text += QStringLiteral("\r\n");
    }
    const QString path = dosBoxPath + QStringLiteral("/selection.txt");
    // Makes the folder first so the write has somewhere to go.
    makeDefaultDosBoxFolder(dosBoxPath);
    ReplaceFile file(path);
    // The text is written as UTF-8 after a byte-order mark.
    if (!file.writeAll(QByteArray("\xEF\xBB\xBF") + text.toUtf8())) {
        // Never "created" after a failed write.
        m_prompter.warning(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                           + file.reason());
        return;
    }
    m_prompter.information(QStringLiteral("File ") + path + QStringLiteral(" created."));
}
