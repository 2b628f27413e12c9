/*
 * Commits parsed ZIP names into the collection database and audits the collection folder against
 * it. CommitSelected walks the selected rows of a ZIP list, parses each name into db.currentEntry
 * and hands it to AddEntry. AddEntry picks an entry to replace (unless auto-adding), lets
 * CommitEntry complete, edit and write the record, then logs the change. The ZIP's move into the
 * folder that EntryFolder gives runs as a RowWriteStep inside the row's transaction, so row and
 * file succeed or fail together. db.currentEntry is shared state: the parse fills it, CommitEntry
 * completes it, the editor changes it and the placement reads it when it moves the file.
 * AuditDatabase hashes the expected path of each in-collection entry and matches the files found
 * on disk against those hashes.
 */
#include "database/DatabaseUpdates.h"

#include "archive/CSADirRead.h"
#include "archive/FileDosTime.h"
#include "audit/AuditTypes.h"
#include "audit/ZipRows.h"
#include "base/FileMove.h"
#include "base/ListTable.h"
#include "base/OperationError.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "database/CollectionDb.h"
#include "database/PickList.h"
#include "naming/CdizInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <map>

namespace {

// Cleaning first drops any trailing separator, so "C:/QZR/" and "C:/QZR" both give "C:/QZR/".
QString rootFolder(const QString &collectionRoot) { return QDir::cleanPath(collectionRoot) + u'/'; }

// The name after the last '/', or when there is none after the last '\'.
QString lastNameOf(const QString &path)
{
    qsizetype cut = path.lastIndexOf(u'/');
    if (cut < 0)
        cut = path.lastIndexOf(u'\\');
    // With no separator at all, cut is -1 and mid(0) returns the whole path, so a bare name comes
    // back unchanged.
    return path.mid(cut + 1);
}

// Compares after normalising "." and ".." and duplicate separators only; case and symbolic links
// are not resolved, so differently cased spellings of one file count as different paths.
bool samePath(const QString &a, const QString &b) { return QDir::cleanPath(a) == QDir::cleanPath(b); }

// Why a committed ZIP could not go into its place, or empty when it can:
// the collection folder must exist and nothing may be at the target yet.
QString placementProblem(const EntryRecord &entry, const QString &source, const QString &name,
                         const QString &collectionRoot)
{
    if (collectionRoot.trimmed().isEmpty() || !QFileInfo(collectionRoot).isDir())
        return QStringLiteral("The collection folder does not exist: ") + QDir::toNativeSeparators(collectionRoot);
    const QString folder = EntryFolder(entry, collectionRoot);
    // EntryFolder returns "Invalid!" for an unknown media kind, which is the only result without a
    // trailing '/', so this test catches that case.
    if (!folder.endsWith(u'/'))
        return QStringLiteral("No folder of the collection takes ") + name;
    const QString target = folder + name;
    const QFileInfo there(target);
    // When the ZIP already sits at its target there is nothing to move, so an existing file there
    // is no problem; a dangling symbolic link is refused as well, because exists() is false for
    // it.
    if (!samePath(source, target) && (there.exists() || there.isSymLink()))
        return QStringLiteral("A file is already at ") + QDir::toNativeSeparators(target);
    return {};
}

// The move of a committed ZIP into its place, done inside the row's
// transaction so that a ZIP that stays where it was leaves no row. The place
// follows the entry as the editor left it.
class ZipPlacement
{
public:
    ZipPlacement(const CollectionDb &db, const QString &source, const QString &name, const QString &collectionRoot)
        : m_db(db), m_source(source), m_name(name), m_root(collectionRoot)
    {
        // The lambdas capture this, which is why copying is deleted: a copy's step would still
        // call back into the original object.
        m_step.apply = [this] { return move(); };
        m_step.revert = [this] {
            // Only a move this object really made is undone, so a ZIP that was already in place is
            // never moved away on a failed commit.
            if (m_moved)
                moveFileNoReplace(m_target, m_source);
        };
    }
    ZipPlacement(const ZipPlacement &) = delete; // the step's calls hold this object
    ZipPlacement &operator=(const ZipPlacement &) = delete;

