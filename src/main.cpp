#include "app/CTarvolendApp.h"
#include "app/CommandLine.h"
#include "base/ConsolePrompter.h"
#include "base/LocalZone.h"

#ifdef TARVOLEND_GUI
#include "ui/CTarvolendDlg.h"
#include "ui/QtPrompter.h"

#include <QApplication>
#endif

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    pinLocalZoneFile();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments);

    // Batch modes run headless: no display is needed for them.
    if (commandLine.mode != CommandLine::Mode::MainWindow) {
        QCoreApplication qapp(argc, argv);
        ConsolePrompter prompter;
        CTarvolendApp app(QCoreApplication::applicationDirPath(), prompter);
        app.applyCommandLine(commandLine);
        app.session.prepare();
        return runBatchMode(app, commandLine, stdout);
    }

#ifdef TARVOLEND_GUI
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvolend"));
    QApplication::setDesktopFileName(QStringLiteral("tarvolend"));
    QtPrompter prompter;
    CTarvolendApp app(QCoreApplication::applicationDirPath(), prompter);
    app.applyCommandLine(commandLine);
    app.session.prepare();
    CTarvolendDlg window(app.session, prompter);
    prompter.setParent(&window);
    window.exec();
    return 0;
#else
    std::fputs("This build has no desktop window; the batch modes are listed by -help.\n", stderr);
    return 2;
#endif
}
