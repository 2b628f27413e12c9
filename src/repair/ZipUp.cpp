#include "repair/ZipUp.h"

#include "archive/CSADirRead.h"
#include "archive/ZipEditRoutines.h"
#include "archive/ZipEditor.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "base/FileMove.h"
#include "base/ListTable.h"
#include "base/OperationError.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "catalogue/DatWriter.h"
#include "repair/ArchiveCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

QString withoutTrailingSeparators(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

// One file of the new ZIP: the old entry and its name below the top folder.
struct MovedEntry
{
    int index = 0;
    QString name;
    QStringList folders; // of name
    quint32 crc = 0;
    quint64 size = 0;
};

// The order a repack of the unpacked folder gives: the files of a folder's
// sub-folders before its own, sub-folders by name, and the files of one
// folder in archive order.
bool packedBefore(const MovedEntry &a, const MovedEntry &b)
{
    const qsizetype common = std::min(a.folders.size(), b.folders.size());
    for (qsizetype i = 0; i < common; ++i) {
        int c = a.folders[i].compare(b.folders[i], Qt::CaseInsensitive);
        if (c == 0)
            c = a.folders[i].compare(b.folders[i], Qt::CaseSensitive);
        if (c != 0)
            return c < 0;
    }
    if (a.folders.size() != b.folders.size())
        return a.folders.size() > b.folders.size();
    return a.index < b.index;
}

// The files of the old ZIP below its top folder. An unpack writes a name
// given twice twice, so the later entry is the one a repack would find.
std::vector<MovedEntry> plannedEntries(const ZipEditor &old, const QString &topFolder)
{
    std::map<QString, MovedEntry> byName;
    for (int i = 0; i < old.entryCount(); ++i) {
        const ZipEntryInfo info = old.entryInfo(i);
        if (!info.name.startsWith(topFolder) || info.name.endsWith(u'\\'))
            continue;
        MovedEntry e;
        e.index = i;
        e.name = info.name.mid(topFolder.size());
        if (e.name.isEmpty())
            continue;
        e.folders = e.name.split(u'\\');
        e.folders.removeLast();
        e.crc = info.crc;
        e.size = info.size;
        byName[e.name] = e;
    }
    std::vector<MovedEntry> planned;
    planned.reserve(byName.size());
    for (auto &[name, e] : byName)
        planned.push_back(std::move(e));
    std::sort(planned.begin(), planned.end(), packedBefore);
    return planned;
}

// The new ZIP over the old in one step, so the old one is never missing.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    return QFile::remove(to) && QFile::rename(from, to);
#endif
}

} // namespace

ZipUp::ZipUp(const QString &zipFolder, const QString &workingFolder, Prompter &prompter, bool quiet)
    : m_zipFolder(zipFolder), m_workingFolder(workingFolder), m_prompter(prompter), m_quiet(quiet)
{
}

QString ZipUp::unpackFolder() const { return m_workingFolder + QStringLiteral("/TarvolendUz"); }

bool ZipUp::removeUnpackFolder() const
{
    const QFileInfo info(unpackFolder());
    if (info.isSymLink())
        return QFile::remove(unpackFolder());
    // Links inside go themselves; what they point at stays.
    return !info.exists() || QDir(unpackFolder()).removeRecursively();
}

