#include "repair/ZipUp.h"

#include "archive/CSADirRead.h"
#include "archive/ZipDirectoryParser.h"
#include "archive/ZipEditor.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "base/ListTable.h"
#include "base/OneLineText.h"
#include "base/OperationError.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "catalogue/DatWriter.h"
#include "repair/ArchiveCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString withoutTrailingSeparators(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

QString normalised(QString name)
{
    name.replace(u'/', u'\\');
    return name;
}

// The old ZIP as it was read: which file it was (another file put in its
// place, or the same one written to, differs) and what the new one keeps.
struct ZipFileState
{
    FileIdentity identity;
    quint32 mode = 0; // permission bits, kept for the new file
    quint32 group = 0;

    bool sameFile(const ZipFileState &other) const { return identity == other.identity; }
};

#ifdef Q_OS_UNIX
ZipFileState identityOf(const struct stat &st)
{
    ZipFileState id;
    id.identity.device = quint64(st.st_dev);
    id.identity.inode = quint64(st.st_ino);
    id.identity.size = qint64(st.st_size);
    id.identity.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.mode = quint32(st.st_mode & 07777);
    id.group = quint32(st.st_gid);
    return id;
}
#endif

// The file at path as it is now, never through a link; nullopt when it is
// gone or is not a regular file.
std::optional<ZipFileState> currentIdentity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return identityOf(st);
#else
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    ZipFileState id;
    id.identity.size = info.size();
    id.identity.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    id.mode = quint32(info.permissions());
    return id;
#endif
}

QString linkRefusal() { return QStringLiteral("it is a symbolic link"); }

// The top folder the listing finds in the directory ("GAME\\"), by the
// listing's own rule, so zip-up moves exactly what the file list calls buried.
QString commonFolderOf(const ZipDirectoryParser &directory, const QString &path)
{
    ZipDirectory read;
    read.entries.reserve(directory.records().size());
    for (const CentralRecord &r : directory.records())
        read.entries.push_back({r.name, r.crc, quint32(r.uncompressedSize), r.dosDateTime});
    read.entryCount = qint32(std::min<size_t>(read.entries.size(), size_t(std::numeric_limits<qint32>::max())));
    ZipListing listing;
    FillZipListing(listing, path, read, ListingOptions{.stripCommonFolder = true, .hashZeroCrc = true}, {});
    return listing.commonFolder;
}

// The old ZIP, opened once for every read of the zip-up and never through a
// link; empty on success, else why not.
QString openOldZip(const QString &path, QFile &file, ZipFileState &identity)
{
#ifdef Q_OS_UNIX
    // Non-blocking, so a FIFO named like a ZIP cannot hang the run.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? linkRefusal() : systemErrorText(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("it is not a regular file");
    }
    identity = identityOf(st);
    // Unbuffered: the checks read through a window of their own.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
#else
    if (QFileInfo(path).isSymLink())
        return linkRefusal();
    const std::optional<ZipFileState> id = currentIdentity(path);
    if (!id)
        return QStringLiteral("it is not a regular file");
    identity = *id;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? QString() : file.errorString();
#endif
}

// Whether we may replace the file: the owner's write bit (the read-only
// attribute of the file's DOS days, which even root respects here) and our
// own access.
bool writableByUs(const QString &path, const ZipFileState &identity)
{
#ifdef Q_OS_UNIX
    return (identity.mode & S_IWUSR) && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
#else
    const QFileInfo info(path);
    return (info.permissions() & QFileDevice::WriteOwner) && info.isWritable();
#endif
}

// The work file of one zip-up. It goes when the zip-up ends by any path but
// the rename that puts it in the old ZIP's place.
class WorkFile
{
public:
    explicit WorkFile(QString path) : m_path(std::move(path)) {}
    ~WorkFile()
    {
        if (m_made)
            QFile::remove(m_path);
    }
    WorkFile(const WorkFile &) = delete;
    WorkFile &operator=(const WorkFile &) = delete;

    const QString &path() const { return m_path; }
    void keep() { m_made = false; }

