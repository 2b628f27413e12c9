/*
 * Tests for WindowLauncher. run() is given a folder and an error stream; when the window module in
 * that folder will not load, it returns 2 and writes one line naming the module path and the
 * reason. programFolder() finds the executable's folder without leaving a QCoreApplication behind
 * and without touching argv. ErrorStream catches the launcher's error output in a temporary file,
 * which text() reads back.
 */
#include "app/WindowLauncher.h"
#include "common/TestUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// What the launcher said on its error stream.
class ErrorStream
{
public:
    // std::tmpfile gives an anonymous file that is removed when closed, and the fclose deleter
    // closes it when the ErrorStream goes.
    ErrorStream() : m_file(std::tmpfile(), &std::fclose) {}
    std::FILE *get() const { return m_file.get(); }
    QByteArray text() const
    {
        // The flush pushes out bytes the launcher left buffered. Rewinding means each call returns
        // everything written so far, not only the newest text.
        std::fflush(m_file.get());
        std::rewind(m_file.get());
        QByteArray out;
        char buffer[512];
        while (const size_t n = std::fread(buffer, 1, sizeof buffer, m_file.get()))
            out.append(buffer, qsizetype(n));
        return out;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> m_file;
};

// argv lives in local writable arrays and ends in nullptr, the way main's does, because run takes
// non-const char pointers.
int runFrom(const QString &folder, ErrorStream &errors)
{
    char name[] = "tarvolend";
    char *argv[] = {name, nullptr};
    int argc = 1;
    return WindowLauncher::run(folder, argc, argv, errors.get());
}

TEST(WindowLauncher, AMissingModuleIsNamedWithTheReason)
{
    QTemporaryDir folder;
    ErrorStream errors;
    EXPECT_EQ(runFrom(folder.path(), errors), 2);
    // The expected path is the folder plus moduleFileName(), encoded the way file names are, so it
    // matches the path the launcher reports.
    const QString module = folder.path() + u'/' + WindowLauncher::moduleFileName();
    EXPECT_EQ(errors.text(), QByteArray("Cannot open the window: ") + QFile::encodeName(module)
                                 + QByteArray(": cannot open shared object file: No such file or directory\n"));
}

TEST(WindowLauncher, AModuleThatIsNoLibraryIsRefused)
{
    QTemporaryDir folder;
    testutil::writeFile(folder.path() + u'/' + WindowLauncher::moduleFileName(), "not a library");
    ErrorStream errors;
    EXPECT_EQ(runFrom(folder.path(), errors), 2);
    const QByteArray text = errors.text();
    // Only the fixed prefix and the final newline are checked, so the loader's reason text is not
    // pinned.
    EXPECT_TRUE(text.startsWith("Cannot open the window: ")) << text.constData();
    EXPECT_TRUE(text.endsWith('\n'));
}

// The window makes its own application object: the one asked for the folder
// must be gone by then, and the arguments the window gets left whole.
TEST(WindowLauncher, FindsTheProgramFolderAndLeavesNoApplicationBehind)
{
    // With no application object at the start, the check after programFolder shows that any object
    // it created was gone again before it returned.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    char name[] = "tarvolend";
    char style[] = "-style";
    char *argv[] = {name, style, nullptr};
    const QString folder = WindowLauncher::programFolder(2, argv);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    // The pointer is compared, not the text, so removing or reordering the entry would fail here.
    EXPECT_EQ(argv[1], style);
#ifdef Q_OS_LINUX
    EXPECT_EQ(folder, QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path());
#else
    EXPECT_TRUE(QFileInfo(folder).isDir());
#endif
}

} // namespace
