#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// Runs the real executable with its own settings folder and captures its output.
struct CliResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CliResult runCli(const QString &exe, const QStringList &args, const QString &configHome,
                 const QString &workingDirectory = QString());
