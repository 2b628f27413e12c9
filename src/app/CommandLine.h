#pragma once

#include "core/AuditCommand.h"
#include "core/FixCommand.h"
#include "core/FixDatCommand.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for, read once for every mode.
//
// A switch is an argument that begins with "-" (plus "/?" as a whole
// argument); a file name or a path is never searched, so "Game -makedat.zip"
// or a folder "dos-files" selects nothing. The modes and the flags
// -quietmode, -commitMode and -autoadd are found by case-sensitive substring
// search in the switches, in a fixed order. The options of our own modes
// (-recurse, -recursive, -files, -verify, -report, -dryrun, -list) count only as whole
// arguments, case-sensitively: "-recursex" is not "-recurse". "-fix" is
// found in every switch that holds it but not "-fixdat". The argument
// after "-report" or "-checkname" is that option's value, never a switch.
struct CommandLine
{
    enum class Mode {
        MainWindow,
        Help,
        ZipUp,
        MakeLists,
        MdbUpdates,
        MakeDat,
        MakeDats,
        Audit,
        CheckName,
        FixDat,
        Fix,
        Undo
    };

    QStringList arguments; // without the program name
    QString switches;      // the switches, joined by blanks
    QString fileArgument;  // first argument that is neither a switch nor an option's value

    Mode mode = Mode::MainWindow;
    bool quietMode = false;
    bool commitMode = false;
    bool autoAdd = false;
    bool recurse = false; // zip-up's "-recurse", found by substring as the table's switches are

    // The request of an -audit, -fixdat or -fix mode; empty when an argument
    // it needs is missing (a usage error).
    std::optional<AuditRequest> audit;
    std::optional<FixDatRequest> fixDat;
    std::optional<FixRequest> fix;
    bool undoList = false; // "-undo -list": the runs, nothing undone
    QString checkName;     // the name -checkname parses

    bool contains(const QString &switchText) const { return switches.contains(switchText); }

    static CommandLine parse(const QStringList &arguments);
};

// The help text, byte for byte.
QByteArray helpText();

// The one line a mode's missing argument is answered with.
QString usageText(CommandLine::Mode mode);
