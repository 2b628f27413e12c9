#include "app/CommandLine.h"

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine cl;
    cl.arguments = arguments;
    // On Linux '/' starts a path, so only '-' marks a switch. A name such as
    // "Game -makedat.zip" handed to -checkname is not searched at all.
    QStringList switches;
    for (const QString &arg : arguments) {
        if (arg.startsWith(u'-'))
            switches << arg;
        else if (cl.fileArgument.isEmpty())
            cl.fileArgument = arg;
    }
    cl.switches = switches.join(u' ');

    // The table's order: a test that ends in "exit" stops the dispatch, so
    // "-?" wins over everything and the flags after a batch mode stay unset.
    if (cl.contains(QStringLiteral("-help")) || cl.contains(QStringLiteral("-?"))
        || arguments.contains(QStringLiteral("/?"))) {
        cl.mode = Mode::Help;
        return cl;
    }
    if (cl.contains(QStringLiteral("-quietmode")))
        cl.quietMode = true;
    // "-recursive" is what the help text offers; it does not contain "-recurse".
    cl.recurse = cl.contains(QStringLiteral("-recurse")) || cl.contains(QStringLiteral("-recursive"));
    if (cl.contains(QStringLiteral("-zipup")) || cl.contains(QStringLiteral("-zipUp"))) {
        // Zip-up runs quietly whether or not it was asked to.
        cl.quietMode = true;
        cl.mode = Mode::ZipUp;
        return cl;
    }
    if (cl.contains(QStringLiteral("-makelists"))) {
        cl.mode = Mode::MakeLists;
        return cl;
    }
    if (cl.contains(QStringLiteral("-mdbupdates"))) {
        cl.mode = Mode::MdbUpdates;
        return cl;
    }
    if (cl.contains(QStringLiteral("-commitMode")))
        cl.commitMode = true;
    if (cl.contains(QStringLiteral("-autoadd")))
        cl.autoAdd = true;
    if (cl.contains(QStringLiteral("-makedat"))) {
        cl.mode = Mode::MakeDat;
        return cl;
    }
    if (cl.contains(QStringLiteral("-maked@ts"))) {
        cl.mode = Mode::MakeDats;
        return cl;
    }
    // Our own headless modes come after the table's switches.
    if (cl.contains(QStringLiteral("-audit"))) {
        cl.mode = Mode::Audit;
        return cl;
    }
    if (cl.contains(QStringLiteral("-checkname"))) {
        cl.mode = Mode::CheckName;
        return cl;
    }
    if (cl.contains(QStringLiteral("-fixdat"))) {
        cl.mode = Mode::FixDat;
        return cl;
    }
    return cl;
}

QByteArray helpText()
{
    return QByteArrayLiteral("\r\nTarvolend command line arguments:\r\n"
                             "\r\n"
                             "-zipup\r\n"
                             "-recursive\r\n"
                             "-makelists\r\n"
                             "-makedat\r\n"
                             "\r\n");
}