    const RowWriteStep &step() const { return m_step; }
    bool failed() const { return m_failed; }

private:
    bool move()
    {
        // Checked again at commit time because the editor may have changed the media kind or year
        // after CommitSelected's first check, and the target follows the edited entry.
        if (!placementProblem(m_db.currentEntry, m_source, m_name, m_root).isEmpty()) {
            m_failed = true;
            return false;
        }
        m_target = EntryFolder(m_db.currentEntry, m_root) + m_name;
        try {
            // Every time of the file becomes its last-access time.
            SetFileDosTime(m_source, std::nullopt);
        } catch (const OperationError &) {
            // A file that is not there fails the move below.
        }
        // The file is already where the entry says; m_moved stays false, so a later revert leaves
        // it there.
        if (samePath(m_source, m_target))
            return true;
        // A mkpath failure is not tested here; the move that follows then fails and reports it
        // through m_failed.
        QDir().mkpath(QFileInfo(m_target).absolutePath());
        m_moved = moveFileNoReplace(m_source, m_target);
        // m_failed tells CommitSelected that a refused step came from the file rather than from
        // the editor or pick list, so only then is "Error moving file!" shown.
        m_failed = !m_moved;
        return m_moved;
    }

    const CollectionDb &m_db;
    QString m_source;
    QString m_name;
    QString m_root;
    QString m_target;
    RowWriteStep m_step;
    bool m_moved = false;
    bool m_failed = false;
};

} // namespace

QString EntryFolder(const EntryRecord &entry, const QString &collectionRoot)
{
    const QString root = rootFolder(collectionRoot);
    // Example: kind 1 with year "1992" under root "D:/QZR" gives "D:/QZR/Images/CD/1992/"; kind 3
    // ignores the year.
    switch (entry.mediaKind) {
    case 3:
        return root + QStringLiteral("Images/Cartridge/");
    case 1:
        return root + QStringLiteral("Images/CD/") + entry.year + u'/';
    case 2:
        return root + QStringLiteral("Images/Floppy/") + entry.year + u'/';
    case 0:
        return root + QStringLiteral("Files/") + entry.year + u'/';
    case 4:
        return root + QStringLiteral("Patches/") + entry.year + u'/';
    default:
        return QStringLiteral("Invalid!");
    }
}

quint32 PathHash(const QString &path)
{
    quint32 h = 0;
    // Each UTF-8 byte is XORed into h, then h is multiplied with 32-bit wrap-around. Example: for
    // "a" (byte 97) from h = 0, h becomes 97 * 16777619 = 1627429043, which still fits in 32 bits.
    for (const char b : path.toUtf8())
        h = (h ^ quint8(b)) * 16777619u;
    return h;
}

bool AppendUpdateLog(const CollectionDb &db, const QString &line)
{
    const QDateTime now = db.clock();
    const QLocale c = QLocale::c();
    // The C locale keeps English day and month names whatever the system language; the line is
    // passed as the header that appendFileBytes writes only when it creates the file.
    const QString dateLine = c.toString(now, QStringLiteral("dddd, MMMM dd, yyyy")) + u'@'
                             + c.toString(now, QStringLiteral("HH:mm")) + u'\n';
    QDir().mkpath(QFileInfo(db.updateLogPath).absolutePath());
    const QByteArray header = QByteArrayLiteral("\xEF\xBB\xBF") + dateLine.toUtf8();
    // The bool cast turns whatever appendFileBytes returns into the success value the header
    // promises.
    return bool(appendFileBytes(db.updateLogPath, (line + u'\n').toUtf8(), header));
}

