/*
 * Holds the curation session and runs one non-window command-line mode against it, writing the
 * report to the given C stream. runBatchMode picks the routine for the mode. Modes that print text
 * wrap out in a UTF-8 QTextStream and flush it before returning the routine's status. Modes that
 * need parsed options warn with the usage text and return 2 when those options are absent. The
 * MainWindow mode does nothing here and returns 0.
 */
#include "app/CTarvolendApp.h"

#include "base/Prompter.h"
#include "catalogue/BatchDatBuilder.h"
#include "core/AuditCommand.h"
#include "core/DatabaseCommands.h"
#include "core/FixCommand.h"
#include "core/FixDatCommand.h"
#include "core/UndoCommand.h"
#include "core/ZipListCommands.h"
#include "naming/CheckNameCommand.h"

#include <QTextStream>

CTarvolendApp::CTarvolendApp(const QString &programFolder, Prompter &prompter) : session(programFolder, prompter) {}

void CTarvolendApp::applyCommandLine(const CommandLine &commandLine)
{
    // runBatchMode reads quietMode from these flags, so the command line takes effect only if it
    // is applied before that call.
    session.flags().quietMode = commandLine.quietMode;
    session.flags().commitMode = commandLine.commitMode;
    session.flags().autoAdd = commandLine.autoAdd;
}

int runBatchMode(CTarvolendApp &app, const CommandLine &commandLine, std::FILE *out)
{
    CurationSession &session = app.session;
    Prompter &prompter = session.prompter();
    switch (commandLine.mode) {
    case CommandLine::Mode::Help: {
        const QByteArray text = helpText();
        // The help text is written as raw bytes straight to out, without passing through a
        // QTextStream, and is flushed at once.
        std::fwrite(text.constData(), 1, size_t(text.size()), out);
        std::fflush(out);
        return 0;
    }
    case CommandLine::Mode::ZipUp:
    case CommandLine::Mode::MakeLists:
    case CommandLine::Mode::MdbUpdates: {
        QTextStream stream(out);
        // Each text mode writes UTF-8 whatever the system's locale.
        stream.setEncoding(QStringConverter::Utf8);
        int status = 0;
        if (commandLine.mode == CommandLine::Mode::ZipUp)
            status = runZipUpMode(session, commandLine.fileArgument, commandLine.recurse, stream);
        else if (commandLine.mode == CommandLine::Mode::MakeLists)
            status = runMakeListsMode(session, stream);
        else
            status = runMdbUpdatesMode(session, stream);
        // Flushing before returning means everything the mode wrote has reached out by the time
        // the status is handed back.
        stream.flush();
        return status;
    }
    case CommandLine::Mode::MakeDat:
        return runMakeDat(commandLine.fileArgument, session.programFolder(), prompter, session.flags().quietMode);
    case CommandLine::Mode::MakeDats:
        return runMakeDats(commandLine.fileArgument, session.programFolder(), session.settings(), prompter,
                           session.flags().quietMode);
    case CommandLine::Mode::Audit:
    case CommandLine::Mode::FixDat: {
        const bool audit = commandLine.mode == CommandLine::Mode::Audit;
        // For example, Audit mode without parsed audit options gives the usage warning and status
        // 2, and nothing is written to out.
        if (audit ? !commandLine.audit : !commandLine.fixDat) {
            prompter.warning(usageText(commandLine.mode));
            return 2;
        }
        QTextStream stream(out);
        stream.setEncoding(QStringConverter::Utf8);
        const int status = audit ? runAudit(session, *commandLine.audit, stream)
                                 : runFixDat(session, *commandLine.fixDat, stream);
        stream.flush();
        return status;
    }
    case CommandLine::Mode::Fix: {
        if (!commandLine.fix) {
            prompter.warning(usageText(commandLine.mode));
            return 2;
        }
        QTextStream stream(out);
        stream.setEncoding(QStringConverter::Utf8);
        // Fix records its work in the session's journal, the same journal that Undo lists and
        // unwinds.
        const int status = runFix(session, *commandLine.fix, session.journal(), stream);
        stream.flush();
        return status;
    }
    case CommandLine::Mode::Undo: {
        QTextStream stream(out);
        stream.setEncoding(QStringConverter::Utf8);
        // undoList selects listing the journal's runs instead of undoing the last one.
        const int status = commandLine.undoList ? listRuns(session.journal(), stream)
                                                : undoLastRun(session.journal(), stream, prompter);
        stream.flush();
        return status;
    }
    case CommandLine::Mode::CheckName: {
        QTextStream stream(out);
        stream.setEncoding(QStringConverter::Utf8);
        const int status = runCheckName(commandLine.checkName, prompter, stream);
        stream.flush();
        return status;
    }
    case CommandLine::Mode::MainWindow:
        // MainWindow does nothing here and falls through to status 0.
        break;
    }
    return 0;
}
