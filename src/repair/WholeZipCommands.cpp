#include "repair/WholeZipCommands.h"

#include "audit/AuditTypes.h"
#include "base/ColourCell.h"
#include "base/ListTable.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "base/ScanfNumber.h"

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

QString renameFailure(const QString &zipFolder, const QString &old)
{
    return QStringLiteral("Error renaming file! ") + zipFolder + old;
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

bool WholeZipCommands::renameRow(int row, const QString &newName)
{
    const QString old = m_zipList.cell(row, ZipColumn::filename);
    if (newName.isEmpty() || !moveFileNoReplace(m_zipFolder + old, m_zipFolder + newName)) {
        m_prompter.warning(renameFailure(m_zipFolder, old));
        return false;
    }
    m_zipList.setCell(row, ZipColumn::filename, newName);
    m_zipList.setCell(row, ZipColumn::newFilename, QString());
    return true;
}

void WholeZipCommands::autoRenameSelected(qint32 minScore)
{
    const QString nothingRenamed =
        QStringLiteral("Warning, no files were renamed.  Check the \"auto rename score\" value in settings and tools.");
    const std::vector<int> rows = m_zipList.selectedRows();
    int renamed = 0;
    for (int row : rows) {
        quint32 bits = 0;
        const qint32 score = ScanfNumber::parseDecimal(m_zipList.cell(row, ZipColumn::score), bits) ? qint32(bits) : 0;
        const QString game = m_zipList.cell(row, ZipColumn::newFilename);
        if (score < minScore || !namesGame(game))
            continue;
        const QString old = m_zipList.cell(row, ZipColumn::filename);
        if (!isPlainFileName(game)) {
            m_prompter.warning(renameFailure(m_zipFolder, old));
            continue;
        }
        if (renameRow(row, folderPart(old) + game))
            ++renamed;
    }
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
    renameRow(row, entered.trimmed());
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
    renameRow(row, entered);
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
        if (destination.isEmpty() || !moveFileNoReplace(m_zipFolder + relative, destination + name)) {
            m_prompter.warning(QStringLiteral("Error moving file!? ") + m_zipFolder + relative);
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
    ReplaceFile file(path);
    if (!file.writeAll(QByteArray("\xEF\xBB\xBF") + text.toUtf8()))
        m_prompter.warning(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                           + file.reason());
    m_prompter.information(QStringLiteral("File ") + path + QStringLiteral(" created."));
}
