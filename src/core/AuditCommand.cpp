#include "core/AuditCommand.h"

#include "archive/ZipVerify.h"
#include "audit/AuditTypes.h"
#include "base/ListTable.h"
#include "base/OneLineText.h"
#include "base/Prompter.h"
#include "catalogue/DatReader.h"
#include "core/Commands.h"
#include "core/CurationSession.h"
#include "core/DialogHost.h"
#include "core/VerifyCommand.h"
#include "reports/AuditReport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <future>

namespace {

void writeRecord(QTextStream &out, const char *kind, const QStringList &cells)
{
    out << kind;
    for (const QString &cell : cells) {
        out << '\t';
        // Most cells need no escape: written as they are, without a copy.
        if (needsOneLineEscape(cell))
            out << oneLineText(cell);
        else
            out << cell;
    }
    out << '\n';
}

// Every scored row's ZIP decompressed (both cores), then every row written
// with "ok" or "bad" (empty for rows not scored) as its last cell; why a ZIP
// is bad goes to the user (standard error).
void verifyAndWriteRows(CurationSession &session, const std::function<void(int, const QStringList &)> &writeRow)
{
    const ListTable &zipList = session.zipList;
    std::vector<int> scored;
    for (int row = 0; row < zipList.rowCount(); ++row) {
        const QString newFilename = zipList.cell(row, ZipColumn::newFilename);
        if (!newFilename.isEmpty() && newFilename != badZipText())
            scored.push_back(row);
    }
    const std::vector<ZipVerdict> verdicts = verifyZipRows(session, scored);
    std::size_t next = 0;
    for (int row = 0; row < zipList.rowCount(); ++row) {
        QString marker;
        if (next < scored.size() && scored[next] == row) {
            const ZipVerdict &verdict = verdicts[next++];
            marker = verdict.good ? QStringLiteral("ok") : QStringLiteral("bad");
            if (!verdict.good)
                session.prompter().warning(QStringLiteral("Damaged ZIP file: ") + session.scan.zipFolder
                                           + zipList.cell(row, ZipColumn::filename) + QStringLiteral(" (")
                                           + verdict.reason + u')');
        }
        writeRow(row, {marker});
    }
}

} // namespace

bool auditFolder(CurationSession &session, const QString &dat, const QString &folder, bool recurse,
                 const std::function<void(int row)> &rowScanned)
{
    Prompter &prompter = session.prompter();
    // An unmounted or mistyped folder is not an empty collection.
    if (!QFileInfo(folder).isDir()) {
        prompter.warning(QStringLiteral("Zip folder not found: ") + folder);
        return false;
    }

    session.ignoreList.ignoreEnabled = true;
    // A missing file is reported and the audit goes on with an empty list.
    session.ignoreList.loadIgnoreList(prompter);

    session.catalogue.datPath = dat;
    CollectionScan &scan = session.scan;
    scan.recursive = recurse;
    scan.zipFolder = folder;
    if (!scan.zipFolder.endsWith(u'/'))
        scan.zipFolder += u'/';

    // The DAT loads on a second thread while the folder is walked and the
    // first directories are read; nothing is matched before it is whole.
    // Only the DAT load talks to the user until then.
    std::future<DatReadResult> datLoad =
        std::async(std::launch::async, [&session] { return session.loadDat(DatSource::CommandLine); });
    bool datUsable = true;
    auto waitForDat = [&] {
        if (!datLoad.valid())
            return;
        const DatReadResult loaded = datLoad.get();
        datUsable = loaded.usable();
        // Refused at its first game, the DAT would make every ZIP unknown and
        // every game missing: that is no audit, whatever else it holds.
        if (loaded.status == DatReadResult::Status::Corrupt && session.catalogue.gameCount == 0) {
            prompter.warning(QStringLiteral("No game could be loaded from ") + dat);
            datUsable = false;
        }
    };

    // The same commands the window runs, without their greying: a DAT of no
    // games still gets every row scanned.
    HeadlessDialogs dialogs;
    CommandContext context{session, prompter, dialogs};
    runCommand(CommandId::RefreshZipList, context);
    ListTable &zipList = session.zipList;
    zipList.selectAll();

    // Each row is told as soon as it is scored, from the one reading of its
    // ZIP; a DAT that fails stops the run before that.
    scan.beforeMatching = [&] {
        waitForDat();
        return datUsable;
    };
    scan.rowScanned = rowScanned;
    scan.reportUnreadable = true;
    if (zipList.rowCount() > 0)
        runCommand(CommandId::ScanSelected, context);
    scan.beforeMatching = nullptr;
    scan.rowScanned = nullptr;
    scan.reportUnreadable = false;
    waitForDat();
    return datUsable;
}

int runAudit(CurationSession &session, const AuditRequest &a, QTextStream &out)
{
    Prompter &prompter = session.prompter();

    // With -verify the row gets one more cell, written once its ZIP was checked.
    const ListTable &zipList = session.zipList;
    const ListTable &fileList = session.fileList;
    auto writeRow = [&](int row, const QStringList &extraCells) {
        writeRecord(out, "zip", zipList.rowCells(row) + extraCells);
        if (!a.files)
            return;
        session.scan.showZipFiles(row);
        for (int fileRow = 0; fileRow < fileList.rowCount(); ++fileRow)
            writeRecord(out, "file", fileList.rowCells(fileRow));
    };
    const auto rowScanned = [&](int row) {
        if (!a.verify)
            writeRow(row, {});
    };
    // Without -files no row's files are shown: the scan need not keep them.
    session.scan.keepDirectories = a.files;
    const bool audited = auditFolder(session, a.dat, a.folder, a.recurse, rowScanned);
    session.scan.keepDirectories = true;
    if (!audited)
        return 2;
    if (a.verify)
        verifyAndWriteRows(session, writeRow);
    out.flush();

    if (!a.report.isEmpty()) {
        AuditReportOptions options;
        options.detailed = true;
        options.includePerfect = true;
        const ReportFileResult written =
            writeAuditReportFile(a.report, session.catalogue, zipList, options, QDateTime::currentDateTime());
        if (!written) {
            prompter.warning(QStringLiteral("Failed to create ") + a.report + QStringLiteral(" (") + written.reason
                             + u')');
            return 1;
        }
    }
    return 0;
}
