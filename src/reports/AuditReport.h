#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class Catalogue;
class ZipRows;
class Prompter;

struct AuditReportOptions
{
    bool detailed = false;       // "Detailed file reporting"
    bool includePerfect = false; // "Include list of perfect files" (only with detailed)
};

// "Now" for the report stamp; tests pass a fixed time.
using ReportClock = std::function<QDateTime()>;

// The report text with "\n" line ends, from the games' status bits and the
// ZIP list's Filename and New Filename cells.
QString composeAuditReport(const Catalogue &catalogue, const ZipRows &zipRows, const AuditReportOptions &options,
                           const QDateTime &now);

// The file's bytes: UTF-8 with a byte-order mark, CR LF line ends.
QByteArray encodeAuditReport(const QString &text);

// The outcome of writing the report file: converts to true when written;
// otherwise reason holds the system's text.
struct ReportFileResult
{
    QString reason;
    explicit operator bool() const { return reason.isEmpty(); }
};

// Writes the report to path whole or not at all (beside it, then renamed
// over it). Only a regular file, new or existing, is written: a FIFO or a
// device at path is refused.
ReportFileResult writeAuditReportFile(const QString &path, const Catalogue &catalogue, const ZipRows &zipRows,
                                      const AuditReportOptions &options, const QDateTime &now);

// "Generate have/miss report": TLreport.txt in folder, then the "created" box
// (or a warning naming the file and the reason when it cannot be written).
void writeAuditReport(
    const Catalogue &catalogue, const ZipRows &zipRows, const AuditReportOptions &options, const QString &folder,
    Prompter &prompter, const ReportClock &clock = [] { return QDateTime::currentDateTime(); });
