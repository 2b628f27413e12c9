#pragma once

#include "app/CommandLine.h"
#include "base/Settings.h"
#include "archive/ZipListing.h"
#include "audit/IgnoreList.h"
#include "catalogue/Catalogue.h"

#include <QString>

#include <cstdio>

class Prompter;

// The state that lives for the whole run: the catalogue, the one ZIP
// listing, the ignore list, the settings and the start-up flags.
class CTarvolendApp
{
public:
    explicit CTarvolendApp(const QString &programFolder);

    // Sets the flags the command line gives for the rest of the run.
    void applyCommandLine(const CommandLine &commandLine);
    // Reads the settings and empties the workspace; every mode runs this at
    // start-up, and the main window once more when it opens.
    void prepare(Prompter &prompter);

    const QString &workingFolder() const { return settings.workingFolder; }

    QString programFolder;
    bool quietMode = false;
    bool recurseFlag = false;
    bool commitMode = false;
    bool autoAdd = false;

    AppSettings settings;
    Catalogue catalogue;
    ZipListing zipListing;
    IgnoreList ignoreList;
};

// Runs a headless mode and returns the process's exit status.
int runBatchMode(CTarvolendApp &app, const CommandLine &commandLine, Prompter &prompter, std::FILE *out);
