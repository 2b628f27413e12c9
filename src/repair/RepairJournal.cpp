/*
 * Keeps a journal for each repair command so that undo can work from it. A RecordingRun makes a
 * numbered run folder at its first record and appends each record to journal.tsv, synced, before
 * the caller changes anything. For a rewrite or remove it first keeps the old file under store/,
 * named by its action number. JournaledChange then marks the change done, with a stamp of what it
 * left, or failed. When the run ends, RepairJournal drops its cached latest run and removes the
 * oldest runs while their stores together exceed the limit. With the journal off, UnrecordedRun
 * only hands out numbers.
 */
#include "repair/RepairJournal.h"

#include "base/OperationError.h"
#include "base/ReplaceFile.h"
#include "base/Settings.h"
#include "base/SysCalls.h"
#include "repair/JournalRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace {

const QString kRunPrefix = QStringLiteral("run-");

QString journalFileOf(const QString &runFolder) { return runFolder + QStringLiteral("/journal.tsv"); }
QString storeFileOf(const QString &runFolder, int action)
{
    return runFolder + QStringLiteral("/store/") + QString::number(action);
}

// The run folders, oldest first (their names count up).
QStringList runFolders(const QString &folder)
{
    QStringList runs;
    // Names are compared as text. start pads numbers to eight digits, so run-00000009 sorts before
    // run-00000010.
    const QStringList names = QDir(folder).entryList({kRunPrefix + u'*'}, QDir::Dirs | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names)
        runs.push_back(folder + u'/' + name);
    return runs;
}

// "run-00000012" gives 12; a name whose rest is not a number gives 0.
int runNumberOf(const QString &runFolder) { return QFileInfo(runFolder).fileName().mid(kRunPrefix.size()).toInt(); }

// Appends bytes and syncs them to disk before returning; an empty text when
// that all succeeded, else the system's reason. Never through a link.
QString appendSynced(const QString &path, QByteArrayView bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW refuses a link at the journal's name. A new journal is readable and writable only
    // by its owner.
    const int fd = sysCalls().open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemErrorText(errno);
    int error = 0;
    qsizetype done = 0;
    // Writes until every byte is out and retries after an interrupt. A write of zero bytes counts
    // as EIO, so the loop cannot spin.
    while (done < bytes.size()) {
        const ssize_t wrote = sysCalls().write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            error = wrote < 0 ? errno : EIO;
            break;
        }
        done += wrote;
    }
    // fsync runs only when every byte was written. A close error is reported only when nothing
    // failed before it.
    if (error == 0 && sysCalls().fsync(fd) != 0)
        error = errno;
    if (sysCalls().close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 ? QString() : systemErrorText(error);
}

// A folder's new entries survive a crash only once the folder itself is synced.
void syncFolder(const QString &folder)
{
    // A folder that cannot be opened or synced is passed over without a word.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A copy into the store where a hard link cannot be made (another file
// system): a link stays a link, a regular file is copied whole and synced.
QString copyIntoStore(const QString &path, const QString &storePath)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat examines a link itself, not the file it points to.
    if (::lstat(native.constData(), &st) != 0)
        return systemErrorText(errno);
    if (S_ISLNK(st.st_mode)) {
        const QString target = QFile::symLinkTarget(path);
        // The buffer is one byte longer than the link's recorded length. raw is then cut to the
        // length readlink returned before symlink uses it.
        QByteArray raw(qsizetype(st.st_size) + 1, '\0');
        const ssize_t length = ::readlink(native.constData(), raw.data(), size_t(raw.size()));
        if (length < 0 || target.isEmpty())
            return systemErrorText(errno);
        raw.truncate(length);
        return ::symlink(raw.constData(), QFile::encodeName(storePath).constData()) == 0 ? QString()
                                                                                         : systemErrorText(errno);
    }
    // Folders, devices and FIFOs are refused with this reason.
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return systemErrorText(errno);
    // A failed write ends the loop, and commit is then not tried, so copy.reason() tells why.
    ReplaceFile copy(storePath);
    bool ok = copy.open();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int readError = 0;
    while (ok) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            readError = errno;
            break;
        }
        if (got == 0)
            break;
        ok = copy.write(QByteArrayView(buffer.constData(), got));
    }
    ::close(fd);
    if (readError != 0)
        return systemErrorText(readError);
    if (!ok || !copy.commit())
        return copy.reason();
    return {};
}

