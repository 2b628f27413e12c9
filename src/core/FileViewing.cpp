#include "core/FileViewing.h"

#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "base/ColourCell.h"
#include "base/ListTable.h"
#include "base/Prompter.h"
#include "core/DialogHost.h"

#include <QDir>

QString viewerScratchPath(const QString &workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral("tmpfile.xyz"));
}

bool ViewZipFile(bool datView, const ListTable &fileList, const QString &commonFolder, const QString &zipPath,
                 const QString &workingFolder, Prompter &prompter, DialogHost &dialogs)
{
    if (datView)
        return false;
    const int row = fileList.firstSelectedRow();
    if (row < 0)
        return false;
    // A row for a file the ZIP lacks has nothing to show.
    if (ColourCell::parse(fileList.cell(row, FileColumn::colour)).is(CellColours::missingFile))
        return false;

    // The list shows names without the common folder; the archive holds them with it.
    QString entryName = commonFolder + fileList.cell(row, FileColumn::name) + u'.'
                        + fileList.cell(row, FileColumn::type);
    if (entryName.endsWith(u'.'))
        entryName.chop(1);

    QDir().mkpath(workingFolder);
    const QString scratch = viewerScratchPath(workingFolder);
    if (!ExtractZipEntry(zipPath, entryName, scratch)) {
        prompter.warning(
            QStringLiteral("Failed to open/extract file.  zip might be using a very old compression method."));
        return false;
    }
    return dialogs.showFileContent(scratch, entryName);
}
