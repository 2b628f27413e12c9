#pragma once

#include "core/Commands.h"

#include <QTextStream>

#include <vector>

class CurationSession;

// The collection database's commands ("Commit", "mdb check", the missing-list
// import). allCommands() lists them after its own.
std::vector<Command> databaseCommands();

// "-makelists": loads the collection database and writes the year lists.
int runMakeListsMode(CurationSession &session, QTextStream &out);
// "-mdbupdates": loads the collection database and ends.
int runMdbUpdatesMode(CurationSession &session, QTextStream &out);
