#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Switches are found by case-sensitive
// substring search in the whole command line, in a fixed order, so
// "-recursive" also counts as "-recurse" and a switch inside a path counts too.
struct CommandLine
{
    enum class Mode { MainWindow, Help, MakeDat, MakeDats, Audit, CheckName };

    QStringList arguments;  // without the program name
    QString whole;          // the arguments joined by blanks
    QString fileArgument;   // first argument that is not a switch

    Mode mode = Mode::MainWindow;
    bool quietMode = false;
    bool commitMode = false;
    bool autoAdd = false;

    bool contains(const QString &switchText) const { return whole.contains(switchText); }

    static CommandLine parse(const QStringList &arguments);
};

// The help text, byte for byte.
QByteArray helpText();
