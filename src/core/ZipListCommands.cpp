#include "core/ZipListCommands.h"

std::vector<Command> zipListCommands() { return {}; }

int runZipUpMode(CurationSession &, const QString &, bool, QTextStream &) { return 0; }
