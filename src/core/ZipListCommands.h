#pragma once

#include "core/Command.h"

#include <QString>
#include <QTextStream>

#include <vector>

class CurationSession;

// The whole-ZIP commands of the ZIP list (rename, forget, delete, move,
// export selection, merge) and "Move Files Up". allCommands() lists them
// after its own.
std::vector<Command> zipListCommands();

// "-zipup PATTERN [-recurse]": moves the files of every ZIP matching PATTERN out of
// a lone top folder, quietly; console lines go to out. Returns the exit status.
int runZipUpMode(CurationSession &session, const QString &fileSpec, bool recurse, QTextStream &out);
