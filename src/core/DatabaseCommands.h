#pragma once

#include "core/Command.h"

#include <QTextStream>

#include <vector>

class CurationSession;
class Prompter;
class ZipRows;

// The collection database's commands ("Commit", "mdb check", the missing-list
// import). allCommands() lists them after its own.
std::vector<Command> databaseCommands();

// The question "Commit" asks first when a scan found a selected ZIP not
// perfect (each named with what is wrong); empty when there is nothing to ask.
QString imperfectCommitQuestion(const ZipRows &rows);

// "-makelists": loads the collection database and writes the year lists.
int runMakeListsMode(CurationSession &session, QTextStream &out);
// "-mdbupdates": loads the collection database and ends.
int runMdbUpdatesMode(CurationSession &session, QTextStream &out);

// The session's collection database, loaded when it is not yet (from the
// start-up path: the "dbConnection" setting or the built-in file). False
// when it is not loaded afterwards (a path was only just chosen).
bool ensureSessionDatabase(CurationSession &session, Prompter &prompter);
