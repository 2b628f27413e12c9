#pragma once

#include "app/CommandLine.h"
#include "core/CurationSession.h"

#include <QString>

#include <cstdio>

class Prompter;

// The application object: the run's session, set up from the command line.
// Start-up makes one, and either a batch mode or the main window drives it.
class CTarvolendApp
{
public:
    CTarvolendApp(const QString &programFolder, Prompter &prompter);

    // Sets the flags the command line gives for the rest of the run.
    void applyCommandLine(const CommandLine &commandLine);

    CurationSession session;
};

// Runs a headless mode and returns the process's exit status.
int runBatchMode(CTarvolendApp &app, const CommandLine &commandLine, std::FILE *out);
