#pragma once

#include "ui/CommandDialogs.h"

// The main window's host: the command windows and Settings and Tools.
class WindowDialogs : public CommandDialogs
{
public:
    using CommandDialogs::CommandDialogs;

    bool openSettingsAndTools() override;
};
