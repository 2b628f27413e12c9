#include "core/ReportCommands.h"

#include "base/Prompter.h"
#include "base/Settings.h"
#include "core/CurationSession.h"
#include "core/FixDatCommand.h"
#include "core/RowRescan.h"
#include "reports/AuditReport.h"

namespace {

bool datLoaded(const CurationSession &s) { return s.catalogue().datLoaded; }

// The rows no verdict stands for: never scanned, or renamed or changed since their scan.
std::vector<int> unscannedRows(const ZipRows &rows)
{
    std::vector<int> unscanned;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (const ZipRow *record = rows.at(row); record && !record->scanned())
            unscanned.push_back(row);
    }
    return unscanned;
}

// Scans these rows under the Scan command's progress window, the user's
// selection kept. false when the user cancelled before all were scanned.
bool scanRows(CurationSession &s, const std::vector<int> &rows)
{
    ListTable &list = s.zipList();
    const std::vector<int> selected = list.selectedRows();
    list.deselectAll();
    for (int row : rows)
        list.select(row);
    s.scan().scanSelectedZips(ScanOptions{.keepDirectories = false});
    list.deselectAll();
    for (int row : selected)
        list.select(row);
    return unscannedRows(s.scan().zipRows()).empty();
}

// A report on rows that are not scanned, or changed since, would tell of
// the collection as it was: the user hears how many, and chooses to scan
// them first, to go on as it is (asWritten), or to stop. true: go on.
bool offerScanFirst(CommandContext &c, const QString &asWritten)
{
    CurationSession &s = c.session;
    const std::vector<int> unscanned = unscannedRows(s.scan().zipRows());
    if (unscanned.empty() || !canRescore(s))
        return true;
    const QString question =
        QStringLiteral("%1 of %2 ZIPs are not scanned (or changed since their scan). Scan "
                       "them first?")
            .arg(QString::number(unscanned.size()), QString::number(s.scan().zipRows().rowCount()));
    if (c.prompter.question(question))
        return scanRows(s, unscanned);
    return c.prompter.question(asWritten);
}

void generateReport(CommandContext &c)
{
    if (!offerScanFirst(c, QStringLiteral("Write the report as it is, without them?")))
        return;
    const AppSettings &settings = c.session.settings();
    AuditReportOptions options;
    options.detailed = settings.detailedReport;
    options.includePerfect = settings.detailedReport && settings.perfectList;
    makeDefaultDosBoxFolder(settings.DOSBoxPath);
    writeAuditReport(c.session.catalogue(), c.session.scan().zipRows(), options, settings.DOSBoxPath, c.prompter);
}

// At least one row of the ZIP list was scanned against the catalogue.
bool scanned(const CurationSession &s)
{
    const ZipRows &rows = s.scan().zipRows();
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (const ZipRow *record = rows.at(row); record && record->scanned())
            return true;
    }
    return false;
}

void exportMissingAsDat(CommandContext &c)
{
    if (!offerScanFirst(c, QStringLiteral("Export the missing games as they are, without them?")))
        return;
    const QString path = c.prompter.chooseSaveFile(QStringLiteral("Export missing as DAT"),
                                                   c.session.scan().zipFolder + QStringLiteral("missing.dat"),
                                                   QStringLiteral("DAT files (*.dat);;XML DAT files (*.xml)"));
    if (path.isEmpty())
        return;
    const FixDatSummary summary = writeFixDatFile(c.session, path, c.prompter);
    if (summary.written)
        c.prompter.information(QString::asprintf("%lld games with %lld files are missing.\r\n",
                                                 static_cast<long long>(summary.games),
                                                 static_cast<long long>(summary.files))
                               + path + QStringLiteral(" created."));
}

} // namespace

std::vector<Command> reportCommands()
{
    using Id = CommandId;
    using Scope = CommandScope;
    using S = CurationSession;
    return {
        {Id::GenerateReport,
         QStringLiteral("Generate have/miss report"),
         {},
         Scope::SettingsAndTools,
         true,
         datLoaded,
         generateReport},
        {Id::ExportMissingAsDat,
         QStringLiteral("Export missing as DAT\u2026"),
         {},
         Scope::SettingsAndTools,
         true,
         [](const S &s) { return datLoaded(s) && scanned(s); },
         exportMissingAsDat},
    };
}
