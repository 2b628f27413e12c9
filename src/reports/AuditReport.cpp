/*
 * Builds the have/miss audit report as text, encodes it for disk and writes it. composeAuditReport
 * walks the catalogue's games once and sorts each name into per-status lists by its status bits.
 * It then lays out the summary counts, the optional detailed sections and the scanned rows of the
 * ZIP list. encodeAuditReport turns that text into the file's bytes, writeAuditReportFile writes
 * them through ReplaceFile, and writeAuditReport picks the path in the folder and tells the user
 * through the prompter how it went.
 */
#include "reports/AuditReport.h"

#include "audit/AuditTypes.h"
#include "audit/ZipRows.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "catalogue/Catalogue.h"

#include <QLocale>

namespace {

// Rule line written before and after each section heading.
const QString kDashes = QStringLiteral("-----------------------------------\n");

QString heading(const char *title) { return QString::fromLatin1(title) + u'\n'; }

} // namespace

QString composeAuditReport(const Catalogue &catalogue, const ZipRows &zipRows, const AuditReportOptions &options,
                           const QDateTime &now)
{
    // English names whatever the user's locale, as the stamp always had.
    const QLocale c = QLocale::c();
    // dddd and MMMM give the full day and month names, dd a two-digit day and HH a 24-hour clock,
    // all in the C locale.
    const QString stamp = c.toString(now, QStringLiteral("dddd, MMMM dd yyyy")) + QStringLiteral(" at ")
                          + c.toString(now, QStringLiteral("HH:mm"));

    // A game is added to every list whose bit it carries, so one name can appear in several lists;
    // only a game with no status bit at all counts as a missing ZIP.
    QString perfect, collisions, extra, missingFiles, missingZips;
    int perfectCount = 0, collisionCount = 0, extraCount = 0, missingFilesCount = 0, missingZipCount = 0;
    // Ids with no game record are skipped here, yet the "known" total below still counts them,
    // since it is the catalogue's gameCount.
    for (quint32 id = 0; id < catalogue.gameCount; ++id) {
        const GameRecord *game = catalogue.findGame(qint32(id));
        if (!game)
            continue;
        const quint32 bits = game->statusBits;
        const QString line = game->name + u'\n';
        if (bits & GameStatus::perfect) {
            perfect += line;
            ++perfectCount;
        }
        if (bits & GameStatus::crcCollision) {
            collisions += line;
            ++collisionCount;
        }
        if (bits & GameStatus::extraFiles) {
            extra += line;
            ++extraCount;
        }
        if (bits & GameStatus::missingFiles) {
            missingFiles += line;
            ++missingFilesCount;
        }
        if (bits == 0) {
            missingZips += line;
            ++missingZipCount;
        }
    }

    const int known = int(catalogue.gameCount);
    QString t = QStringLiteral("Report generated on: ") + stamp;
    t += QString::asprintf("\nYou are missing %d of %d known files.\n", missingZipCount, known);
    t += QString::asprintf("You have %d perfect zips out of %d known files.\n", perfectCount, known);
    t += QString::asprintf(".zip filename is incorrect: %d\n", 0);
    t += QString::asprintf("CRC collisions: %d\n", collisionCount);
    t += QString::asprintf(".zip has extra files: %d\n", extraCount);
    t += QString::asprintf(".zip is missing files: %d\n", missingFilesCount);

    // The detailed sections appear only with the detailed option; the perfect list also needs
    // includePerfect.
    if (options.detailed) {
        t += QStringLiteral("Detailed Report\n") + kDashes;
        t += heading("--        Missing ZIP Files      --") + kDashes + missingZips;
        t += kDashes + heading("--        Rename these           --") + kDashes
             + QStringLiteral("use Tarvolend to rename zips that display as BROWN in the left hand window\n");
        t += kDashes + heading("--        CRC collisions         --") + kDashes + collisions;
        t += kDashes + heading("--        ZIP has extra files    --")
             + QStringLiteral("use Tarvolend to examine these zips to know which files are extra\n") + kDashes + extra;
        t += kDashes + heading("--        ZIP is missing files   --")
             + QStringLiteral("use Tarvolend to examine these zips to know which files are missing\n") + kDashes
             + missingFiles;
        if (options.includePerfect)
            t += kDashes + heading("--        Perfect Files          --") + kDashes + perfect;
    }

    // Scan Results is written whether or not the report is detailed.
    t += kDashes + heading("--        Scan Results           --") + kDashes;
    // The first row never scanned ends the section, whatever follows it.
    for (int row = 0; row < zipRows.rowCount(); ++row) {
        const ZipRow *record = zipRows.at(row);
        if (!record || !record->scanned())
            break;
        // Each row is the ZIP's last path component, "| " and the text of its New Filename cell.
        t += lastPathComponent(record->relativePath) + QStringLiteral("| ") + newFilenameText(*record) + u'\n';
    }
    return t;
}

QByteArray encodeAuditReport(const QString &text)
{
    // Every "\n" becomes CR LF, and the UTF-8 text gets the byte-order mark in front; "a\nb"
    // becomes the mark followed by "a\r\nb".
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    return QByteArrayLiteral("\xEF\xBB\xBF") + crlf.toUtf8();
}

ReportFileResult writeAuditReportFile(const QString &path, const Catalogue &catalogue, const ZipRows &zipRows,
                                      const AuditReportOptions &options, const QDateTime &now)
{
    // ReplaceFile decides what reaches disk; on success an empty result is returned, and its empty
    // reason converts to true.
    ReplaceFile file(path);
    if (file.writeAll(encodeAuditReport(composeAuditReport(catalogue, zipRows, options, now))))
        return {};
    return {file.reason()};
}

void writeAuditReport(const Catalogue &catalogue, const ZipRows &zipRows, const AuditReportOptions &options,
                      const QString &folder, Prompter &prompter, const ReportClock &clock)
{
    // A separator is added only when folder ends in neither '/' nor '\': "C:\roms" becomes
    // "C:\roms/TLreport.txt", while "out/" becomes "out/TLreport.txt".
    QString path = folder;
    if (!path.endsWith(u'/') && !path.endsWith(u'\\'))
        path += u'/';
    path += QStringLiteral("TLreport.txt");
    // The clock is called once, so the stamp is the moment the report is written.
    const ReportFileResult written = writeAuditReportFile(path, catalogue, zipRows, options, clock());
    if (written)
        prompter.information(QStringLiteral("File ") + path + QStringLiteral(" created."));
    else
        prompter.warning(QStringLiteral("Failed to create ") + path + QStringLiteral(" (") + written.reason + u')');
}
