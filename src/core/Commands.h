#pragma once

#include "core/Command.h"

#include <vector>

// Every command, in menu order within each scope.
const std::vector<Command> &allCommands();
const Command &command(CommandId id);

// Runs a command to its end whatever its enabling rule says (batch modes
// decide for themselves what to run). The lists hold their change notices
// until it ends; an error raised by archive or database code ends it with
// that error's text as a warning. Returns false when it ended that way.
bool runCommand(CommandId id, CommandContext &context);

// As runCommand, when the command is enabled now; false (nothing done) otherwise.
bool triggerCommand(CommandId id, CommandContext &context);
