/*
 * Runs the command-line audit. It parses the switches, loads the ignore list and the DAT, lists
 * and scans every ZIP in the folder, and prints each ZIP row as a tab-separated "zip" line to out.
 * With -files, each ZIP line is followed by that ZIP's "file" lines. It can also write a detailed
 * report. WarningRecorder wraps the prompter only while the DAT is read, so the command can check
 * afterwards which warnings were raised. It returns 2 on bad usage or a failed DAT load, otherwise
 * 0, even when the report cannot be written.
 */
#include "audit/AuditCommand.h"

#include "base/ListTable.h"
#include "base/Prompter.h"
#include "archive/ZipListing.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "audit/IgnoreList.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"
#include "reports/AuditReport.h"

#include <QDateTime>
#include <QTextStream>

namespace {

// Passes everything on and remembers the warnings, so the command can tell
// a DAT that failed to load from one that loaded.
class WarningRecorder : public Prompter
{
public:
    explicit WarningRecorder(Prompter &inner) : m_inner(inner) {}

    void information(const QString &text) override { m_inner.information(text); }
    void warning(const QString &text) override
    {
        warnings << text;
        m_inner.warning(text);
    }
    bool question(const QString &text) override { return m_inner.question(text); }
    QString chooseFolder(const QString &title, const QString &start) override
    {
        return m_inner.chooseFolder(title, start);
    }
    QString chooseOpenFile(const QString &title, const QString &start, const QString &filter) override
    {
        return m_inner.chooseOpenFile(title, start, filter);
    }
    QString chooseSaveFile(const QString &title, const QString &start, const QString &filter) override
    {
        return m_inner.chooseSaveFile(title, start, filter);
    }
    void setClipboardText(const QString &text) override { m_inner.setClipboardText(text); }
    void progressOpen(const QString &heading, const QString &detail) override { m_inner.progressOpen(heading, detail); }
    void progressShow(const QString &heading, const QString &detail) override { m_inner.progressShow(heading, detail); }
    void progressCount(qint64 done, qint64 total) override { m_inner.progressCount(done, total); }
    void progressClose() override { m_inner.progressClose(); }

    // Checks every recorded warning in order and answers whether any of them begins with prefix.
    bool warned(const QString &prefix) const
    {
        for (const QString &w : warnings) {
            if (w.startsWith(prefix))
                return true;
        }
        return false;
    }

    // Holds every text passed to warning(), in the order it arrived, before it is forwarded.
    QStringList warnings;

private:
    Prompter &m_inner;
};

struct AuditArguments
{
    QString dat;
    QString folder;
    QString report;
    bool recurse = false;
    bool files = false;
    bool valid = false;
};

// Example: with "-audit my.dat roms -report out.txt", report becomes out.txt and index 4 is
// skipped. Collection starts after index 0, giving dat "my.dat" and folder "roms", so valid is
// set. Any missing piece leaves valid false.
AuditArguments parseArguments(const QStringList &args)
{
    AuditArguments a;
    // Switches are found by substring in the whole command line, as every
    // other switch is. "-recursive" (the help text's spelling) does not
    // contain "-recurse", so it is asked for by name.
    const QString whole = args.join(u' ');
    a.recurse = whole.contains(QStringLiteral("-recurse")) || whole.contains(QStringLiteral("-recursive"));
    a.files = whole.contains(QStringLiteral("-files"));

    qsizetype reportValue = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QStringLiteral("-report"))) {
            if (i + 1 >= args.size())
                return a; // -report without its file
            reportValue = i + 1;
            a.report = args[i + 1];
            break;
        }
    }

    // If no argument carries -audit, auditAt stays -1 and plain arguments are collected from the
    // first one.
    qsizetype auditAt = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(u'-') && args[i].contains(QStringLiteral("-audit"))) {
            auditAt = i;
            break;
        }
    }
    QStringList plain;
    // Only the first two non-switch arguments count. Further plain words are ignored.
    for (qsizetype i = auditAt + 1; i < args.size() && plain.size() < 2; ++i) {
        if (i == reportValue || args[i].startsWith(u'-'))
            continue;
        plain << args[i];
    }
    if (plain.size() < 2)
        return a;
    a.dat = plain[0];
    a.folder = plain[1];
    a.valid = true;
    return a;
}

} // namespace

// Returns 2 when the arguments are incomplete or the DAT fails to load, and 0 after the listing is
// printed.
int runAudit(const QStringList &args, const QString &programFolder, Prompter &prompter, QTextStream &out, bool quiet)
{
    const AuditArguments a = parseArguments(args);
    if (!a.valid) {
        prompter.warning(QStringLiteral("Usage: -audit DAT FOLDER [-recurse] [-files] [-report FILE]"));
        return 2;
    }

    IgnoreList ignore(programFolder + QStringLiteral("/TLignore.ini"));
    ignore.ignoreEnabled = true;
    // A missing file is reported and the audit goes on with an empty list.
    ignore.loadIgnoreList(prompter);

    Catalogue catalogue;
    catalogue.datPath = a.dat;
    WarningRecorder recorder(prompter);
    readDat(catalogue, recorder, quiet);
    // The load counts as failed if the catalogue says so, or if readDat raised either of these two
    // warnings.
    if (!catalogue.datLoaded || recorder.warned(QStringLiteral("Failed to open dat file:"))
        || recorder.warned(QStringLiteral("This .dat file is weird.")))
        return 2;

    ZipListing listing;
    ListTable zipList(zipListHeading());
    ListTable fileList(fileListHeading());
    CollectionScan scan(catalogue, listing, ignore, prompter, zipList, fileList);
    scan.quietMode = quiet;
    scan.recursive = a.recurse;
    scan.zipFolder = a.folder;
    // Row paths are built as zipFolder plus the relative name, so the folder must end in a
    // separator.
    if (!scan.zipFolder.endsWith(u'/'))
        scan.zipFolder += u'/';

    scan.listZips();
    // Only selected rows are scanned, so every listed ZIP is selected first.
    zipList.selectAll();
    scan.scanSelectedZips();

    for (int row = 0; row < zipList.rowCount(); ++row) {
        out << "zip";
        for (const QString &cell : zipList.rowCells(row))
            out << '\t' << cell;
        out << '\n';
        if (!a.files)
            continue;
        // Refills fileList for this row; reading the row clears the list first. An unreadable ZIP
        // leaves the list empty and prints no file lines, without a warning.
        scan.showZipFiles(row);
        for (int fileRow = 0; fileRow < fileList.rowCount(); ++fileRow) {
            out << "file";
            for (const QString &cell : fileList.rowCells(fileRow))
                out << '\t' << cell;
            out << '\n';
        }
    }
    // Flushed before the report is attempted, so the listing is complete even if the report fails.
    out.flush();

    if (!a.report.isEmpty()) {
        AuditReportOptions options;
        options.detailed = true;
        options.includePerfect = true;
        // A failed report only warns; the exit code stays 0.
        if (!writeAuditReportFile(a.report, catalogue, zipList, options, QDateTime::currentDateTime()))
            prompter.warning(QStringLiteral("Failed to create ") + a.report);
    }
    return 0;
}