// Keeps the file at path in the store, moved rather than copied where the
// file system allows: a hard link costs no room, and the rewrite that
// follows replaces the collection's name, not these bytes.
QString keepInStore(const QString &path, const QString &storePath)
{
    if (!QDir().mkpath(QFileInfo(storePath).path()))
        return QStringLiteral("cannot make the undo store");
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(storePath);
    // With flags 0 a link at path is linked itself, not its target. On success the store shares
    // the file's bytes.
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0)
        return {};
    // Only the errors that mean no hard link is possible here fall back to a copy: another file
    // system, no hard links, too many links, not supported. A missing file or a taken store name
    // is reported.
    if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
        return systemErrorText(errno);
    return copyIntoStore(path, storePath);
}

qint64 storeBytes(const QString &runFolder)
{
    qint64 total = 0;
    const QFileInfoList files = QDir(runFolder + QStringLiteral("/store")).entryInfoList(QDir::Files | QDir::System);
    for (const QFileInfo &file : files)
        total += file.isSymLink() ? 0 : file.size();
    return total;
}

JournalContents readRun(const QString &runFolder)
{
    QFile file(journalFileOf(runFolder));
    // A run with no readable journal reads as empty contents, which undoableRun counts as nothing
    // to undo.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return journalformat::parse(file.readAll());
}

// The run as a list shows it, when it has a change left to undo.
std::optional<JournalRunSummary> undoableRun(const QString &runFolder)
{
    const JournalContents contents = readRun(runFolder);
    if (contents.closed)
        return std::nullopt;
    // Entries still marked Recorded count too, since a change whose mark never came may have
    // happened. For example, entries that are done, failed and undone give 1.
    const auto actions = std::count_if(contents.entries.begin(), contents.entries.end(), [](const JournalEntry &e) {
        return e.state != JournalEntry::State::Failed && !e.undone;
    });
    if (actions == 0)
        return std::nullopt;
    return JournalRunSummary{runFolder, contents.caption, contents.started, int(actions)};
}

// Records one run into its own folder, made with the first change: a command
// that changed nothing leaves no run to undo.
class RecordingRun : public JournalRun
{
public:
    RecordingRun(RepairJournal &journal, QString caption) : m_journal(journal), m_caption(std::move(caption)) {}

    // An empty m_folder means nothing was recorded. Otherwise the cached latest run is stale, and
    // the store is trimmed with this run kept.
    ~RecordingRun() override
    {
        if (m_folder.isEmpty())
            return;
        m_journal.invalidate();
        m_journal.trimStore(m_folder);
    }

    int recordMove(const QString &from, const QString &to) override
    {
        const int action = ++m_last;
        // A link or a missing file moves (or fails) without bytes to compare.
        const FileStamp before = FileStamp::ofFile(from).value_or(FileStamp{-1, 0, 0});
        record(journalformat::moveRecord(action, from, to, before));
        // result is the to path, the one done stamps.
        m_actions.emplace(action, Recorded{JournalAction::Move, to, before});
        return action;
    }

    int recordRewrite(const QString &path) override { return recordKept(JournalAction::Rewrite, path); }
    int recordRemove(const QString &path) override { return recordKept(JournalAction::Remove, path); }

    int recordCreate(const QString &path) override
    {
        const int action = ++m_last;
        record(journalformat::pathRecord(action, JournalAction::Create, path));
        // Nothing goes into the store, because before a create there is no file to keep.
        m_actions.emplace(action, Recorded{JournalAction::Create, path, {}});
        return action;
    }

    void done(int action) override
    {
        const auto found = m_actions.find(action);
        if (found == m_actions.end())
            return;
        const Recorded &what = found->second;
        std::optional<FileStamp> after;
        // A move is stamped where the file went; a remove leaves no file and so no stamp; a
        // rewrite or create is stamped at its path.
        if (what.kind == JournalAction::Move)
            after = stampAfterMove(what);
        else if (what.kind != JournalAction::Remove)
            after = FileStamp::ofFile(what.result);
        mark(journalformat::doneMark(action, after));
    }

    void failed(int action) override
    {
        if (m_actions.count(action))
            mark(journalformat::failedMark(action));
    }

private:
    struct Recorded
    {
        JournalAction kind;
        QString result; // where the change leaves its file
        FileStamp before;
    };

