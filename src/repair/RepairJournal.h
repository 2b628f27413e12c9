#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class JournalRun;

// A run as -undo -list shows it.
struct JournalRunSummary
{
    QString folder;  // the run's own folder inside the journal
    QString caption; // "Merge Selected", "-fix"
    QDateTime started;
    int actions = 0; // changes recorded and not marked failed
};

// The record of every change the repairs make, kept in the per-user data
// folder so that a run can be taken back: old and new names, and for an
// archive rewritten in place the old archive itself (in an undo store that
// no scan of the collection lists). Each change is written down before it is
// made and marked done after it, so a run cut short by a crash still says
// which of its changes happened.
class RepairJournal
{
public:
    // folder holds the journal and its undo store; storeLimitBytes bounds the
    // store (the oldest runs are dropped first).
    RepairJournal(QString folder, qint64 storeLimitBytes);
    ~RepairJournal();
    RepairJournal(const RepairJournal &) = delete;
    RepairJournal &operator=(const RepairJournal &) = delete;

    // The journal of this user: perUserDataFolder() + "/journal".
    static QString defaultFolder();

    // Starts one undoable unit: a -fix or -zipup run, or one window command
    // ("Merge Selected"). It ends when the returned run is destroyed.
    std::unique_ptr<JournalRun> beginRun(const QString &caption);

    const QString &folder() const { return m_folder; }
    qint64 storeLimit() const { return m_storeLimit; }

    // An empty folder turns the journal off: runs record nothing and there is
    // nothing to undo (a session before start-up, a test that journals nothing).
    void setFolder(const QString &folder);
    void setStoreLimit(qint64 bytes) { m_storeLimit = bytes; }
    bool isOn() const { return !m_folder.isEmpty(); }

    // The runs that can still be undone, newest first.
    std::vector<JournalRunSummary> undoableRuns() const;
    // The newest of them; remembered between changes, for menus asked often.
    std::optional<JournalRunSummary> latestUndoable() const;
    // Forgets what latestUndoable() remembered (after an undo, or a run ended).
    void invalidate() const { m_latestKnown = false; }

    // Where lines about the journal itself go (runs dropped from the store):
    // folder() + "/journal.log", UTF-8, one line each.
    QString logPath() const;
    // Drops the oldest runs, never keep, until the store holds at most
    // storeLimit() bytes; each dropped run gets a line in the log.
    void trimStore(const QString &keep = {});

    // Default store limit: 2 GiB.
    static constexpr qint64 kDefaultStoreLimit = qint64(2048) * 1024 * 1024;

private:
    QString m_folder;
    qint64 m_storeLimit;
    mutable bool m_latestKnown = false;
    mutable std::optional<JournalRunSummary> m_latest;
};

// One run being recorded. Each record* call is made before the change and
// returns the action's number; done() after the change succeeded, failed()
// when it did not (nothing then needs undoing). A record* that cannot be
// written raises OperationError, and the caller must then not make the change.
class JournalRun
{
public:
    virtual ~JournalRun() = default;

    // The file at from is about to be moved or renamed to to.
    virtual int recordMove(const QString &from, const QString &to) = 0;
    // The archive at path is about to be rewritten in place: its present
    // bytes are kept in the undo store first.
    virtual int recordRewrite(const QString &path) = 0;
    // A new file is about to be made at path (undo removes it while unchanged).
    virtual int recordCreate(const QString &path) = 0;
    // The file at path is about to be taken out of the collection (to the
    // trash or deleted): it is kept in the undo store first.
    virtual int recordRemove(const QString &path) = 0;

    virtual void done(int action) = 0;
    virtual void failed(int action) = 0;
};

// A run that records nothing: for repairs called without a journal (the
// -fix planner records around them itself, and tests of the repairs alone).
JournalRun &unjournaled();

// One recorded action while its change is made: marked done by done(), and
// failed when it goes out of scope without (the change returned an error or
// threw). Marks that cannot be written are left out: the change has happened
// or not, and undo then looks at the files themselves.
class JournaledChange
{
public:
    JournaledChange(JournalRun &run, int action) : m_run(run), m_action(action) {}
    ~JournaledChange();
    JournaledChange(const JournaledChange &) = delete;
    JournaledChange &operator=(const JournaledChange &) = delete;

    void done();
    // done() when ok, else failed now; returns ok.
    bool finish(bool ok);

private:
    JournalRun &m_run;
    int m_action;
    bool m_marked = false;
};
