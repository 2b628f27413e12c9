#include "app/CTarvolendApp.h"
#include "app/CommandLine.h"
#include "base/ConsolePrompter.h"
#include "base/LocalZone.h"
#include "ui/CTarvolendDlg.h"
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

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
        CTarvolendApp app(QCoreApplication::applicationDirPath());
        app.applyCommandLine(commandLine);
        app.prepare(prompter);
        return runBatchMode(app, commandLine, prompter, stdout);
    }

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvolend"));
    QApplication::setDesktopFileName(QStringLiteral("tarvolend"));
    QtPrompter prompter;
    CTarvolendApp app(QCoreApplication::applicationDirPath());
    app.applyCommandLine(commandLine);
    app.prepare(prompter);
    CTarvolendDlg window(app, prompter);
    prompter.setParent(&window);
    window.exec();
    return 0;
}
