#include "app/WindowLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

void report(std::FILE *errors, const QString &reason)
{
    std::fprintf(errors, "Cannot open the window: %s\n", reason.toLocal8Bit().constData());
}

} // namespace

QString WindowLauncher::moduleFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("tarvolend-window.dll");
#else
    return QStringLiteral("tarvolend-window.so");
#endif
}

QString WindowLauncher::programFolder(int argc, char **argv)
{
    // The application may take arguments out of the list it is given: it gets
    // a copy, so the window's own application sees the command line whole.
    std::vector<char *> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    QCoreApplication probe(count, arguments.data());
    // The link in bin/ resolved: the module sits beside the real program.
    return QCoreApplication::applicationDirPath();
}

int WindowLauncher::run(const QString &folder, int &argc, char **argv, std::FILE *errors)
{
    const QString path = folder + u'/' + moduleFileName();
    // Qt would go on to try other spellings of a missing file and report the
    // last one: a missing module is named as it is looked for.
    if (!QFileInfo::exists(path)) {
        report(errors, path + QStringLiteral(": cannot open shared object file: ")
                           + QString::fromLocal8Bit(std::strerror(ENOENT)));
        return 2;
    }
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!module.load()) {
        report(errors, module.errorString());
        return 2;
    }
    using Entry = int (*)(int *, char **);
    const auto entry = reinterpret_cast<Entry>(module.resolve("tarvolendRunWindow"));
    if (!entry) {
        report(errors, module.errorString());
        return 2;
    }
    // The module stays loaded until exit (QLibrary unloads only when asked):
    // Qt may still run its clean-up.
    return entry(&argc, argv);
}
