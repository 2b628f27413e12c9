#pragma once

#include "repair/JournalRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class RepairJournal;

// One change taken back.
struct UndoneChange
{
    JournalAction kind = JournalAction::Move;
    QString path;   // Move: where the file is again (the old name); else the file
    QString target; // Move: the name it had after the run
};

// A file the undo did not touch, and why.
struct UndoSkip
{
    enum class Why { ChangedSince, NameTaken, Failed };
    Why why = Why::ChangedSince;
    QString path;
    QString reason; // the system's text for Failed
};

// What undoing one run did.
struct UndoReport
{
    QString caption;
    QDateTime started;
    std::vector<UndoneChange> undone; // in the order taken back: last change first
    std::vector<UndoSkip> skipped;
    // Every file the run named (old and new names): what a list shows again.
    QStringList touched;
};

// Takes back the newest run that can be undone, last change first: names
// and bytes come back exactly. A file that is not as the run left it (size,
// time or CRC-32) is left alone, and no file is ever replaced: a name taken
// since is a skip. What the run had made is moved into the undo store, not
// deleted. A run cut short counts its changes marked done, and those only
// recorded whose change shows on disk. The run is closed after it, whatever
// was skipped; nothing when there was no run to undo.
std::optional<UndoReport> undoLatestRun(RepairJournal &journal);
