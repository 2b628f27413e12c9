#pragma once

#include "core/Command.h"

#include <vector>

// The commands that report on the scanned collection: the have/miss report
// and "Export missing as DAT". allCommands() lists them with the others.
std::vector<Command> reportCommands();
