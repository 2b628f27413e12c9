#include "core/DatabaseCommands.h"

std::vector<Command> databaseCommands() { return {}; }

int runMakeListsMode(CurationSession &, QTextStream &) { return 0; }

int runMdbUpdatesMode(CurationSession &, QTextStream &) { return 0; }
