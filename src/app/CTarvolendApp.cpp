#include "app/CTarvolendApp.h"

#include "base/Prompter.h"
#include "base/Workspace.h"
#include "audit/AuditCommand.h"
#include "catalogue/BatchDatBuilder.h"
#include "naming/CheckNameCommand.h"

#include <QTextStream>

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

int runBatchMode(CTarvolendApp &app, const CommandLine &commandLine, Prompter &prompter, std::FILE *out)
{
    switch (commandLine.mode) {
    case CommandLine::Mode::Help: {
        const QByteArray text = helpText();
        std::fwrite(text.constData(), 1, size_t(text.size()), out);
        std::fflush(out);
        return 0;
    }
    case CommandLine::Mode::MakeDat:
        return runMakeDat(commandLine.fileArgument, app.programFolder, prompter, app.quietMode);
    case CommandLine::Mode::MakeDats:
        return runMakeDats(commandLine.fileArgument, app.programFolder, app.settings, prompter, app.quietMode);
    case CommandLine::Mode::Audit: {
        QTextStream stream(out);
        stream.setEncoding(QStringConverter::Utf8);
        const int status = runAudit(commandLine.arguments, app.programFolder, prompter, stream, app.quietMode);
        stream.flush();
        return status;
    }
    case CommandLine::Mode::CheckName: {
        const qsizetype at = commandLine.arguments.indexOf(QStringLiteral("-checkname"));
        // The name follows the switch; a missing name checks the empty name.
        const QString name = at >= 0 ? commandLine.arguments.value(at + 1) : commandLine.fileArgument;
        QTextStream stream(out);
        stream.setEncoding(QStringConverter::Utf8);
        const int status = runCheckName(name, prompter, stream);
        stream.flush();
        return status;
    }
    case CommandLine::Mode::MainWindow:
        break;
    }
    return 0;
}
