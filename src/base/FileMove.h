#pragma once

#include <QString>

#include <functional>

// Moves a file to a name where nothing exists yet, within or across file
// systems. Never replaces: a file, folder or link already at to makes it fail
// and both stay as they were. A symbolic link at from is moved as a link.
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