bool AddEntry(DatabaseWork &work, const QString &path, CommitMode mode, const RowWriteStep *step)
{
    const QString name = lastNameOf(path);
    // nameIndex is case-sensitive, so a name that differs from an entry only in case is not caught
    // here and goes on to the pick list.
    if (work.db.nameIndex.count(name)) {
        work.prompter.warning(QStringLiteral("This entry is already in the database! "));
        return false;
    }
    QString oldName;
    // Auto-add skips the pick list, so oldName stays empty and the commit always makes a new
    // entry.
    if (mode != CommitMode::AutoAdd) {
        const PickAnswer picked = pickClosestEntry(work.db, name, work.dialogs);
        if (!picked.ok)
            return false;
        // The picked text is the name of the entry to replace; an empty text makes a new entry, as
        // the log line below shows.
        oldName = picked.text;
    }
    if (!CommitEntry(work, mode, oldName, step))
        return false;
    // Logged once the row is written, so a cancelled editor leaves no line.
    if (mode != CommitMode::ListImport) {
        // The log line reads "Added:<name>" for a new entry, or "Renamed:<old>--><new>" when an
        // existing entry was replaced.
        AppendUpdateLog(work.db, oldName.isEmpty()
                                     ? QStringLiteral("Added:") + name
                                     : QStringLiteral("Renamed:") + oldName + QStringLiteral("-->") + name);
    }
    return true;
}

bool CommitEntry(DatabaseWork &work, CommitMode mode, const QString &oldName, const RowWriteStep *step)
{
    CollectionDb &db = work.db;
    EntryRecord &e = db.currentEntry;
    // old points into db.entries and is read only before anything is added, so no later
    // RegisterEntry can move it.
    const EntryRecord *old = oldName.isEmpty() ? nullptr : db.find(oldName);
    if (old) {
        // A replacement keeps the old entry's identity, dates, texts and IDs; only what the name
        // parse and the editor give comes from the new ZIP.
        e.name83 = old->name83;
        e.play = old->play;
        e.setup = old->setup;
        e.notes = old->notes;
        e.eXoName = old->eXoName;
        e.DOSID = old->DOSID;
        e.mobyURL = old->mobyURL;
        e.dateAdded = old->dateAdded;
        e.lastModified = old->lastModified;
        e.majorID = old->majorID;
        e.minorID = old->minorID;
        e.dfMajorID = old->dfMajorID;
        e.dfMinorID = old->dfMinorID;
        e.groupID = old->groupID;
        e.mediaDL = old->mediaDL;
        e.mediaHome = old->mediaHome;
        e.cdAudio = old->cdAudio;
        for (QString EntryRecord::*title :
             {&EntryRecord::titleTranslation, &EntryRecord::titleTransliteration, &EntryRecord::titleBox,
              &EntryRecord::titleScreen, &EntryRecord::titleQualifier}) {
            // The title fields are taken from the old entry only where the parse left them empty,
            // so a title the new name carries wins.
            if ((e.*title).isEmpty())
                e.*title = old->*title;
        }
    }
    const bool inCollection = mode != CommitMode::ListImport;
    e.inQZR = inCollection;
    e.ftp = inCollection;
    const QDateTime now = db.clock();
    // Milliseconds are dropped so the stored time matches a whole-second timestamp. Example:
    // 14:05:09.734 becomes 14:05:09.
    e.lastModified = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // A new entry, or a replaced one that never had a title number (majorID -1), gets the next
    // free number, minor number 0, and an added-date equal to this commit's time.
    if (oldName.isEmpty() || e.majorID == -1) {
        e.majorID = qint32(db.NextFreeMajorID());
        e.minorID = 0;
        e.dateAdded = e.lastModified;
    }
    if (!work.dialogs.editDatabaseEntry(db))
        return false;
    // writeEntry runs the step inside its transaction and raises OperationError on a database
    // error, so nothing below runs unless row and step both succeeded.
    if (!db.writeEntry(e, oldName, step ? *step : RowWriteStep{}))
        return false;
    if (!oldName.isEmpty()) {
        // The replaced entry's slot in memory is overwritten with the new record so in-memory
        // lookups of the old name see the committed data.
        if (const auto at = db.nameIndex.find(oldName); at != db.nameIndex.end())
            db.entries[at->second] = e;
    }
    // The committed record is also added under the next index and its new name, mirroring the row
    // just written.
    db.RegisterEntry(e);
    return true;
}

