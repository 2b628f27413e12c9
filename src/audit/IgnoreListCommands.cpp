#include "audit/IgnoreListCommands.h"

#include "audit/IgnoreList.h"
#include "base/ListTable.h"
#include "base/Prompter.h"

namespace {
// The file list's columns.
constexpr int kNameColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kCrcColumn = 5;

// Entry names use backslashes; names a user typed may use slashes.
QString lastPathComponent(const QString &name)
{
    qsizetype cut = name.lastIndexOf(u'/');
    if (cut < 0)
        cut = name.lastIndexOf(u'\\');
    return cut < 0 ? name : name.mid(cut + 1);
}
} // namespace

bool addSelectionToIgnoreList(IgnoreList &ignoreList, const ListTable &fileList, Prompter &prompter)
{
    // Without the min_filesize line the file could not be rewritten.
    if (!ignoreList.ignoreFileText.contains(QStringLiteral("min_filesize = "))) {
        prompter.warning(IgnoreList::kFailedToOpen);
        return false;
    }
    for (int row : fileList.selectedRows())
        ignoreList.addIgnoreRow(lastPathComponent(fileList.cell(row, kNameColumn)), fileList.cell(row, kTypeColumn),
                                fileList.cell(row, kCrcColumn), prompter);
    if (ignoreList.rebuildIgnoreText() != 0)
        return false;
    ignoreList.writeIgnoreFile(prompter);
    return true;
}
