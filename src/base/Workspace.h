#pragma once

#include <QString>

#include <functional>

class Prompter;

// Deletes one file; returns whether it is gone. Replaceable so that tests can
// stand in for a file another program holds open.
using FileRemover = std::function<bool(const QString &path)>;

// The base folder for the stored "workingFolder": the system temporary folder
// when empty; a relative base is taken from the home folder, never from the
// folder the program happens to be started in.
QString workspaceBase(const QString &workingFolder);

// The workspace path for the stored "workingFolder" base: base + "/Tarvolend".
QString workspacePath(const QString &workingFolder);

// The base folder of a workspace this program returned ("/x/Tarvolend" or a
// sibling such as "/x/Tarvolend-2" give "/x"); other paths come back unchanged.
QString baseOfWorkspace(const QString &workspace);

// Empties (recreates) the temporary workspace and returns its path. Files
// that cannot be deleted leave a warning naming the workspace.
//
// The workspace is this process's own for its whole life: a lock file in it
// tells later instances to use a sibling folder ("Tarvolend-2", ...) instead
// of emptying it. Emptying never follows a symbolic link; a workspace that is
// itself a link is replaced by a real folder and the link's target is left
// alone. A second call in the same process empties the workspace it holds.
QString prepareWorkspace(const QString &workingFolder, Prompter &prompter, const FileRemover &remove = {});
