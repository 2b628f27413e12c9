#pragma once

#include <QString>

#include <functional>

class Prompter;

// Deletes one file; returns whether it is gone. Replaceable so that tests can
// stand in for a file another program holds open.
using FileRemover = std::function<bool(const QString &path)>;

// The workspace path for the stored "workingFolder" base: base + "/Tarvolend";
// an empty base means the system temporary folder.
QString workspacePath(const QString &workingFolder);

// Empties (recreates) the temporary workspace and returns its path. Files
// that cannot be deleted leave a warning naming the workspace.
QString prepareWorkspace(const QString &workingFolder, Prompter &prompter, const FileRemover &remove = {});