    // A copy of source, for us alone to read and write. One left by a run
    // that was killed is ours and goes first. Empty on success, else why not.
    QString copyFrom(QFile &source)
    {
        const QByteArray native = QFile::encodeName(m_path);
#ifdef Q_OS_UNIX
        struct stat st;
        if (::lstat(native.constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
                return QStringLiteral("%1 is in the way").arg(m_path);
            if (::unlink(native.constData()) != 0)
                return systemErrorText(errno);
        }
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return systemErrorText(errno);
        QFile out;
        if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(native.constData());
            return out.errorString();
        }
#else
        QFile::remove(m_path);
        QFile out(m_path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return out.errorString();
#endif
        m_made = true;
        if (!source.seek(0))
            return source.errorString();
        QByteArray chunk;
        while (true) {
            chunk.resize(1 << 20);
            const qint64 n = source.read(chunk.data(), chunk.size());
            if (n < 0)
                return source.errorString();
            if (n == 0)
                break;
            if (out.write(chunk.constData(), n) != n)
                return out.errorString();
        }
        if (!out.flush())
            return out.errorString();
        out.close();
        return out.error() == QFileDevice::NoError ? QString() : out.errorString();
    }

private:
    QString m_path;
    bool m_made = false;
};

// What the new ZIP is to hold, or why it is not to be made.
struct MovePlan
{
    std::vector<CarriedEntry> carried; // the files, in directory order
    std::vector<int> folders;          // folder entries, left behind
    QString refusal;
};

// Where the editor cuts a stored name: '/' and '\\' are single bytes in
// CP437 and never part of a UTF-8 sequence.
qsizetype firstSeparator(const QByteArray &raw)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '/' || raw[i] == '\\')
            return i;
    }
    return -1;
}

// Each file entry keeps its stored name bytes after the first separator; a
// folder entry goes, but only an empty one. Names that collapse into one file
// on a DOS file system refuse the ZIP: two of them would unpack over each
// other, and the check after the rebuild could not tell which is which.
MovePlan planMove(const std::vector<CentralRecord> &records, const QString &commonFolder)
{
    MovePlan plan;
    QHash<QString, QString> seen; // folded new name -> the old name that has it
    for (size_t i = 0; i < records.size(); ++i) {
        const CentralRecord &r = records[i];
        const QString name = normalised(r.name);
        if (!name.startsWith(commonFolder)) {
            plan.refusal = QStringLiteral("%1 lies outside %2").arg(name, commonFolder);
            return plan;
        }
        if (name.endsWith(u'\\')) {
            if (r.uncompressedSize != 0) {
                plan.refusal = QStringLiteral("the folder entry %1 holds data").arg(name);
                return plan;
            }
            plan.folders.push_back(int(i));
            continue;
        }
        const qsizetype cut = firstSeparator(r.rawName);
        CarriedEntry e;
        e.oldIndex = qsizetype(i);
        e.rawName = r.rawName.mid(cut + 1);
        e.name = name.mid(commonFolder.size());
        // A name read from a Unicode path field, or a top folder whose name
        // holds a backslash, would read differently once its bytes are cut.
        if (cut < 0 || normalised(ZipDirectoryParser::decodeName(e.rawName, r.flags)) != e.name) {
            plan.refusal = QStringLiteral("the name %1 would change with its folder").arg(name);
            return plan;
        }
        const QString folded = e.name.toCaseFolded();
        if (const auto first = seen.constFind(folded); first != seen.constEnd()) {
            plan.refusal = QStringLiteral("%1 and %2 would be one file").arg(*first, name);
            return plan;
        }
        seen.insert(folded, name);
        plan.carried.push_back(std::move(e));
    }
    return plan;
}

// Gives the finished work file the old ZIP's permissions and group, so a
// zip-up widens nobody's access. Empty on success, else why not.
QString takeOverPermissions(const QString &path, const ZipFileState &old)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return systemErrorText(errno);
    if (quint32(st.st_gid) != old.group && ::lchown(native.constData(), uid_t(-1), gid_t(old.group)) != 0)
        return QStringLiteral("its group cannot be kept: ") + systemErrorText(errno);
    if (::chmod(native.constData(), mode_t(old.mode)) != 0)
        return systemErrorText(errno);
    return {};
