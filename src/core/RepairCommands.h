#pragma once

#include "core/Command.h"

#include <vector>

// The rows of the ZIP editing commands: "Fix Zipfile", the entry commands of
// the file list ("Zip commands", "Add to spam", dropped files, "Unzip to
// DOSBox") and "Export File Listing". allCommands() lists them after its own.
std::vector<Command> repairCommands();
