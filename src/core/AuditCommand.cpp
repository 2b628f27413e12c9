#include "core/AuditCommand.h"

#include "archive/ZipVerify.h"
#include "audit/AuditTypes.h"
#include "audit/FileVerdicts.h"
#include "audit/ZipRows.h"
#include "base/ListTable.h"
#include "base/OneLineText.h"
#include "base/Prompter.h"
#include "base/SilentPrompter.h"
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

// What work on another thread would have said to the user, kept to be said
// by the thread that owns the prompter once that work is joined. It asks
// nothing and chooses nothing; progress is not shown.
class HeldMessages : public SilentPrompter
{
public:
    void information(const QString &text) override { hold(false, text); }
    void warning(const QString &text) override { hold(true, text); }

    // Says every message held, in order, to prompter.
    void tell(Prompter &prompter) const
    {
        for (const auto &[warning, text] : m_messages) {
            if (warning)
                prompter.warning(text);
            else
                prompter.information(text);
        }
    }

private:
    void hold(bool warning, const QString &text) { m_messages.emplace_back(warning, text); }
    std::vector<std::pair<bool, QString>> m_messages;
};

void writeCell(QTextStream &out, const QString &cell)
{
    out << '\t';
    // Most cells need no escape: written as they are, without a copy.
    if (needsOneLineEscape(cell))
        out << oneLineText(cell);
    else
        out << cell;
}

void writeRecord(QTextStream &out, const char *kind, const QStringList &cells)
{
    out << kind;
    for (const QString &cell : cells)
        writeCell(out, cell);
    out << '\n';
}

// The shown ZIP's file rows as the file list would show them, written from
// their records: no table is filled, and no cell is made a string of its own.
void writeShownFiles(QTextStream &out, const CollectionScan &scan)
{
    const CollectionScan::FileListRows rows = scan.fileListRows();
    for (const QStringList &warning : rows.warnings)
        writeRecord(out, "file", warning);
    const std::vector<FileRow> &files = scan.shown().files;
    for (const qint32 i : rows.files) {
        out << "file";
        visitFileRowCells(files[size_t(i)].file, [&out](QStringView cell) {
            // A view of the cell, not a copy of it.
            writeCell(out, QString::fromRawData(cell.data(), cell.size()));
        });
        out << '\n';
    }
}

// Every scored row's ZIP decompressed (both cores), then every row written
// with "ok", "bad" or "unchecked" (empty for rows not scored) as its last
// cell; why a ZIP is bad or cannot be checked goes to the user (standard error).
void verifyAndWriteRows(CurationSession &session, const std::function<void(int, const QStringList &)> &writeRow)
{
    const ZipRows &zipRows = session.scan().zipRows();
    std::vector<int> scored;
    for (int row = 0; row < zipRows.rowCount(); ++row) {
        if (const ZipRow *record = zipRows.at(row); record && record->judged())
            scored.push_back(row);
    }
    const std::vector<ZipVerdict> verdicts = verifyZipRows(session, scored);
    std::size_t next = 0;
    for (int row = 0; row < zipRows.rowCount(); ++row) {
        QString marker;
        if (next < scored.size() && scored[next] == row) {
            const ZipVerdict &verdict = verdicts[next++];
            marker = verdictMarker(verdict);
            if (verdict.outcome != ZipVerdict::Outcome::Ok)
                session.prompter().warning((verdict.outcome == ZipVerdict::Outcome::Bad
                                                ? QStringLiteral("Damaged ZIP file: ")
                                                : QStringLiteral("Cannot check ZIP file: "))
                                           + session.scan().zipFolder + zipRows.relativePath(row) + QStringLiteral(" (")
                                           + verdict.reason + u')');
        }
        writeRow(row, {marker});
    }
}

} // namespace

bool auditFolder(CurationSession &session, const AuditRequest &request, ScanOptions options)
{
    Prompter &prompter = session.prompter();
    const QString &folder = request.folder;
    // An unmounted or mistyped folder is not an empty collection.
    if (!QFileInfo(folder).isDir()) {
        prompter.warning(QStringLiteral("Zip folder not found: ") + folder);
        return false;
    }

    session.ignoreList().ignoreEnabled = true;
    // A missing file is reported and the audit goes on with an empty list.
    session.ignoreList().loadIgnoreList(prompter);

    session.catalogue().datPath = request.dat;
    CollectionScan &scan = session.scan();
    scan.recursive = request.recurse;
    scan.zipFolder = folder;
    if (!scan.zipFolder.endsWith(u'/'))
        scan.zipFolder += u'/';

    // The DAT loads on a second thread while the folder is walked and the
    // first directories are read; nothing is matched before it is whole.
    // What the load has to say is said here, once it is joined.
    HeldMessages datMessages;
    std::future<DatReadResult> datLoad = std::async(std::launch::async, [&session, &datMessages] {
        return session.loadDat(DatSource::CommandLine, datMessages);
    });
    bool datUsable = true;
    auto waitForDat = [&] {
        if (!datLoad.valid())
            return;
        const DatReadResult loaded = datLoad.get();
        datMessages.tell(prompter);
        datUsable = loaded.usable();
        // Refused at its first game, the DAT would make every ZIP unknown and
        // every game missing: that is no audit, whatever else it holds.
        if (loaded.status == DatReadResult::Status::Corrupt && session.catalogue().gameCount == 0) {
            prompter.warning(QStringLiteral("No game could be loaded from ") + request.dat);
            datUsable = false;
        }
    };

    // The same listing the window's Refresh makes; every row is scanned,
    // without the Scan command's greying: a DAT of no games still gets every
    // row scanned.
    HeadlessDialogs dialogs;
    CommandContext context{session, prompter, dialogs};
    runCommand(CommandId::RefreshZipList, context);
    ListTable &zipList = session.zipList();
    zipList.selectAll();

    // Each row is told as soon as it is scored, from the one reading of its
    // ZIP; a DAT that fails stops the run before that.
    options.beforeMatching = [&] {
        waitForDat();
        return datUsable;
    };
    options.reportUnreadable = true;
    if (zipList.rowCount() > 0) {
        ListTable::Hold hold(zipList);
        scan.scanSelectedZips(options);
    }
    waitForDat();
    return datUsable;
}

int runAudit(CurationSession &session, const AuditRequest &a, QTextStream &out)
{
    Prompter &prompter = session.prompter();

    // With -verify the row gets one more cell, written once its ZIP was checked.
    const ListTable &zipList = session.zipList();
    auto writeRow = [&](int row, const QStringList &extraCells) {
        writeRecord(out, "zip", zipList.rowCells(row) + extraCells);
        // A ZIP that cannot be read was reported by its scan, and has no files.
        if (a.files && session.scan().readZipFiles(row))
            writeShownFiles(out, session.scan());
    };
    ScanOptions options;
    options.rowScanned = [&](int row) {
        if (!a.verify)
            writeRow(row, {});
    };
    // Without -files no row's files are shown: the scan need not keep them.
    options.keepDirectories = a.files;
    if (!auditFolder(session, a, std::move(options)))
        return 2;
    if (a.verify)
        verifyAndWriteRows(session, writeRow);
    out.flush();

    if (!a.report.isEmpty()) {
        AuditReportOptions options;
        options.detailed = true;
        options.includePerfect = true;
        const ReportFileResult written = writeAuditReportFile(a.report, session.catalogue(), session.scan().zipRows(),
                                                              options, QDateTime::currentDateTime());
        if (!written) {
            prompter.warning(QStringLiteral("Failed to create ") + a.report + QStringLiteral(" (") + written.reason
                             + u')');
            return 1;
        }
    }
    return 0;
}