#else
    return QFile::setPermissions(path, QFileDevice::Permissions(old.mode)) ? QString()
                                                                           : QStringLiteral("cannot set permissions");
#endif
}

// The new ZIP over the old in one step, so the old one is never missing.
QString replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return systemErrorText(errno);
    return {};
#else
    return QFile::remove(to) && QFile::rename(from, to) ? QString() : QStringLiteral("cannot replace it");
#endif
}

QString described(const EntryFault &fault)
{
    return fault.name.isEmpty() ? fault.reason : fault.name + QStringLiteral(": ") + fault.reason;
}

} // namespace

ZipUp::ZipUp(const QString &zipFolder, Prompter &prompter, bool quiet, JournalRun &journal)
    : m_zipFolder(zipFolder), m_prompter(prompter), m_quiet(quiet), m_journal(journal)
{
}

QString ZipUp::workPath(const QString &zipPath)
{
    const QFileInfo info(zipPath);
    return withoutTrailingSeparators(info.path()) + QStringLiteral("/.") + info.fileName()
           + QStringLiteral(".zipup-work");
}

ZipUpOutcome ZipUp::zipUpZip(const QString &relative)
{
    using R = ZipUpResult;
    Progress progress(m_prompter, m_quiet, QStringLiteral("Unzipping file..."));
    const QString zipPath = m_zipFolder + relative;

    // Every read goes through this one handle, and the old ZIP is only
    // replaced while its path still names the file read here.
    QFile old;
    ZipFileState identity;
    if (const QString why = openOldZip(zipPath, old, identity); !why.isEmpty())
        return {why == linkRefusal() ? R::Refused : R::NotBuried, why};
    ZipDirectoryParser oldDirectory;
    if (!readArchiveDirectory(old, oldDirectory))
        return {R::NotBuried, {}};
    const QString commonFolder = commonFolderOf(oldDirectory, zipPath);
    if (commonFolder.isEmpty())
        return {R::NotBuried, {}};
    if (!writableByUs(zipPath, identity))
        return {R::Refused, QStringLiteral("it is read-only")};
    const std::vector<CentralRecord> &records = oldDirectory.records();
    const MovePlan plan = planMove(records, commonFolder);
    if (!plan.refusal.isEmpty())
        return {R::Refused, plan.refusal};
    // Reading every entry once stands in for the unpack: an entry that would
    // not unpack stops the zip-up before anything is written.
    if (const auto fault = checkEntryData(old, records))
        return {R::UnpackFailed, described(*fault)};

    progress.show(QStringLiteral("Creating new zip:"), QStringLiteral("WIP") + lastPathComponent(relative));
    // The copy is edited, not rebuilt: the stub, the archive comment and every
    // byte of each entry but its name's folder stay as they were.
    WorkFile work(workPath(zipPath));
    if (const QString why = work.copyFrom(old); !why.isEmpty())
        return {R::Refused, QStringLiteral("cannot write %1: %2").arg(work.path(), why)};
    {
        ZipEditor editor;
        editor.openForUpdate(work.path());
        if (editor.entryCount() != int(records.size()))
            return {R::NotEqual, QStringLiteral("the copy reads differently")};
        for (const CarriedEntry &e : plan.carried) {
            editor.dropTopFolder(int(e.oldIndex));
            // As a repack would write it: the DOS time alone, no extended times beside it.
            editor.setEntryDosTime(int(e.oldIndex), records[size_t(e.oldIndex)].dosDateTime);
        }
        editor.deleteEntries(plan.folders);
        editor.close();
    }

    QFile rebuilt(work.path());
    ZipDirectoryParser newDirectory;
    if (!rebuilt.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !readArchiveDirectory(rebuilt, newDirectory))
        return {R::NotEqual, QStringLiteral("the new ZIP cannot be read back")};
    if (const auto fault = compareCarriedEntries(old, oldDirectory, rebuilt, newDirectory, plan.carried))
        return {R::NotEqual, described(*fault)};
    rebuilt.close();

    if (const QString why = takeOverPermissions(work.path(), identity); !why.isEmpty())
        return {R::Refused, why};
    const std::optional<ZipFileState> now = currentIdentity(zipPath);
    if (!now || !now->sameFile(identity))
        return {R::Refused, QStringLiteral("it changed on disk during the zip-up; the newer file was kept")};
    JournaledChange change(m_journal, m_journal.recordRewrite(zipPath));
    if (const QString why = replaceFile(work.path(), zipPath); !why.isEmpty())
        return {R::Refused, why};
    change.done();
    work.keep();
    progress.show(QStringLiteral("Cleaning up..."), QString());
    return {R::Done, {}};
}

