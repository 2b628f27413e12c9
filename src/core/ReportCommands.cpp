#include "core/ReportCommands.h"

#include "base/Prompter.h"
#include "base/Settings.h"
#include "core/CurationSession.h"
#include "core/FixDatCommand.h"
#include "reports/AuditReport.h"

namespace {

bool datLoaded(const CurationSession &s) { return s.catalogue.datLoaded; }

void generateReport(CommandContext &c)
{
    const AppSettings &settings = c.session.settings;
    AuditReportOptions options;
    options.detailed = settings.detailedReport;
    options.includePerfect = settings.detailedReport && settings.perfectList;
    makeDefaultDosBoxFolder(settings.DOSBoxPath);
    writeAuditReport(c.session.catalogue, c.session.scan.zipRows(), options, settings.DOSBoxPath, c.prompter);
}

// At least one row of the ZIP list was scanned against the catalogue.
bool scanned(const CurationSession &s)
{
    const ZipRows &rows = s.scan.zipRows();
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (const ZipRow *record = rows.at(row); record && record->scanned())
            return true;
    }
    return false;
}

void exportMissingAsDat(CommandContext &c)
{
    const QString path = c.prompter.chooseSaveFile(QStringLiteral("Export missing as DAT"),
                                                   c.session.scan.zipFolder + QStringLiteral("missing.dat"),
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
