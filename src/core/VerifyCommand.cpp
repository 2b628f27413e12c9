/*
 * Verifies the ZIPs behind chosen list rows and reports what it found. verifyZipRows builds each
 * row's full path from the scan's zip folder and runs verifyZips on as many threads as the
 * hardware reports, while a Progress shows how many are done. It then marks only the rows judged
 * Bad as having bad data. verifySelectedZips runs the list's selected rows through it, sorts the
 * verdicts into damaged and uncheckable groups, and picks a warning or an information message from
 * the two counts.
 */
#include "core/VerifyCommand.h"

#include "archive/ZipVerify.h"
#include "audit/AuditTypes.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "core/CurationSession.h"

#include <thread>

using namespace Qt::StringLiterals;

std::vector<ZipVerdict> verifyZipRows(CurationSession &session, const std::vector<int> &rows)
{
    QStringList paths;
    for (const int row : rows)
        paths << session.scan().zipFolder + session.scan().zipRows().relativePath(row);
    const bool quiet = session.flags().quietMode;
    Progress progress(session.prompter(), quiet, u"Verifying zips..."_s);
    // hardware_concurrency may report 0 when it cannot tell, so the max with 1 keeps at least one
    // worker thread.
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<ZipVerdict> verdicts = verifyZips(paths, threads, [&](qsizetype done, qsizetype total) {
        progress.show(u"Verifying zips..."_s,
                      QString::asprintf("%lld of %lld", static_cast<long long>(done), static_cast<long long>(total)));
        progress.count(done, total);
    });
    // An entry we cannot decode says nothing against the ZIP: only damaged data change the row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Matching verdicts[i] to rows[i] relies on the verdicts coming back in the order the
        // paths were built; Ok and Unchecked rows are left as they were.
        if (verdicts[i].outcome != ZipVerdict::Outcome::Bad)
            continue;
        session.scan().zipRows().markDataBad(rows[i]);
    }
    return verdicts;
}

void verifySelectedZips(CurationSession &session, Prompter &prompter)
{
    const std::vector<int> rows = session.zipList().selectedRows();
    if (rows.empty())
        return;
    const std::vector<ZipVerdict> verdicts = verifyZipRows(session, rows);
    QString bad;
    int badCount = 0;
    QString unchecked;
    int uncheckedCount = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each line starts with CRLF so that the joined lines sit below their heading; the line
        // built for an Ok verdict is simply dropped.
        const QString line = u"\r\n"_s + session.scan().zipRows().relativePath(rows[i]) + u": "_s + verdicts[i].reason;
        switch (verdicts[i].outcome) {
        case ZipVerdict::Outcome::Ok:
            break;
        case ZipVerdict::Outcome::Bad:
            ++badCount;
            bad += line;
            break;
        case ZipVerdict::Outcome::Unchecked:
            ++uncheckedCount;
            unchecked += line;
            break;
        }
    }
    const QString uncheckedText =
        uncheckedCount == 0
            ? QString()
            : QString::asprintf("%d zip files hold entries that cannot be checked:", uncheckedCount) + unchecked;
    // Damaged data outrank uncheckable entries: with 3 rows, one Bad and one Unchecked, the user
    // gets a warning reading "1 of 3 zip files have damaged data:" plus the bad line, then a blank
    // line and the uncheckable list.
    if (badCount > 0) {
        QString text = QString::asprintf("%d of %d zip files have damaged data:", badCount, int(rows.size())) + bad;
        if (uncheckedCount > 0)
            text += u"\r\n\r\n"_s + uncheckedText;
        prompter.warning(text);
    } else if (uncheckedCount > 0) {
        prompter.information(uncheckedText);
    } else {
        prompter.information(QString::asprintf("All %d zip files are sound.", int(rows.size())));
    }
}
