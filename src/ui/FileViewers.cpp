#include "ui/FileViewers.h"

#include "base/Progress.h"
#include "base/Prompter.h"
#include "reports/FileDump.h"
#include "ui/CPopupViewerDlg.h"
#include "ui/CPopupViewerTxtDlg.h"

#include <QFile>

#include <optional>

namespace {
constexpr qint64 kProgressAbove = 1048576;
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
        // Titled with the entry, like the dump it came from, not the workspace file it was read from.
        CPopupViewerTxtDlg viewer(FileDump::printableStrings(bytes), title, parent);
        viewer.exec();
    }
    return true;
}