    // A move keeps the bytes: their CRC-32 is read again only when the size
    // or the time shows that the file is not the one recorded.
    static std::optional<FileStamp> stampAfterMove(const Recorded &what)
    {
        const QFileInfo moved(what.result);
        // Reuses the recorded stamp when the target is a plain file of the same size and
        // nanosecond time. For example, 4096 bytes at time T before and 4096 bytes at T after
        // returns before without reading a byte; any difference reads the whole file.
        if (what.before.size >= 0 && !moved.isSymLink() && moved.isFile() && moved.size() == what.before.size) {
            struct stat st;
            if (::lstat(QFile::encodeName(what.result).constData(), &st) == 0
                && qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == what.before.modifiedNs)
                return what.before;
        }
        return FileStamp::ofFile(what.result);
    }

    int recordKept(JournalAction kind, const QString &path)
    {
        const int action = ++m_last;
        // start comes first because the store path lies inside the run folder. The old file is
        // kept before its record is written, so a record on disk always has its stored copy. A
        // failure throws, and nothing is recorded.
        start();
        if (const QString why = keepInStore(path, storeFileOf(m_folder, action)); !why.isEmpty())
            throw OperationError(QStringLiteral("Cannot keep ") + QDir::toNativeSeparators(path)
                                 + QStringLiteral(" for undo: ") + why);
        record(journalformat::pathRecord(action, kind, path));
        m_actions.emplace(action, Recorded{kind, path, {}});
        return action;
    }

    void start()
    {
        if (!m_folder.isEmpty())
            return;
        const QString base = m_journal.folder();
        if (!QDir().mkpath(base))
            throw OperationError(QStringLiteral("Cannot make the repair journal folder ")
                                 + QDir::toNativeSeparators(base));
        const QStringList runs = runFolders(base);
        // Takes the number after the newest run: after run-00000007 the first try is run-00000008.
        int number = runs.isEmpty() ? 0 : runNumberOf(runs.back());
        QString folder;
        // mkdir fails on a name another run took meanwhile: take the next.
        for (;;) {
            folder = base + u'/' + kRunPrefix + QStringLiteral("%1").arg(++number, 8, 10, QLatin1Char('0'));
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
                break;
            if (errno != EEXIST)
                throw OperationError(QStringLiteral("Cannot make the repair journal folder ")
                                     + QDir::toNativeSeparators(folder) + QStringLiteral(": ")
                                     + systemErrorText(errno));
        }
        // m_folder is set before the header is recorded, because record calls start again. Syncing
        // base keeps the new folder after a crash, and syncing the run folder keeps the entry of
        // journal.tsv.
        m_folder = folder;
        syncFolder(base);
        record(journalformat::runHeader(m_caption, QDateTime::currentDateTime()));
        syncFolder(m_folder);
    }

    // A record that is not on disk means the change must not be made.
    void record(const QByteArray &line)
    {
        // Starting here means the first record of a command makes its folder and header.
        start();
        if (const QString why = append(line); !why.isEmpty())
            throw OperationError(QStringLiteral("Cannot write the repair journal ")
                                 + QDir::toNativeSeparators(journalFileOf(m_folder)) + QStringLiteral(": ") + why);
    }

    void mark(const QByteArray &line)
    {
        // Marks never throw, and they are written only into a started run. A mark that fails
        // leaves its entry as Recorded, which undoableRun still counts.
        if (!m_folder.isEmpty())
            append(line);
    }

    QString append(const QByteArray &line)
    {
        // After a failed append the last line may be torn: end it first, so
        // the next record reads as a line of its own.
        const QString why = appendSynced(journalFileOf(m_folder), m_torn ? QByteArray("\n") + line : line);
        // m_torn stays set until an append succeeds.
        m_torn = !why.isEmpty();
        return why;
    }

    RepairJournal &m_journal;
    QString m_caption;
    QString m_folder;
    int m_last = 0;
    bool m_torn = false;
    std::map<int, Recorded> m_actions;
};

