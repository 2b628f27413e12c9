#pragma once

#include <QString>

#include <functional>

// What a move did. Moved and AlreadyThere both leave the file under the new
// name; Failed leaves everything as it was and says why.
struct FileMoveResult
{
    enum class Outcome { Moved, AlreadyThere, Failed };
    Outcome outcome = Outcome::Moved;
    int error = 0;  // the system's error number when Failed (0 when only a text is known)
    QString reason; // the system's text when Failed ("File exists")

    explicit operator bool() const { return outcome != Outcome::Failed; }
};

// Moves a file to a name where nothing exists yet, within or across file
// systems. Never replaces: a different file, folder or link already at to
// makes it fail and both stay as they were (links are never followed). When
// to already names this very file (same device and inode) nothing needs to
// move: the same name, or the file's own folder, is AlreadyThere; another
// spelling of it (a case-only rename where case does not count) is renamed
// through an unused name beside it. A symbolic link at from is moved as a link.
FileMoveResult moveFileNoReplaceWithReason(const QString &from, const QString &to);
// The same, for callers that only need to know whether the file is at to now.
bool moveFileNoReplace(const QString &from, const QString &to);

// path when nothing is there, else a name beside it that nothing has yet
// (path + "-" and six random characters): for work files that must never
// take the place of a file the user has.
QString unusedPath(const QString &path);

// Takes a whole ZIP out of the collection: into the desktop trash where the
// system offers one for it, else deleted. A symbolic link goes itself, never
// what it points at. Replaceable in tests.
using FileDisposal = std::function<bool(const QString &path)>;
bool moveToTrashOrDelete(const QString &path);
