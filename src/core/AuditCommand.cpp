#include "core/AuditCommand.h"

#include "base/ListTable.h"
#include "base/Prompter.h"
#include "core/Commands.h"
#include "core/CurationSession.h"
#include "core/DialogHost.h"
#include "reports/AuditReport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>

#include <future>

namespace {

// One record is one line: a name holding a TAB or a line break must not forge
// a cell or a row, nor an ESC sequence reach the terminal.
QString escapedCell(const QString &cell)
{
    QString out;
    out.reserve(cell.size());
    for (const QChar c : cell) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u < 0x20 || u == 0x7F)
            out += QString::asprintf("\\x%02X", unsigned(u));
        else
            out += c;
    }
    return out;
}

void writeRecord(QTextStream &out, const char *kind, const QStringList &cells)
{
    out << kind;
    for (const QString &cell : cells)
        out << '\t' << escapedCell(cell);
    out << '\n';
}

struct AuditArguments
{
    QString dat;
    QString folder;
    QString report;
    bool recurse = false;
    bool files = false;
    bool valid = false;
};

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

    qsizetype auditAt = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(u'-') && args[i].contains(QStringLiteral("-audit"))) {
            auditAt = i;
            break;
        }
    }
    QStringList plain;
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

int runAudit(CurationSession &session, const QStringList &args, QTextStream &out)
{
    Prompter &prompter = session.prompter();
    const AuditArguments a = parseArguments(args);
    if (!a.valid) {
        prompter.warning(QStringLiteral("Usage: -audit DAT FOLDER [-recurse] [-files] [-report FILE]"));
        return 2;
    }

    // An unmounted or mistyped folder is not an empty collection.
    if (!QFileInfo(a.folder).isDir()) {
        prompter.warning(QStringLiteral("Zip folder not found: ") + a.folder);
        return 2;
    }

    session.ignoreList.ignoreEnabled = true;
    // A missing file is reported and the audit goes on with an empty list.
    session.ignoreList.loadIgnoreList(prompter);

    session.catalogue.datPath = a.dat;
    CollectionScan &scan = session.scan;
    scan.recursive = a.recurse;
    scan.zipFolder = a.folder;
    if (!scan.zipFolder.endsWith(u'/'))
        scan.zipFolder += u'/';

    // The DAT loads on a second thread while the folder is walked and the
    // first directories are read; nothing is matched before it is whole.
    // Only the DAT load talks to the user until then.
    std::future<DatReadResult> datLoad =
        std::async(std::launch::async, [&session] { return session.loadDat(DatSource::CommandLine); });
    bool datUsable = true;
    auto waitForDat = [&] {
        if (datLoad.valid())
            datUsable = datLoad.get().usable();
    };

    // The same commands the window runs, without their greying: a DAT of no
    // games still gets every row scanned.
    HeadlessDialogs dialogs;
    CommandContext context{session, prompter, dialogs};
    runCommand(CommandId::RefreshZipList, context);
    ListTable &zipList = session.zipList;
    zipList.selectAll();

    // Each row is written as soon as it is scored, its files with it, from
    // the one reading of its ZIP; a DAT that fails stops the run before that.
    const ListTable &fileList = session.fileList;
    scan.beforeMatching = [&] {
        waitForDat();
        return datUsable;
    };
    scan.rowScanned = [&](int row) {
        writeRecord(out, "zip", zipList.rowCells(row));
        if (!a.files)
            return;
        scan.showZipFiles(row);
        for (int fileRow = 0; fileRow < fileList.rowCount(); ++fileRow)
            writeRecord(out, "file", fileList.rowCells(fileRow));
    };
    scan.reportUnreadable = true;
    if (zipList.rowCount() > 0)
        runCommand(CommandId::ScanSelected, context);
    scan.beforeMatching = nullptr;
    scan.rowScanned = nullptr;
    scan.reportUnreadable = false;
    waitForDat();
    if (!datUsable)
        return 2;
    out.flush();

    if (!a.report.isEmpty()) {
        AuditReportOptions options;
        options.detailed = true;
        options.includePerfect = true;
        if (!writeAuditReportFile(a.report, session.catalogue, zipList, options, QDateTime::currentDateTime()))
            prompter.warning(QStringLiteral("Failed to create ") + a.report);
    }
    return 0;
}
