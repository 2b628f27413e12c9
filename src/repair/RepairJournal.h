#pragma once

#include <QString>

#include <memory>

class JournalRun;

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

private:
    QString m_folder;
    qint64 m_storeLimit;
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
