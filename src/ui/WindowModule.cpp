// The window's entry point. It lives in a module of its own, loaded only when
// the window opens, so the batch modes never load Qt's widget and graphics
// libraries: a batch run starts in about half the time.

#include "app/CTarvolendApp.h"
#include "app/CommandLine.h"
#include "ui/CTarvolendDlg.h"
#include "ui/QtPrompter.h"

#include <QApplication>

extern "C" Q_DECL_EXPORT int tarvolendRunWindow(int *argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < *argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments);

    QApplication qapp(*argc, argv);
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
}