ZipUpResult ZipUp::zipUpZip(const QString &relative)
{
    Progress progress(m_prompter, m_quiet, QStringLiteral("Unzipping file..."));
    const QString zipPath = m_zipFolder + relative;
    const QString wipName = QStringLiteral("WIP") + lastPathComponent(relative);

    ZipListing listing;
    if (!LoadZipListing(listing, zipPath, true, true, {}) || listing.commonFolder.isEmpty())
        return ZipUpResult::NotBuried;

    // Leftovers of an earlier run would only stand in the way.
    removeUnpackFolder();
    if (!QDir().mkpath(unpackFolder()))
        throw OperationError(QStringLiteral("Cannot create the folder ") + unpackFolder());
    if (!UnzipAll(zipPath, unpackFolder()))
        return ZipUpResult::UnpackFailed;

    progress.show(QStringLiteral("Creating new zip:"), wipName);
    // Never over a file of the user's that happens to carry the name.
    const QString wipPath = unusedPath(withoutTrailingSeparators(m_zipFolder) + u'/' + wipName);
    ZipEditor old;
    old.openForUpdate(zipPath);
    const std::vector<MovedEntry> planned = plannedEntries(old, listing.commonFolder);
    ZipEditor wip;
    wip.createNew(wipPath);
    std::vector<ExpectedEntry> expected;
    expected.reserve(planned.size());
    for (const MovedEntry &e : planned) {
        wip.copyEntryFrom(old, e.index);
        const int at = wip.entryCount() - 1;
        wip.renameEntry(at, e.name);
        // As a repack would write it: the DOS time alone, no extended times beside it.
        wip.setEntryDosTime(at, old.entryInfo(e.index).dosDateTime());
        expected.push_back({e.name, e.crc, e.size});
    }
    wip.close();
    old.discard();

    if (compareArchive(wipPath, expected)) {
        QFile::remove(wipPath);
        return ZipUpResult::NotEqual;
    }
    // Should the old ZIP not make way, both stay and the user sees two.
    replaceFile(wipPath, zipPath);
    progress.show(QStringLiteral("Cleaning up..."), QString());
    if (!removeUnpackFolder())
        m_prompter.warning(QStringLiteral("Warning, unable to clean up Tarvolend temporary working folder.\r\n")
                           + m_workingFolder);
    return ZipUpResult::Done;
}

void MoveFilesUp(CollectionScan &scan, ListTable &zipList, const QString &workingFolder, Prompter &prompter, bool quiet)
{
    const int row = zipList.firstSelectedRow();
    if (row < 0)
        return;
    const QString relative = zipList.cell(row, ZipColumn::filename);
    ZipUp zipUp(scan.zipFolder, workingFolder, prompter, quiet);
    switch (zipUp.zipUpZip(relative)) {
    case ZipUpResult::NotBuried:
        prompter.warning(QStringLiteral("Not all files are buried"));
        break;
    case ZipUpResult::UnpackFailed:
        prompter.warning(QStringLiteral("Error unzipping file! ") + relative);
        if (!zipUp.removeUnpackFolder())
            prompter.warning(QStringLiteral("Warning, unable to clean up temporary working folder.\r\n")
                             + workingFolder);
        break;
    case ZipUpResult::NotEqual:
        prompter.warning(QStringLiteral("Error, two zip files are not equal.\r\n"));
        break;
    case ZipUpResult::Done:
        break;
    }
    scan.showZipFiles();
}

ZipUpBatchOutcome ZipUpBatch(const QString &fileSpec, bool recurse, const QString &folder, const QString &workingFolder,
                             Prompter &prompter, const QDateTime &now)
{
    ZipUpBatchOutcome outcome;
    QString log = DatWriter::dateStamp(now) + QStringLiteral("\nZipup:\n");
    CSADirRead walker;
    // Zip-up replaces files: a link leads it nowhere.
    walker.setFollowLinks(false);
    walker.CollectFolders(folder, recurse);
    walker.CollectEntries(fileSpec, true, false);
    const QString root = walker.root();
    ZipUp zipUp(root, workingFolder, prompter, true);
    for (const CSADirRead::FileEntry &file : walker.files()) {
        const QString relative = file.path.mid(root.size());
        ZipUpResult result = ZipUpResult::UnpackFailed;
        try {
            result = zipUp.zipUpZip(relative);
        } catch (const OperationError &) {
            // A damaged archive or a failed write: this ZIP stays as it was, the run goes on.
        } catch (const std::exception &) {
        }
        ++outcome.zips;
        switch (result) {
        case ZipUpResult::NotBuried:
            log += relative + QStringLiteral(" - did not need zipUp.\n");
            break;
        case ZipUpResult::Done:
            log += relative + QStringLiteral(" - successful.\n");
            break;
        case ZipUpResult::UnpackFailed:
        case ZipUpResult::NotEqual:
            log += relative + QStringLiteral(" - error with zipfile.\n");
            ++outcome.errors;
            break;
        }
    }
    outcome.logPath = root + QStringLiteral("/log.txt");
    const AppendResult written =
        appendFileBytes(outcome.logPath, DatWriter::toCrLf(log).toUtf8(), QByteArrayView("\xEF\xBB\xBF"));
    outcome.logWritten = bool(written);
    outcome.logFailure = written.reason;
    return outcome;
}
