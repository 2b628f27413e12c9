/*
 * Formats the file list as plain lines or with forum colour tags, and sends it to the clipboard or
 * to a file the user chooses. fileListingText builds the text from the table's cells, using
 * openingTag to map each row's colour cell to a tag. exportFileListing builds that text once,
 * routes it by target and reports the outcome through the prompter.
 */
#include "reports/FileListingExport.h"

#include "audit/AuditTypes.h"
#include "base/CodePage.h"
#include "base/ColourCell.h"
#include "base/ListTable.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"

#include <QDir>

namespace {

// No list colours a row so today; a forum reader still gets yellow for it.
constexpr CellColour kYellow{0x4d7cc9, u"0x4d7cc9"};

// Pairs a list colour with the forum tag that opens a line of that colour.
struct ForumTag
{
    CellColour colour;
    const char16_t *tag;
};

// Matched on the cell's exact text: "0x0040c0" (orange) has no tag.
constexpr ForumTag kForumTags[] = {
    {CellColours::missingFile, u"[color=red]"}, {CellColours::exact, u"[color=green]"},
    {CellColours::plain, u"[color=black]"},     {kYellow, u"[color=yellow]"},
    {CellColours::blue, u"[color=blue]"},       {CellColours::inOtherGame, u"[color=purple]"},
    {CellColours::ochre, u"[color=brown]"},     {CellColours::ignoredExtra, u"[color=gray]"},
};

QString openingTag(const QString &colourCell)
{
    // The first entry whose colour text equals the cell exactly wins; no match gives an empty
    // string.
    for (const ForumTag &t : kForumTags) {
        if (colourCell == QStringView(t.colour.text))
            return QString::fromUtf16(t.tag);
    }
    return {};
}

} // namespace

QString fileListingText(const ListTable &fileList, const QString &zipName, ListingColours colours)
{
    const bool tagged = colours == ListingColours::ForumTags;
    QString text = zipName + QStringLiteral("\r\n");
    for (int row = 0; row < fileList.rowCount(); ++row) {
        const QString name = fileList.cell(row, FileColumn::name);
        // An empty name ends the listing; rows after it are not written even when they are filled.
        if (name.isEmpty())
            break;
        if (tagged)
            text += openingTag(fileList.cell(row, FileColumn::colour));
        // A row named "intro", typed "exe", sized "1024" gives "intro.exe 1024 " followed by the
        // date, a blank, the crc and a blank.
        text += name + u'.' + fileList.cell(row, FileColumn::type) + u' ' + fileList.cell(row, FileColumn::size) + u' '
                + fileList.cell(row, FileColumn::date) + u' ' + fileList.cell(row, FileColumn::crc) + u' ';
        // A line whose colour has no tag still closes with [/color].
        text += tagged ? QStringLiteral("[/color]\r\n") : QStringLiteral("\r\n");
    }
    return text;
}

void exportFileListing(const ListTable &fileList, const QString &zipName, ListingColours colours, ListingTarget target,
                       const QString &saveDialogFolder, Prompter &prompter)
{
    const QString text = fileListingText(fileList, zipName, colours);
    if (target == ListingTarget::Clipboard) {
        // What the 8-bit code page cannot hold arrives as '?'.
        prompter.setClipboardText(CodePage::fromWindows1252(CodePage::toWindows1252(text)));
        return;
    }
    // The dialog asks before it lets an existing file be chosen.
    const QString path = prompter.chooseSaveFile(QStringLiteral("Export file listing to..."),
                                                 QDir(saveDialogFolder).filePath(QStringLiteral("ziplist.txt")),
                                                 QStringLiteral("Text files (*.txt);;All files (*)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    ReplaceFile file(path);
    // Unlike the clipboard, the file gets UTF-8 and goes through ReplaceFile; on failure
    // ReplaceFile's reason is shown with the native path.
    if (!file.writeAll(text.toUtf8())) {
        prompter.warning(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                         + file.reason());
        return;
    }
    prompter.information(QStringLiteral("File listing exported to ") + QDir::toNativeSeparators(path));
}
