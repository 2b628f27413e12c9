#include "app/CTarvolendApp.h"
#include "app/CommandLine.h"
#include "base/ConsolePrompter.h"
#include "base/LocalZone.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#ifdef TARVOLEND_GUI
#include <dlfcn.h>

namespace {

// The window module sits beside the program (the link in bin/ resolved).
int openWindow(int &argc, char **argv)
{
    const QString folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    const QByteArray module = QFile::encodeName(folder + QStringLiteral("/tarvolend-window.so"));
    void *handle = dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "Cannot open the window: %s\n", dlerror());
        return 2;
    }
    using Entry = int (*)(int *, char **);
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "tarvolendRunWindow"));
    if (!entry) {
        std::fprintf(stderr, "Cannot open the window: %s\n", dlerror());
        return 2;
    }
    // The module stays loaded until exit: Qt may still run its clean-up.
    return entry(&argc, argv);
}

} // namespace
#endif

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
    return openWindow(argc, argv);
#else
    std::fputs("This build has no desktop window; the batch modes are listed by -help.\n", stderr);
    return 2;
#endif
}