void MoveFilesUp(CollectionScan &scan, Prompter &prompter, bool quiet, JournalRun &journal)
{
    // The ZIP whose files the user looked at, whichever row is selected now.
    const QString relative = scan.shownZip();
    if (relative.isEmpty())
        return;
    ZipUp zipUp(scan.zipFolder, prompter, quiet, journal);
    const ZipUpOutcome outcome = zipUp.zipUpZip(relative);
    switch (outcome.result) {
    case ZipUpResult::NotBuried:
        prompter.warning(QStringLiteral("Not all files are buried"));
        break;
    case ZipUpResult::UnpackFailed:
        prompter.warning(QStringLiteral("Error unzipping file! ") + relative);
        break;
    case ZipUpResult::NotEqual:
        prompter.warning(QStringLiteral("Error, two zip files are not equal.\r\n"));
        break;
    case ZipUpResult::Refused:
        prompter.warning(QStringLiteral("Cannot move the files of %1 up: %2").arg(relative, outcome.reason));
        break;
    case ZipUpResult::Done:
        break;
    }
    scan.showShownZipAgain();
}

ZipUpBatchOutcome ZipUpBatch(const QString &fileSpec, bool recurse, const QString &folder,
                             const QString & /*workingFolder*/, Prompter &prompter, const QDateTime &now,
                             JournalRun &journal)
{
    ZipUpBatchOutcome outcome;
    QString log = DatWriter::dateStamp(now) + QStringLiteral("\nZipup:\n");
    CSADirRead walker;
    // Zip-up replaces files: a link leads it nowhere.
    walker.setFollowLinks(false);
    walker.CollectFolders(folder, recurse);
    walker.CollectEntries(fileSpec, true, false);
    const QString root = walker.root();
    ZipUp zipUp(root, prompter, true, journal);
    for (const CSADirRead::FileEntry &file : walker.files()) {
        const QString relative = file.path.mid(root.size());
        ZipUpOutcome result{ZipUpResult::UnpackFailed, {}};
        try {
            result = zipUp.zipUpZip(relative);
        } catch (const OperationError &e) {
            // A damaged archive or a failed write: this ZIP stays as it was, the run goes on.
            result.reason = e.message();
        } catch (const std::exception &e) {
            result.reason = QString::fromLocal8Bit(e.what());
        }
        ++outcome.zips;
        const QString name = oneLineText(relative);
        switch (result.result) {
        case ZipUpResult::NotBuried:
            log += name + QStringLiteral(" - did not need zipUp.\n");
            break;
        case ZipUpResult::Done:
            log += name + QStringLiteral(" - successful.\n");
            break;
        case ZipUpResult::UnpackFailed:
        case ZipUpResult::NotEqual:
        case ZipUpResult::Refused:
            log += name + QStringLiteral(" - error with zipfile.\n");
            ++outcome.errors;
            if (!result.reason.isEmpty())
                prompter.warning(name + QStringLiteral(": ") + result.reason);
            break;
        }
    }
    outcome.logPath = root + QStringLiteral("/log.txt");
    // Appending through a link would write wherever it points.
    if (QFileInfo(outcome.logPath).isSymLink()) {
        outcome.logFailure = QStringLiteral("it is a symbolic link");
        return outcome;
    }
    const AppendResult written =
        appendFileBytes(outcome.logPath, DatWriter::toCrLf(log).toUtf8(), QByteArrayView("\xEF\xBB\xBF"));
    outcome.logWritten = bool(written);
    outcome.logFailure = written.reason;
    return outcome;
}
