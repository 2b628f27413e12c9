#include "app/CommandLine.h"

using namespace Qt::StringLiterals;

namespace {

// The arguments sorted once: each is a switch, an option's value or a plain
// argument (a file name or a path).
struct Arguments
{
    enum class Kind { Switch, Value, Plain };

    explicit Arguments(const QStringList &list) : all(list)
    {
        kinds.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            // On Linux '/' starts a path, so only '-' marks a switch.
            const bool afterValueOption = i > 0 && kinds[i - 1] == Kind::Switch && takesValue(list[i - 1]);
            if (afterValueOption)
                kinds << Kind::Value;
            else if (list[i].startsWith(u'-'))
                kinds << Kind::Switch;
            else
                kinds << Kind::Plain;
        }
    }

    static bool takesValue(const QString &arg) { return arg == u"-report"_s || arg == u"-checkname"_s; }

    // The first switch holding text, found as the mode switches are.
    qsizetype switchHolding(const QString &text) const
    {
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (kinds[i] == Kind::Switch && all[i].contains(text))
                return i;
        }
        return -1;
    }

    bool hasOption(const QString &option) const
    {
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (kinds[i] == Kind::Switch && all[i] == option)
                return true;
        }
        return false;
    }

    // The value after the first whole option; nullopt when it is not given
    // or has no value.
    std::optional<QString> valueOf(const QString &option) const
    {
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (kinds[i] == Kind::Switch && all[i] == option)
                return i + 1 < all.size() ? std::optional<QString>(all[i + 1]) : std::nullopt;
        }
        return std::nullopt;
    }

    QStringList plainAfter(qsizetype at) const
    {
        QStringList plain;
        for (qsizetype i = at + 1; i < all.size(); ++i) {
            if (kinds[i] == Kind::Plain)
                plain << all[i];
        }
        return plain;
    }

    const QStringList &all;
    QList<Kind> kinds;
};

// The help text offers "-recursive", which does not hold "-recurse".
bool recurseOption(const Arguments &args) { return args.hasOption(u"-recurse"_s) || args.hasOption(u"-recursive"_s); }

std::optional<AuditRequest> auditRequest(const Arguments &args)
{
    const QStringList plain = args.plainAfter(args.switchHolding(u"-audit"_s));
    AuditRequest request;
    if (args.hasOption(u"-report"_s)) {
        const std::optional<QString> report = args.valueOf(u"-report"_s);
        if (!report)
            return std::nullopt;
        request.report = *report;
    }
    if (plain.size() < 2)
        return std::nullopt;
    request.dat = plain[0];
    request.folder = plain[1];
    request.recurse = recurseOption(args);
    request.files = args.hasOption(u"-files"_s);
    request.verify = args.hasOption(u"-verify"_s);
    return request;
}

std::optional<FixDatRequest> fixDatRequest(const Arguments &args)
{
    const QStringList plain = args.plainAfter(args.switchHolding(u"-fixdat"_s));
    if (plain.size() < 3)
        return std::nullopt;
    return FixDatRequest{plain[0], plain[1], plain[2], recurseOption(args)};
}

std::optional<FixRequest> fixRequest(const Arguments &args)
{
    const QStringList plain = args.plainAfter(args.switchHolding(u"-fix"_s));
    if (plain.size() < 2)
        return std::nullopt;
    return FixRequest{plain[0], plain[1], recurseOption(args), args.hasOption(u"-dryrun"_s)};
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine cl;
    cl.arguments = arguments;
    const Arguments args(cl.arguments);
    QStringList switches;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (args.kinds[i] == Arguments::Kind::Switch)
            switches << arguments[i];
        else if (args.kinds[i] == Arguments::Kind::Plain && cl.fileArgument.isEmpty())
            cl.fileArgument = arguments[i];
    }
    cl.switches = switches.join(u' ');

    // The table's order: a test that ends in "exit" stops the dispatch, so
    // "-?" wins over everything and the flags after a batch mode stay unset.
    if (cl.contains(u"-help"_s) || cl.contains(u"-?"_s) || arguments.contains(u"/?"_s)) {
        cl.mode = Mode::Help;
        return cl;
    }
    if (cl.contains(u"-quietmode"_s))
        cl.quietMode = true;
    if (cl.contains(u"-zipup"_s) || cl.contains(u"-zipUp"_s)) {
        // Zip-up runs quietly whether or not it was asked to; its -recurse is
        // the table's, found by substring ("-recursive" does not hold it).
        cl.quietMode = true;
        cl.recurse = cl.contains(u"-recurse"_s) || cl.contains(u"-recursive"_s);
        cl.mode = Mode::ZipUp;
        return cl;
    }
    if (cl.contains(u"-makelists"_s)) {
        cl.mode = Mode::MakeLists;
        return cl;
    }
    if (cl.contains(u"-mdbupdates"_s)) {
        cl.mode = Mode::MdbUpdates;
        return cl;
    }
    if (cl.contains(u"-commitMode"_s))
        cl.commitMode = true;
    if (cl.contains(u"-autoadd"_s))
        cl.autoAdd = true;
    if (cl.contains(u"-makedat"_s)) {
        cl.mode = Mode::MakeDat;
        return cl;
    }
    if (cl.contains(u"-maked@ts"_s)) {
        cl.mode = Mode::MakeDats;
        return cl;
    }
    // Our own headless modes come after the table's switches.
    if (cl.contains(u"-audit"_s)) {
        cl.mode = Mode::Audit;
        cl.audit = auditRequest(args);
        return cl;
    }
    if (cl.contains(u"-checkname"_s)) {
        cl.mode = Mode::CheckName;
        // The name follows the switch; a missing name checks the empty name.
        cl.checkName = args.hasOption(u"-checkname"_s) ? args.valueOf(u"-checkname"_s).value_or(QString())
                                                       : cl.fileArgument;
        return cl;
    }
    if (cl.contains(u"-fixdat"_s)) {
        cl.mode = Mode::FixDat;
        cl.fixDat = fixDatRequest(args);
        return cl;
    }
    // After "-fixdat", which holds it.
    if (cl.contains(u"-fix"_s)) {
        cl.mode = Mode::Fix;
        cl.fix = fixRequest(args);
        return cl;
    }
    if (cl.contains(u"-undo"_s)) {
        cl.mode = Mode::Undo;
        cl.undoList = args.hasOption(u"-list"_s);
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
                             "-fix DAT FOLDER [-recurse] [-dryrun]\r\n"
                             "-undo [-list]\r\n"
                             "\r\n");
}

QString usageText(CommandLine::Mode mode)
{
    switch (mode) {
    case CommandLine::Mode::Audit:
        return u"Usage: -audit DAT FOLDER [-recurse] [-files] [-verify] [-report FILE]"_s;
    case CommandLine::Mode::FixDat:
        return u"Usage: -fixdat DAT FOLDER OUT [-recurse]"_s;
    case CommandLine::Mode::Fix:
        return u"Usage: -fix DAT FOLDER [-recurse] [-dryrun]"_s;
    default:
        return QString();
    }
}
