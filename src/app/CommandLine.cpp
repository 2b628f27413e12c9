#include "app/CommandLine.h"

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine cl;
    cl.arguments = arguments;
    cl.whole = arguments.join(u' ');
    for (const QString &arg : arguments) {
        // On Linux '/' starts a path, so only '-' marks a switch.
        if (!arg.startsWith(u'-')) {
            cl.fileArgument = arg;
            break;
        }
    }

    // The table's order: a test that ends in "exit" stops the dispatch, so
    // "-?" wins over everything and the flags after a batch mode stay unset.
    if (cl.contains(QStringLiteral("-help")) || cl.contains(QStringLiteral("-?")) || cl.contains(QStringLiteral("/?"))) {
        cl.mode = Mode::Help;
        return cl;
    }
    if (cl.contains(QStringLiteral("-quietmode")))
        cl.quietMode = true;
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
