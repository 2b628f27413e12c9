#pragma once

#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "core/Commands.h"
#include "core/CurationSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// A session over a temporary folder with a throw-away settings store, driven
// through the commands with a scripted prompter and the given dialogs.
template <class Dialogs>
class CommandFixture : public ::testing::Test
{
protected:
    bool run(CommandId id) { return runCommand(id, context); }
    bool enabled(CommandId id) const { return command(id).enabled(session); }

    TempSettings m_settings;
    QTemporaryDir m_dir;
    ScriptedPrompter prompter;
    Dialogs dialogs;
    CurationSession session{m_dir.path(), prompter};
    CommandContext context{session, prompter, dialogs};
};

// One row of an enabling-rule table: the state arranged, the command, whether it is offered.
struct RuleCase
{
    const char *label;
    std::function<void(CurationSession &)> arrange;
    CommandId id;
    bool enabled;
};