void CommitSelected(DatabaseWork &work, ZipRows &zipRows, const QString &zipFolder, const QString &collectionRoot,
                    bool autoAdd)
{
    CollectionDb &db = work.db;
    db.EnsureDatabase(work.prompter, work.quiet);
    if (!db.dbLoaded)
        return;
    const CdizInfo parser(work.prompter);
    const CommitMode mode = autoAdd ? CommitMode::AutoAdd : CommitMode::Manual;
    // remove(row) takes a committed row out of the list, so the loop asks for the first selected
    // row again each time and ends when none is selected (-1).
    for (int row = zipRows.table().firstSelectedRow(); row >= 0; row = zipRows.table().firstSelectedRow()) {
        const QString relative = zipRows.relativePath(row);
        // Any unparsable name stops the whole command; rows already committed stay committed and
        // the rest stay selected.
        if (!parser.ParseName(relative, false, db.currentEntry, true)) {
            work.prompter.warning(QStringLiteral("Fix filename and try again."));
            return;
        }
        const QString name = lastNameOf(relative);
        const QString source = QDir(zipFolder).filePath(relative);
        // Refused before the pick list and the editor: the row must never be
        // written for a ZIP that cannot go into its place. A name already in
        // the database gets its own message from AddEntry.
        if (!db.find(name)) {
            // This early check spares the user the pick list and editor; ZipPlacement checks again
            // once the edited entry is known.
            if (const QString problem = placementProblem(db.currentEntry, source, name, collectionRoot);
                !problem.isEmpty()) {
                work.prompter.warning(problem);
                return;
            }
        }
        ZipPlacement placement(db, source, name, collectionRoot);
        // On any refusal the command stops and the current row and those after it stay in the
        // list.
        if (!AddEntry(work, relative, mode, &placement.step())) {
            if (placement.failed())
                work.prompter.warning(QStringLiteral("Error moving file! ") + source);
            return;
        }
        zipRows.remove(row);
    }
}

QString AuditDatabase(DatabaseWork &work, const QString &collectionRoot)
{
    CollectionDb &db = work.db;
    // Loaded first, so its own progress window does not open inside this one.
    db.EnsureDatabase(work.prompter, work.quiet);
    Progress progress(work.prompter, work.quiet, QStringLiteral("Scanning files..."));
    QString report = QStringLiteral("--Extra files not in the database--\r\n");
    std::map<quint32, QString> pathByHash;
    const CdizInfo parser(work.prompter);
    for (quint32 i = 0; i < db.rowCount; ++i) {
        const EntryRecord &entry = db.entries[i];
        if (!entry.inQZR)
            continue;
        // The parse shows a badly named entry's messages and sets its kind and year.
        parser.ParseName(entry.fileName, false, db.currentEntry, true);
        const QString path = EntryFolder(db.currentEntry, collectionRoot) + entry.fileName;
        // Only the first path of each hash is kept; a later entry with the same hash is reported
        // as a collision and cannot be matched against a file.
        const auto [at, inserted] = pathByHash.try_emplace(PathHash(path), path);
        if (!inserted)
            report += QStringLiteral("--HASH COLLISION DETECTED--\r\n") + path + QStringLiteral("\r\n");
    }
    progress.show(QStringLiteral("Checking for files not in the database..."), QString());
    const QString root = rootFolder(collectionRoot);
    CSADirRead walker;
    for (const char *folder : {"Files", "Images", "Patches"})
        walker.CollectFolders(root + QLatin1String(folder), true);
    walker.CollectEntries(QStringLiteral("*.*"), true, false);
    walker.SortEntries(CSADirRead::SortOrder::ByPath);
    for (const CSADirRead::FileEntry &file : walker.files()) {
        // operator[] adds an empty string for a file whose hash no entry has; since that never
        // equals a real path, the file is reported as extra, and the empty entry is skipped in the
        // final loop.
        QString &known = pathByHash[PathHash(file.path)];
        if (known != file.path)
            report += file.path + QStringLiteral("\r\n");
        else
            known.clear();
    }
    report += QStringLiteral("--Files in database not found in archive--\r\n");
    // Missing files are listed in hash order, not path order, because the map is keyed by hash.
    for (const auto &[hash, path] : pathByHash) {
        if (!path.isEmpty())
            report += path + QStringLiteral("\r\n");
    }
    return report;
}
