#include "repair/WholeZipCommands.h"

#include "audit/AuditTypes.h"
#include "base/ColourCell.h"
#include "base/ListTable.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "base/ScanfNumber.h"
#include "base/Settings.h"

#include <QDir>

namespace {

// New Filename holds a game's name, not one of the scan's notes.
bool namesGame(const QString &newFilename)
{
    return !newFilename.isEmpty() && newFilename != perfectText() && newFilename != noGoodMatchesText()
           && newFilename != badZipText();
}

// A game name from the DAT becomes a file name inside the row's folder: one
// that would name a folder or climb out of it is not a name to move to.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/')
           && !name.contains(u'\\');
}

// One line per ZIP that kept its name: one box for a whole auto rename, not
// one box per row, and each with the system's reason.
QString renameFailureText(const std::vector<RenameFailure> &failures)
{
    QString text = QStringLiteral("Error renaming file!");
    const auto line = [](const RenameFailure &f) { return f.path + QStringLiteral(": ") + f.reason; };
    if (failures.size() == 1)
        return text + u' ' + line(failures.front());
    for (const RenameFailure &f : failures)
        text += u'\n' + line(f);
    return text;
}

} // namespace

WholeZipCommands::WholeZipCommands(const QString &zipFolder, ListTable &zipList, Prompter &prompter)
    : m_zipFolder(zipFolder), m_zipList(zipList), m_prompter(prompter)
{
}

QString WholeZipCommands::folderPart(const QString &relative)
{
    const qsizetype cut = std::max(relative.lastIndexOf(u'/'), relative.lastIndexOf(u'\\'));
    return relative.left(cut + 1);
}

std::optional<RenameFailure> WholeZipCommands::renameRow(int row, const QString &newName)
{
    const QString old = m_zipList.cell(row, ZipColumn::filename);
    if (newName.isEmpty())
        return RenameFailure{m_zipFolder + old, QStringLiteral("no new name given")};
    // Its own name, or the same name in another case, is no clash with another file.
    const FileMoveResult moved = moveFileNoReplaceWithReason(m_zipFolder + old, m_zipFolder + newName);
    if (!moved)
        return RenameFailure{m_zipFolder + old, moved.reason};
    m_zipList.setCell(row, ZipColumn::filename, newName);
    m_zipList.setCell(row, ZipColumn::newFilename, QString());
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
        quint32 bits = 0;
        const qint32 score = ScanfNumber::parseDecimal(m_zipList.cell(row, ZipColumn::score), bits) ? qint32(bits) : 0;
        const QString game = m_zipList.cell(row, ZipColumn::newFilename);
        if (score < minScore || !namesGame(game))
            continue;
        const QString old = m_zipList.cell(row, ZipColumn::filename);
        if (!isPlainFileName(game)) {
            failures.push_back({m_zipFolder + old, QStringLiteral("the new name is not a plain file name")});
            continue;
        }
        if (std::optional<RenameFailure> failure = renameRow(row, folderPart(old) + game))
            failures.push_back(std::move(*failure));
        else
            ++renamed;
    }
    if (!failures.empty())
        m_prompter.warning(renameFailureText(failures));
    if (renamed == 0)
        m_prompter.information(nothingRenamed);
}

void WholeZipCommands::renameManually(const AskName &askName)
{
    const int row = m_zipList.firstSelectedRow();
    if (row < 0)
        return;
    const QString old = m_zipList.cell(row, ZipColumn::filename);
    const QString game = m_zipList.cell(row, ZipColumn::newFilename);
    QString entered = namesGame(game) ? folderPart(old) + game : old;
    if (!askName(entered))
        return;
    entered.replace(u'\t', u' ');
    renameRowOrSay(row, entered.trimmed());
}

void WholeZipCommands::renameFromClipboard(const QString &clipboardText, const AskName &askName)
{
    const int row = m_zipList.firstSelectedRow();
    if (row < 0)
        return;
    QString entered = clipboardText;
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
        m_zipList.setCell(row, ZipColumn::newFilename, noGoodMatchesText());
        m_zipList.setCell(row, ZipColumn::colourCell, CellColours::plain.toString());
    }
}

void WholeZipCommands::deleteZipRows(bool deleteFiles, const FileDisposal &dispose)
{
    const std::vector<int> rows = m_zipList.selectedRows();
    if (rows.empty())
        return;
    if (deleteFiles && !m_prompter.question(QString::asprintf("Delete %d file(s)?", int(rows.size()))))
        return;
    for (int row = m_zipList.firstSelectedRow(); row >= 0; row = m_zipList.firstSelectedRow()) {
        // A ZIP that cannot be taken away still leaves the list.
        if (deleteFiles)
            dispose(m_zipFolder + m_zipList.cell(row, ZipColumn::filename));
        m_zipList.removeRow(row);
    }
}

void WholeZipCommands::moveSelectedZips(const QString &destination)
{
    for (int row = m_zipList.firstSelectedRow(); row >= 0; row = m_zipList.firstSelectedRow()) {
        const QString relative = m_zipList.cell(row, ZipColumn::filename);
        const QString name = relative.mid(folderPart(relative).size());
        // Without a destination the name would land wherever the program was started.
        const FileMoveResult moved =
            destination.isEmpty()
                ? FileMoveResult{FileMoveResult::Outcome::Failed, 0, QStringLiteral("no folder to move to")}
                : moveFileNoReplaceWithReason(m_zipFolder + relative, destination + name);
        if (!moved) {
            m_prompter.warning(QStringLiteral("Error moving file!? ") + m_zipFolder + relative + QStringLiteral(": ")
                               + moved.reason);
            return;
        }
        m_zipList.removeRow(row);
    }
}

void WholeZipCommands::exportSelection(const QString &dosBoxPath)
{
    QString text;
    for (int row : m_zipList.selectedRows()) {
        text += m_zipFolder + m_zipList.cell(row, ZipColumn::filename);
        const QString game = m_zipList.cell(row, ZipColumn::newFilename);
        if (game != perfectText() && game != noGoodMatchesText() && !game.isEmpty())
            text += QStringLiteral(" | ") + game;
        text += QStringLiteral("\r\n");
    }
    const QString path = dosBoxPath + QStringLiteral("/selection.txt");
    makeDefaultDosBoxFolder(dosBoxPath);
    ReplaceFile file(path);
    if (!file.writeAll(QByteArray("\xEF\xBB\xBF") + text.toUtf8())) {
        // Never "created" after a failed write.
        m_prompter.warning(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                           + file.reason());
        return;
    }
    m_prompter.information(QStringLiteral("File ") + path + QStringLiteral(" created."));
}
