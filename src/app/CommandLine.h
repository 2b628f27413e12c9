#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Switches are found by case-sensitive
// substring search, in a fixed order. Only arguments that begin with "-" are searched (plus "/?" as a
// whole argument): a file name or a path never selects a mode or sets a flag.
struct CommandLine
{
    enum class Mode { MainWindow, Help, ZipUp, MakeLists, MdbUpdates, MakeDat, MakeDats, Audit, CheckName, FixDat };

    QStringList arguments; // without the program name
    QString switches;      // the arguments that begin with "-", joined by blanks
    QString fileArgument;  // first argument that is not a switch

    Mode mode = Mode::MainWindow;
    bool quietMode = false;
    bool commitMode = false;
    bool autoAdd = false;
    bool recurse = false; // "-recurse" or "-recursive"

    bool contains(const QString &switchText) const { return switches.contains(switchText); }

    static CommandLine parse(const QStringList &arguments);
};

// The help text, byte for byte.
QByteArray helpText();
