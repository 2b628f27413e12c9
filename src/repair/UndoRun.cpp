#include "repair/UndoRun.h"

#include "base/FileMove.h"
#include "base/ReplaceFile.h"
#include "repair/RepairJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

bool nothingAt(const QString &path) { return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink(); }

// Whether two names are one file (a hard link into the store and its original).
bool sameFile(const QString &a, const QString &b)
{
    const auto first = FileIdentity::ofPath(a);
    const auto second = FileIdentity::ofPath(b);
    return first && second && first->device == second->device && first->inode == second->inode;
}

// Whether the file at path is as the run left it. A move of a file that had
// no readable bytes (a link) is checked by its presence only.
bool asLeft(const QString &path, const std::optional<FileStamp> &expected)
{
    if (expected && expected->size < 0)
        return !nothingAt(path);
    return expected && FileStamp::ofFile(path) == expected;
}

class RunUndo
{
public:
    RunUndo(QString runFolder, JournalContents contents)
        : m_folder(std::move(runFolder)), m_contents(std::move(contents))
    {
    }

    UndoReport run()
    {
        m_report.caption = m_contents.caption;
        m_report.started = m_contents.started;
        for (auto it = m_contents.entries.rbegin(); it != m_contents.entries.rend(); ++it) {
            const JournalEntry &entry = *it;
            m_report.touched.push_back(entry.path);
            if (!entry.target.isEmpty())
                m_report.touched.push_back(entry.target);
            if (entry.state == JournalEntry::State::Failed || entry.undone)
                continue;
            if (takeBack(entry)) {
                // Kept on disk, so that an undo cut short does not take it back twice.
                appendFileBytes(journalFile(), journalformat::undoneMark(entry.number));
            }
        }
        appendFileBytes(journalFile(), journalformat::closedMark());
        return m_report;
    }

private:
    QString journalFile() const { return m_folder + QStringLiteral("/journal.tsv"); }
    QString storeFile(int action) const { return m_folder + QStringLiteral("/store/") + QString::number(action); }
    // Where a file the undo puts aside goes: beside the old bytes, never deleted.
    QString asideFile(int action) const
    {
        QDir().mkpath(QFileInfo(storeFile(action)).path());
        return unusedPath(storeFile(action) + QStringLiteral(".undone"));
    }

    bool done(const JournalEntry &e) const { return e.state == JournalEntry::State::Done; }

    void skip(UndoSkip::Why why, const QString &path, const QString &reason = {})
    {
        m_report.skipped.push_back({why, path, reason});
    }

    // Moves from to to, never over a file; a skip names to when it fails.
    bool moveBack(const QString &from, const QString &to)
    {
        if (!nothingAt(to)) {
            skip(UndoSkip::Why::NameTaken, to);
            return false;
        }
        const FileMoveResult moved = moveFileNoReplaceWithReason(from, to);
        if (!moved) {
            skip(moved.error == EEXIST ? UndoSkip::Why::NameTaken : UndoSkip::Why::Failed, to, moved.reason);
            return false;
        }
        return true;
    }

    // True when the change is taken back (or there was nothing on disk to take back).
    bool takeBack(const JournalEntry &e)
    {
        switch (e.kind) {
        case JournalAction::Move:
            return undoMove(e);
        case JournalAction::Rewrite:
            return undoRewrite(e);
        case JournalAction::Create:
            return undoCreate(e);
        case JournalAction::Remove:
            return undoRemove(e);
        }
        return false;
    }

    bool undoMove(const JournalEntry &e)
    {
        if (nothingAt(e.target)) {
            // Recorded, never made: the file still has its old name.
            if (!done(e) && !nothingAt(e.path))
                return true;
            skip(UndoSkip::Why::ChangedSince, e.target);
            return false;
        }
        // A link has no bytes to stamp: its move is checked by presence.
        const std::optional<FileStamp> expected = done(e) && e.after ? e.after : e.before;
        if (!asLeft(e.target, expected)) {
            skip(UndoSkip::Why::ChangedSince, e.target);
            return false;
        }
        if (!moveBack(e.target, e.path))
            return false;
        m_report.undone.push_back({e.kind, e.path, e.target});
        return true;
    }

    bool undoRewrite(const JournalEntry &e)
    {
        const QString old = storeFile(e.number);
        if (nothingAt(old)) {
            skip(UndoSkip::Why::Failed, e.path, QStringLiteral("its old bytes are no longer in the undo store"));
            return false;
        }
        if (nothingAt(e.path)) {
            // A rewrite cut short between taking the old file away and
            // putting the new one in its place.
            if (done(e)) {
                skip(UndoSkip::Why::ChangedSince, e.path);
                return false;
            }
        } else if (done(e) ? !asLeft(e.path, e.after) : sameFile(e.path, old)) {
            if (!done(e))
                return true; // never rewritten
            skip(UndoSkip::Why::ChangedSince, e.path);
            return false;
        } else {
            // The rewritten file goes aside first: nothing is replaced, and a
            // failure below can put it back.
            const QString aside = asideFile(e.number);
            const FileMoveResult moved = moveFileNoReplaceWithReason(e.path, aside);
            if (!moved) {
                skip(UndoSkip::Why::Failed, e.path, moved.reason);
                return false;
            }
            if (!moveBack(old, e.path)) {
                moveFileNoReplace(aside, e.path);
                return false;
            }
            m_report.undone.push_back({e.kind, e.path, {}});
            return true;
        }
        if (!moveBack(old, e.path))
            return false;
        m_report.undone.push_back({e.kind, e.path, {}});
        return true;
    }

    bool undoCreate(const JournalEntry &e)
    {
        if (nothingAt(e.path))
            return true; // never made, or gone already
        if (done(e) && !asLeft(e.path, e.after)) {
            skip(UndoSkip::Why::ChangedSince, e.path);
            return false;
        }
        const FileMoveResult moved = moveFileNoReplaceWithReason(e.path, asideFile(e.number));
        if (!moved) {
            skip(UndoSkip::Why::Failed, e.path, moved.reason);
            return false;
        }
        m_report.undone.push_back({e.kind, e.path, {}});
        return true;
    }

    bool undoRemove(const JournalEntry &e)
    {
        if (!nothingAt(e.path)) {
            if (!done(e) && sameFile(e.path, storeFile(e.number)))
                return true; // never taken away
            skip(UndoSkip::Why::NameTaken, e.path);
            return false;
        }
        if (!moveBack(storeFile(e.number), e.path))
            return false;
        m_report.undone.push_back({e.kind, e.path, {}});
        return true;
    }

    QString m_folder;
    JournalContents m_contents;
    UndoReport m_report;
};

} // namespace

std::optional<UndoReport> undoLatestRun(RepairJournal &journal)
{
    const std::optional<JournalRunSummary> latest = journal.latestUndoable();
    if (!latest)
        return std::nullopt;
    QFile file(latest->folder + QStringLiteral("/journal.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    RunUndo undo(latest->folder, journalformat::parse(file.readAll()));
    file.close();
    UndoReport report = undo.run();
    journal.invalidate();
    return report;
}
