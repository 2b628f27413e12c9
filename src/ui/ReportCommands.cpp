/*
 * Turns the settings into report options, listing perfect ZIPs only when the detailed report is
 * also on, and writes the report.
 */
#include "ui/ReportCommands.h"

#include "app/CTarvolendApp.h"
#include "reports/AuditReport.h"

void generateAuditReport(const CTarvolendApp &app, const ListTable &zipList, Prompter &prompter)
{
    AuditReportOptions options;
    options.detailed = app.settings.detailedReport;
    options.includePerfect = app.settings.detailedReport && app.settings.perfectList;
    writeAuditReport(app.catalogue, zipList, options, app.settings.DOSBoxPath, prompter);
}
