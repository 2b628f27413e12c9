/*
 * Starts the given executable with its arguments, waits for it to end, and returns its exit code
 * and both output streams.
 */
#include "common/CliRunner.h"

#include <QProcess>

CliResult runCli(const QString &exe, const QStringList &args, const QString &configHome,
                 const QString &workingDirectory)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child's settings store at configHome and drops both display variables, so no
    // display is offered to the child.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(exe, args);
    CliResult result;
    // After two minutes the child is killed and the default result is returned: exitCode -1 with
    // empty output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash also yields -1, so only a normal exit reports the process's own code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
