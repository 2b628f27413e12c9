#include "ui/FileViewers.h"

#include "base/ListTable.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "archive/ZipReader.h"
#include "reports/FileDump.h"
#include "ui/CPopupViewerDlg.h"
#include "ui/CPopupViewerTxtDlg.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {
constexpr qint64 kProgressAbove = 1048576;

// The file list's columns.
constexpr int kColourColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kTypeColumn = 2;
} // namespace

bool ShowFileContent(const QString &path, const QString &title, Prompter &prompter, bool quiet, QWidget *parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();

    // The window only covers building the display text; it must not sit
    // behind the modal viewer.
    std::optional<Progress> progress;
    if (bytes.size() > kProgressAbove)
        progress.emplace(prompter, quiet, QStringLiteral("Creating display..."));

    if (FileDump::isText(bytes)) {
        const QString text = FileDump::asText(bytes);
        progress.reset();
        CPopupViewerTxtDlg viewer(text, title, parent);
        viewer.exec();
        return true;
    }

    bool wantStrings = false;
    {
        const QString dump = FileDump::hexDump(bytes);
        progress.reset();
        CPopupViewerDlg viewer(dump, title, parent);
        viewer.exec();
        wantStrings = viewer.stringsRequested();
    }
    if (wantStrings) {
        CPopupViewerTxtDlg viewer(FileDump::printableStrings(bytes), path, parent);
        viewer.exec();
    }
    return true;
}

QString viewerScratchPath(const QString &workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral("tmpfile.xyz"));
}

bool ViewZipFile(bool datView, const ListTable &fileList, const QString &commonFolder, const QString &zipPath,
                 const QString &workingFolder, Prompter &prompter, bool quiet, QWidget *parent)
{
    if (datView)
        return false;
    const int row = fileList.firstSelectedRow();
    if (row < 0)
        return false;
    // A row for a file the ZIP lacks has nothing to show.
    if (fileList.cell(row, kColourColumn).compare(QStringLiteral("0x0000ff"), Qt::CaseInsensitive) == 0)
        return false;

    // The list shows names without the common folder; the archive holds them with it.
    QString entryName = commonFolder + fileList.cell(row, kNameColumn) + u'.' + fileList.cell(row, kTypeColumn);
    if (entryName.endsWith(u'.'))
        entryName.chop(1);

    QDir().mkpath(workingFolder);
    const QString scratch = viewerScratchPath(workingFolder);
    if (!ExtractZipEntry(zipPath, entryName, scratch)) {
        prompter.warning(
            QStringLiteral("Failed to open/extract file.  zip might be using a very old compression method."));
        return false;
    }
    return ShowFileContent(scratch, entryName, prompter, quiet, parent);
}
