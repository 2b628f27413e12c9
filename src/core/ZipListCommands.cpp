#include "core/ZipListCommands.h"

#include "base/Prompter.h"
#include "core/CurationSession.h"
#include "core/DialogHost.h"
#include "repair/WholeZipCommands.h"
#include "repair/ZipMerger.h"
#include "repair/ZipUp.h"

#include <QDateTime>
#include <QDir>

namespace {

using C = CommandContext;
using S = CurationSession;

bool hasSelection(const ListTable &table) { return table.firstSelectedRow() >= 0; }
bool zipsSelected(const S &s) { return hasSelection(s.zipList); }

WholeZipCommands wholeZips(C &c)
{
    return WholeZipCommands(c.session.scan.zipFolder, c.session.scan.zipRows(), c.prompter);
}

AskName askName(C &c)
{
    return [&c](QString &name) { return c.dialogs.askNewFilename(name); };
}

void moveToChosenFolder(C &c)
{
    S &s = c.session;
    QString chosen = c.prompter.chooseFolder(QStringLiteral("Move file(s) to..."), s.settings.defaultMovePath);
    if (chosen.isEmpty())
        return;
    s.settings.defaultMovePath = chosen;
    if (!chosen.endsWith(u'/') && !chosen.endsWith(QDir::separator()))
        chosen += u'/';
    wholeZips(c).moveSelectedZips(chosen);
}

} // namespace

std::vector<Command> zipListCommands()
{
    using Id = CommandId;
    using Scope = CommandScope;
    const QString rename = QStringLiteral("Rename");
    const QString move = QStringLiteral("Move");
    return {
        {Id::AutoRenameSelected,
         QStringLiteral("Auto Rename Selected"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         [](C &c) { wholeZips(c).autoRenameSelected(c.session.settings.autoRenameMinScore); },
         rename},
        {Id::RenameManually, QStringLiteral("Rename Manually"), QStringLiteral("F2"), Scope::ZipList, true,
         zipsSelected, [](C &c) { wholeZips(c).renameManually(askName(c)); }, rename},
        {Id::RenameFromClipboard,
         QStringLiteral("Rename from clipboard"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         [](C &c) { wholeZips(c).renameFromClipboard(c.prompter.clipboardText(), askName(c)); },
         rename},
        {Id::ForgetMatch,
         QStringLiteral("Forget"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         [](C &c) { wholeZips(c).forgetMatch(); },
         rename},
        {Id::DeleteZips, QStringLiteral("Delete"), QStringLiteral("Del"), Scope::ZipList, true, zipsSelected,
         [](C &c) { wholeZips(c).deleteZipRows(true); }},
        {Id::MergeSelected, QStringLiteral("Merge Selected"), QStringLiteral("M"), Scope::ZipList, true,
         [](const S &s) {
             const size_t selected = s.zipList.selectedRows().size();
             return selected >= 2 && selected <= 100;
         },
         [](C &c) {
             S &s = c.session;
             MergeSelectedZips(s.scan, c.prompter, s.flags.quietMode);
         }},
        {Id::MoveToFolder, QStringLiteral("Browse"), {}, Scope::ZipList, true, zipsSelected, moveToChosenFolder, move},
        {Id::MoveHome,
         QStringLiteral("Home"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         [](C &c) { wholeZips(c).moveSelectedZips(c.session.settings.collectionPath); },
         move},
        {Id::ExportSelection,
         QStringLiteral("Export Selection"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         [](C &c) { wholeZips(c).exportSelection(c.session.settings.DOSBoxPath); }},
        {Id::RemoveFromList,
         QStringLiteral("Remove from list"),
         {},
         Scope::ZipList,
         true,
         zipsSelected,
         [](C &c) { wholeZips(c).deleteZipRows(false); }},
        {Id::MoveFilesUp,
         QStringLiteral("Move Files Up"),
         {},
         Scope::FileList,
         true,
         // Only a ZIP shown with the "all files inside folder" row has anything to move.
         [](const S &s) { return !s.datView && s.scan.folderWarning && !s.scan.shownZip().isEmpty(); },
         [](C &c) {
             S &s = c.session;
             MoveFilesUp(s.scan, c.prompter, s.flags.quietMode);
         },
         QStringLiteral("Zip commands")},
    };
}

int runZipUpMode(CurationSession &session, const QString &fileSpec, bool recurse, QTextStream &out)
{
    if (fileSpec.isEmpty()) {
        out << QStringLiteral("\r\nNo filename specified. (*.zip or *.* works)\r\n");
        return 2;
    }
    const ZipUpBatchOutcome outcome = ZipUpBatch(fileSpec, recurse, QDir::currentPath(), session.workingFolder(),
                                                 session.prompter(), QDateTime::currentDateTime());
    if (!outcome.logWritten) {
        session.prompter().warning(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(outcome.logPath)
                                   + QStringLiteral(": ") + outcome.logFailure);
        return 1;
    }
    return outcome.errors == 0 ? 0 : 1;
}
