#include "app/CTarvolendApp.h"
#include "app/CommandLine.h"
#include "app/WindowLauncher.h"
#include "base/ConsolePrompter.h"
#include "base/LocalZone.h"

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
        // Never deleted: the session of a large collection holds a million
        // small allocations, which the system takes back at exit far faster
        // than freeing them one by one. It owns nothing else to release.
        auto *app = new CTarvolendApp(QCoreApplication::applicationDirPath(), prompter);
        app->applyCommandLine(commandLine);
        app->session.prepare();
        const int status = runBatchMode(*app, commandLine, stdout);
#ifdef __SANITIZE_ADDRESS__
        delete app; // the leak checker sees every allocation returned
#endif
        return status;
    }

#ifdef TARVOLEND_GUI
    return WindowLauncher::run(WindowLauncher::programFolder(argc, argv), argc, argv, stderr);
#else
    std::fputs("This build has no desktop window; the batch modes are listed by -help.\n", stderr);
    return 2;
#endif
}
