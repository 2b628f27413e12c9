#include "app/CTarvolendApp.h"

#include "app/Prompter.h"
#include "app/Workspace.h"

CTarvolendApp::CTarvolendApp(const QString &programFolder)
    : programFolder(programFolder), ignoreList(programFolder + QStringLiteral("/TLignore.ini"))
{
}

void CTarvolendApp::applyCommandLine(const CommandLine &commandLine)
{
    quietMode = commandLine.quietMode;
    commitMode = commandLine.commitMode;
    autoAdd = commandLine.autoAdd;
}

void CTarvolendApp::prepare(Prompter &prompter)
{
    settings = loadSettings();
    settings.workingFolder = prepareWorkspace(settings.workingFolder, prompter);
    catalogue.datPath = settings.datFolders;
}

QString CTarvolendApp::ignoreFilePath() const { return ignoreList.path(); }

int runBatchMode(CTarvolendApp &app, const CommandLine &commandLine, Prompter &prompter, std::FILE *out)
{
    (void)app;
    (void)prompter;
    switch (commandLine.mode) {
    case CommandLine::Mode::Help: {
        const QByteArray text = helpText();
        std::fwrite(text.constData(), 1, size_t(text.size()), out);
        std::fflush(out);
        return 0;
    }
    case CommandLine::Mode::Audit:
    case CommandLine::Mode::CheckName:
    case CommandLine::Mode::MainWindow:
        break;
    }
    return 0;
}