// A run of a journal that is off: the changes happen unrecorded.
class UnrecordedRun : public JournalRun
{
public:
    // Numbers count up from 1 as a recording run's would, and nothing is written.
    int recordMove(const QString &, const QString &) override { return ++m_last; }
    int recordRewrite(const QString &) override { return ++m_last; }
    int recordCreate(const QString &) override { return ++m_last; }
    int recordRemove(const QString &) override { return ++m_last; }
    void done(int) override {}
    void failed(int) override {}

private:
    int m_last = 0;
};

} // namespace

RepairJournal::RepairJournal(QString folder, qint64 storeLimitBytes)
    : m_folder(std::move(folder)), m_storeLimit(storeLimitBytes)
{
}

RepairJournal::~RepairJournal() = default;

QString RepairJournal::defaultFolder() { return perUserDataFolder() + QStringLiteral("/journal"); }

void RepairJournal::setFolder(const QString &folder)
{
    m_folder = folder;
    // The cached latest run belongs to the old folder.
    invalidate();
}

std::unique_ptr<JournalRun> RepairJournal::beginRun(const QString &caption)
{
    if (!isOn())
        return std::make_unique<UnrecordedRun>();
    return std::make_unique<RecordingRun>(*this, caption);
}

std::vector<JournalRunSummary> RepairJournal::undoableRuns() const
{
    std::vector<JournalRunSummary> runs;
    if (!isOn())
        return runs;
    const QStringList folders = runFolders(m_folder);
    // Goes newest first, because runFolders returns the oldest first.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (std::optional<JournalRunSummary> run = undoableRun(*it))
            runs.push_back(std::move(*run));
    }
    return runs;
}

std::optional<JournalRunSummary> RepairJournal::latestUndoable() const
{
    // Cached until invalidate. The scan stops at the newest run that has something left to undo.
    if (m_latestKnown)
        return m_latest;
    m_latest.reset();
    if (isOn()) {
        const QStringList folders = runFolders(m_folder);
        for (auto it = folders.rbegin(); it != folders.rend() && !m_latest; ++it)
            m_latest = undoableRun(*it);
    }
    m_latestKnown = true;
    return m_latest;
}

QString RepairJournal::logPath() const { return m_folder + QStringLiteral("/journal.log"); }

void RepairJournal::trimStore(const QString &keep)
{
    if (!isOn())
        return;
    const QStringList runs = runFolders(m_folder);
    std::vector<qint64> sizes;
    qint64 total = 0;
    for (const QString &run : runs) {
        sizes.push_back(storeBytes(run));
        total += sizes.back();
    }
    // Drops the oldest runs first, skipping keep, while the total exceeds the limit. With a limit
    // of 100 and stores of 60, 50 and 30 (keep), dropping the first leaves 80 and the loop stops.
    // A folder that cannot be removed keeps its bytes in the total, and the loop goes on to the
    // next run.
    for (qsizetype i = 0; i < runs.size() && total > m_storeLimit; ++i) {
        if (runs[i] == keep)
            continue;
        // Read before removal, for the caption and start time that the log line names.
        const JournalContents contents = readRun(runs[i]);
        if (!QDir(runs[i]).removeRecursively())
            continue;
        total -= sizes[size_t(i)];
        const QString line = QDateTime::currentDateTime().toString(Qt::ISODate)
                             + QStringLiteral(" dropped the run \"%1\" of %2 (%3 bytes): the undo store is limited to "
                                              "%4 bytes\n")
                                   .arg(contents.caption, contents.started.toString(Qt::ISODate))
                                   .arg(sizes[size_t(i)])
                                   .arg(m_storeLimit);
        appendFileBytes(logPath(), line.toUtf8());
    }
    // The dropped run may have been the cached latest.
    invalidate();
}

JournalRun &unjournaled()
{
    // One run is shared by every caller without a journal, so its numbers keep counting across all
    // of them.
    static UnrecordedRun run;
    return run;
}

JournaledChange::~JournaledChange()
{
    // A change left unmarked, for example when an exception leaves its scope, is recorded as
    // failed.
    if (!m_marked)
        m_run.failed(m_action);
}

void JournaledChange::done()
{
    if (!m_marked)
        m_run.done(m_action);
    // A change is marked at most once: a later done, finish or destructor writes nothing.
    m_marked = true;
}

bool JournaledChange::finish(bool ok)
{
    // Returns ok unchanged, so the call can wrap the change inside an if.
    if (!m_marked)
        ok ? m_run.done(m_action) : m_run.failed(m_action);
    m_marked = true;
    return ok;
}
