/*
 * Tests how CommandLine::parse turns an argument list into one mode, three window flags and the
 * requests of some modes. Mode and flag switches are found by case-sensitive substring, but only
 * inside arguments that begin with a dash, so paths and file names holding switch names never
 * select anything; a bare /? also asks for help. Modes are tried in a fixed order and the first
 * match wins, and that order also decides whether later flags are read. The audit, fixdat and fix
 * requests take their options only as whole arguments, take their files and folders from the plain
 * arguments after the mode switch, and give no request when one of these is missing.
 */
#include "app/CommandLine.h"
#include "common/TestUtil.h"

namespace {

struct DispatchCase
{
    // Becomes the test instance's name through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
    const char *label;
    QStringList args;
    CommandLine::Mode mode;
    bool quiet;
    bool commit;
    bool autoAdd;
};

class Dispatch : public ::testing::TestWithParam<DispatchCase>
{
};

TEST_P(Dispatch, FollowsTheTableOrder)
{
    const DispatchCase &c = GetParam();
    // Each row is parsed on its own. All three flags are checked even when the mode ignores them,
    // since some modes must leave them false.
    const CommandLine cl = CommandLine::parse(c.args);
    EXPECT_EQ(cl.mode, c.mode);
    EXPECT_EQ(cl.quietMode, c.quiet);
    EXPECT_EQ(cl.commitMode, c.commit);
    EXPECT_EQ(cl.autoAdd, c.autoAdd);
}

using M = CommandLine::Mode;
// Shared by the rows that pass the quiet switch.
const QString q = QStringLiteral("-quietmode");

// The rows pin the order. Help comes before every other mode. Next is zipup, which always sets
// quiet and returns before commit is read. Makelists wins over mdbupdates and makedat, and
// mdbupdates also returns before the commit flag. Makedat comes after quiet and autoadd are read,
// and wins over audit; fixdat wins over fix, audit over fix, and fix over undo. The file after
// -report is not searched, so "-makedat-?.txt" there leaves the mode Audit. The commit switch is
// spelled -commitMode, and -COMMITMODE does not match it.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    ::testing::Values(
        DispatchCase{"no_arguments_open_the_window", {}, M::MainWindow, false, false, false},
        DispatchCase{"question_mark_wins_over_everything",
                     {QStringLiteral("-audit"), QStringLiteral("a.dat"), QStringLiteral("-?")},
                     M::Help,
                     false,
                     false,
                     false},
        DispatchCase{"help_found_inside_another_switch", {QStringLiteral("-x-helpful")}, M::Help, false, false, false},
        DispatchCase{"slash_question_mark", {QStringLiteral("/?")}, M::Help, false, false, false},
        DispatchCase{"slash_question_mark_inside_a_path_is_a_path",
                     {QStringLiteral("/tmp/a/?")},
                     M::MainWindow,
                     false,
                     false,
                     false},
        DispatchCase{"flags_are_case_sensitive", {QStringLiteral("-COMMITMODE")}, M::MainWindow, false, false, false},
        DispatchCase{"flags_for_the_window",
                     {QStringLiteral("-commitMode"), QStringLiteral("-autoadd"), q},
                     M::MainWindow,
                     true,
                     true,
                     true},
        DispatchCase{"switch_inside_a_path_does_not_count",
                     {QStringLiteral("/tmp/x-quietmode/-makedat")},
                     M::MainWindow,
                     false,
                     false,
                     false},
        DispatchCase{"switch_inside_a_file_name_does_not_count",
                     {QStringLiteral("Game -commitMode -autoadd.zip")},
                     M::MainWindow,
                     false,
                     false,
                     false},
        DispatchCase{
            "zipup_is_always_quiet", {QStringLiteral("-zipUp"), QStringLiteral("*.zip")}, M::ZipUp, true, false, false},
        DispatchCase{"zipup_before_the_commit_flag",
                     {QStringLiteral("-commitMode"), QStringLiteral("-zipup")},
                     M::ZipUp,
                     true,
                     false,
                     false},
        DispatchCase{"makelists_wins_over_mdbupdates_and_makedat",
                     {QStringLiteral("-makedat"), QStringLiteral("-mdbupdates"), QStringLiteral("-makelists")},
                     M::MakeLists,
                     false,
                     false,
                     false},
        DispatchCase{"mdbupdates_ends_before_the_commit_flag",
                     {QStringLiteral("-commitMode"), QStringLiteral("-mdbupdates")},
                     M::MdbUpdates,
                     false,
                     false,
                     false},
        DispatchCase{"makedat_after_the_flags",
                     {QStringLiteral("-autoadd"), QStringLiteral("-makedat"), q},
                     M::MakeDat,
                     true,
                     false,
                     true},
        DispatchCase{
            "makedats", {QStringLiteral("-maked@ts"), QStringLiteral("conf.txt")}, M::MakeDats, false, false, false},
        DispatchCase{"makedat_wins_over_audit",
                     {QStringLiteral("-audit"), QStringLiteral("-makedat")},
                     M::MakeDat,
                     false,
                     false,
                     false},
        DispatchCase{"audit_is_headless",
                     {QStringLiteral("-audit"), QStringLiteral("d.dat"), QStringLiteral("/z")},
                     M::Audit,
                     false,
                     false,
                     false},
        DispatchCase{"checkname",
                     {QStringLiteral("-checkname"), QStringLiteral("Game (1990)(Maker).zip")},
                     M::CheckName,
                     false,
                     false,
                     false},
        DispatchCase{"checkname_of_a_name_holding_a_mode_switch",
                     {QStringLiteral("-checkname"), QStringLiteral("Game -makedat.zip")},
                     M::CheckName,
                     false,
                     false,
                     false},
        DispatchCase{"paths_holding_switch_names_select_nothing",
                     {QStringLiteral("-audit"), QStringLiteral("/c/dos-help"), QStringLiteral("/c/x-zipup-makelists"),
                      QStringLiteral("a-quietmode"), QStringLiteral("b-commitMode-autoadd")},
                     M::Audit,
                     false,
                     false,
                     false},
        DispatchCase{"a_report_file_named_like_a_mode_is_a_file",
                     {QStringLiteral("-audit"), QStringLiteral("d.dat"), QStringLiteral("/z"),
                      QStringLiteral("-report"), QStringLiteral("-makedat-?.txt")},
                     M::Audit,
                     false,
                     false,
                     false},
        DispatchCase{"fixdat_with_paths_holding_other_modes",
                     {QStringLiteral("-fixdat"), QStringLiteral("/x/-audit/d.dat"), QStringLiteral("dos-zipup"),
                      QStringLiteral("o-checkname.dat")},
                     M::FixDat,
                     false,
                     false,
                     false},
        DispatchCase{"fix",
                     {QStringLiteral("-fix"), QStringLiteral("d.dat"), QStringLiteral("/z")},
                     M::Fix,
                     false,
                     false,
                     false},
        DispatchCase{"fixdat_holds_fix_and_wins_over_it",
                     {QStringLiteral("-fix"), QStringLiteral("-fixdat"), QStringLiteral("d.dat")},
                     M::FixDat,
                     false,
                     false,
                     false},
        DispatchCase{"audit_wins_over_fix",
                     {QStringLiteral("-fix"), QStringLiteral("-audit"), QStringLiteral("d.dat")},
                     M::Audit,
                     false,
                     false,
                     false},
        DispatchCase{"undo", {QStringLiteral("-undo")}, M::Undo, false, false, false},
        DispatchCase{"fix_wins_over_undo",
                     {QStringLiteral("-undo"), QStringLiteral("-fix"), QStringLiteral("d.dat"), QStringLiteral("/z")},
                     M::Fix,
                     false,
                     false,
                     false},
        DispatchCase{"checkname_of_a_name_holding_the_help_switch",
                     {QStringLiteral("-checkname"), QStringLiteral("Game -? (1990).zip")},
                     M::CheckName,
                     false,
                     false,
                     false}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(CommandLine, FileArgumentIsTheFirstNonSwitch)
{
    const CommandLine cl =
        CommandLine::parse({QStringLiteral("-quietmode"), QStringLiteral("conf.txt"), QStringLiteral("other")});
    // Switches around it are skipped, and only the first plain argument is kept; "other" is
    // ignored.
    EXPECT_EQ(cl.fileArgument, QStringLiteral("conf.txt"));
}

TEST(CommandLine, SwitchesAreFoundBySubstringInSwitchesOnly)
{
    const CommandLine cl = CommandLine::parse({QStringLiteral("-zipup"), QStringLiteral("-recursed"),
                                               QStringLiteral("/data/-quietmode/*.zip")});
    // contains searches only the switches, by substring, so "-recursed" holds "-recurse".
    EXPECT_TRUE(cl.contains(QStringLiteral("-recurse")));
    // The quiet switch name appears only inside a path, and a path is not a switch.
    EXPECT_FALSE(cl.contains(QStringLiteral("-quietmode")));
    EXPECT_EQ(cl.fileArgument, QStringLiteral("/data/-quietmode/*.zip"));
}

TEST(CommandLine, UndoListsOnlyWithTheWholeListOption)
{
    EXPECT_FALSE(CommandLine::parse({QStringLiteral("-undo")}).undoList);
    // undoList needs "-list" as a whole argument; "-listing" on the next line does not count even
    // though it starts with it.
    EXPECT_TRUE(CommandLine::parse({QStringLiteral("-undo"), QStringLiteral("-list")}).undoList);
    EXPECT_FALSE(CommandLine::parse({QStringLiteral("-undo"), QStringLiteral("-listing")}).undoList);
}

TEST(CommandLine, HelpTextIsExact)
{
    // The text is compared byte for byte, so the line ends must stay CR LF, with blank lines
    // around the heading and one at the end.
    EXPECT_EQ(helpText(),
              QByteArray("\r\nTarvolend command line arguments:\r\n\r\n-zipup\r\n-recursive\r\n"
                         "-makelists\r\n-makedat\r\n-fix DAT FOLDER [-recurse] [-dryrun]\r\n-undo [-list]\r\n\r\n"));
}

} // namespace

TEST(CommandLine, RecurseIsFoundInsideRecursive)
{
    // zipup's recursion flag is found by substring, so "-recursive" sets it through "-recurse".
    EXPECT_TRUE(
        CommandLine::parse({QStringLiteral("-zipup"), QStringLiteral("-recursive"), QStringLiteral("*.zip")}).recurse);
    EXPECT_FALSE(CommandLine::parse({QStringLiteral("-zipup"), QStringLiteral("*.zip")}).recurse);
    // The pattern is the first plain argument, so it becomes the file argument.
    EXPECT_EQ(CommandLine::parse({QStringLiteral("-zipup"), QStringLiteral("*.zip")}).fileArgument, u"*.zip");
}

// Found by gtest next to the request types, to print a failing row.
void PrintTo(const AuditRequest &r, std::ostream *os)
{
    *os << "{dat " << r.dat.toStdString() << ", folder " << r.folder.toStdString() << ", recurse " << r.recurse
        << ", files " << r.files << ", verify " << r.verify << ", report " << r.report.toStdString() << '}';
}

void PrintTo(const FixDatRequest &r, std::ostream *os)
{
    *os << "{dat " << r.dat.toStdString() << ", folder " << r.folder.toStdString() << ", out " << r.out.toStdString()
        << ", recurse " << r.recurse << '}';
}

void PrintTo(const FixRequest &r, std::ostream *os)
{
    *os << "{dat " << r.dat.toStdString() << ", folder " << r.folder.toStdString() << ", recurse " << r.recurse
        << ", dryRun " << r.dryRun << '}';
}

namespace {

struct RequestCase
{
    const char *label;
    QStringList args;
    // Empty when parse must give no audit request, for example when the mode lacks its folder or
    // the mode is not audit.
    std::optional<AuditRequest> audit;
    std::optional<FixDatRequest> fixDat;
};

class Requests : public ::testing::TestWithParam<RequestCase>
{
};

// Options of our own modes are whole arguments; paths are never searched.
TEST_P(Requests, AreReadFromWholeSwitchesAndPlainArguments)
{
    const RequestCase &c = GetParam();
    // Optional equality holds only when both sides are empty or both hold equal requests, so a row
    // fails on a missing request as well as on a wrong field.
    const CommandLine cl = CommandLine::parse(c.args);
    EXPECT_EQ(cl.audit, c.audit);
    EXPECT_EQ(cl.fixDat, c.fixDat);
}

// Shortens the many QString arguments in the rows; the literals are read as UTF-8.
QString s(const char *text) { return QString::fromUtf8(text); }

// AuditRequest's fields run dat, folder, recurse, files, verify, report; the flags are false and
// the report empty when left out. Both -recurse and -recursive set recurse. An option counts only
// as a whole, case-sensitive argument, and it may come before the mode or between its plain
// arguments. The argument after -report is its file even when it looks like a switch. A -report
// with nothing after it, a missing folder or output, or plain arguments placed only before the
// mode all give no request.
INSTANTIATE_TEST_SUITE_P(
    Table, Requests,
    ::testing::Values(
        RequestCase{"audit_with_every_option",
                    {s("-audit"), s("d.dat"), s("/z"), s("-recurse"), s("-files"), s("-verify"), s("-report"),
                     s("r.txt")},
                    AuditRequest{s("d.dat"), s("/z"), true, true, true, s("r.txt")},
                    std::nullopt},
        RequestCase{"options_before_the_mode_and_between_its_arguments",
                    {s("-report"), s("r.txt"), s("-files"), s("-audit"), s("d.dat"), s("-recursive"), s("/z")},
                    AuditRequest{s("d.dat"), s("/z"), true, true, false, s("r.txt")},
                    std::nullopt},
        RequestCase{"paths_holding_every_option_name_are_paths",
                    {s("-audit"), s("/c/dos-files/x-recurse.dat"), s("/c/a-verify/r-report/x-recursive")},
                    AuditRequest{s("/c/dos-files/x-recurse.dat"), s("/c/a-verify/r-report/x-recursive")},
                    std::nullopt},
        RequestCase{"a_mode_switch_inside_a_file_name",
                    {s("-audit"), s("Game -makedat.zip"), s("Folder -fixdat -?")},
                    AuditRequest{s("Game -makedat.zip"), s("Folder -fixdat -?")},
                    std::nullopt},
        RequestCase{"an_option_is_not_found_inside_a_longer_switch",
                    {s("-audit"), s("d.dat"), s("/z"), s("-recursex"), s("-filesx"), s("-x-verify"), s("-reports"),
                     s("r.txt")},
                    AuditRequest{s("d.dat"), s("/z")},
                    std::nullopt},
        RequestCase{"options_are_case_sensitive",
                    {s("-audit"), s("d.dat"), s("/z"), s("-RECURSE"), s("-Files"), s("-VERIFY")},
                    AuditRequest{s("d.dat"), s("/z")},
                    std::nullopt},
        RequestCase{"the_report_file_may_look_like_a_switch",
                    {s("-audit"), s("d.dat"), s("/z"), s("-report"), s("-files")},
                    AuditRequest{s("d.dat"), s("/z"), false, false, false, s("-files")},
                    std::nullopt},
        RequestCase{
            "report_without_its_file", {s("-audit"), s("d.dat"), s("/z"), s("-report")}, std::nullopt, std::nullopt},
        RequestCase{"audit_without_its_folder", {s("-audit"), s("d.dat"), s("-recurse")}, std::nullopt, std::nullopt},
        RequestCase{"arguments_before_the_mode_are_not_its_own",
                    {s("d.dat"), s("/z"), s("-audit")},
                    std::nullopt,
                    std::nullopt},
        RequestCase{"fixdat_with_recurse",
                    {s("-fixdat"), s("d.dat"), s("/z"), s("fix.xml"), s("-recurse")},
                    std::nullopt,
                    FixDatRequest{s("d.dat"), s("/z"), s("fix.xml"), true}},
        RequestCase{"fixdat_folder_named_x_recurse_is_walked_flat",
                    {s("-fixdat"), s("d.dat"), s("/c/x-recurse"), s("out-recursive.dat"), s("-recursex")},
                    std::nullopt,
                    FixDatRequest{s("d.dat"), s("/c/x-recurse"), s("out-recursive.dat"), false}},
        RequestCase{"fixdat_without_its_output", {s("-fixdat"), s("d.dat"), s("/z")}, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(CommandLine, ZipUpRecursionIsFoundBySubstringInSwitchesOnly)
{
    // Here recursion is found by substring: "-recursed" holds "-recurse" and sets it for zipup,
    // unlike the whole-argument options of the request modes.
    EXPECT_TRUE(CommandLine::parse({s("-zipup"), s("-recursed"), s("*.zip")}).recurse);
    const CommandLine inPath = CommandLine::parse({s("-zipup"), s("/data/x-recurse/*.zip")});
    // A path holding "-recurse" is not a switch, so recursion stays off and the path becomes the
    // file argument.
    EXPECT_FALSE(inPath.recurse);
    EXPECT_EQ(inPath.fileArgument, s("/data/x-recurse/*.zip"));
}

TEST(CommandLine, FixRequestsTakeWholeOptionsAnywhere)
{
    // FixRequest's fields run dat, folder, recurse, dryRun. -dryrun may come before the mode and
    // -recursive between its arguments. "/c/x-dryrun" is taken as the folder, while "-dryrunx" and
    // "-Recurse" are not exact whole options and are ignored. A -dryrun in the folder's place
    // leaves no request.
    const struct
    {
        QStringList args;
        std::optional<FixRequest> fix;
    } cases[] = {
        {{s("-fix"), s("d.dat"), s("/z")}, FixRequest{s("d.dat"), s("/z")}},
        {{s("-dryrun"), s("-fix"), s("d.dat"), s("-recursive"), s("/z")}, FixRequest{s("d.dat"), s("/z"), true, true}},
        {{s("-fix"), s("d.dat"), s("/c/x-dryrun"), s("-dryrunx"), s("-Recurse")},
         FixRequest{s("d.dat"), s("/c/x-dryrun")}},
        {{s("-fix"), s("d.dat"), s("-dryrun")}, std::nullopt},
    };
    // The joined arguments name each failing row, since the loop has no other label for it.
    for (const auto &c : cases)
        EXPECT_EQ(CommandLine::parse(c.args).fix, c.fix) << c.args.join(u' ').toStdString();
}

TEST(CommandLine, ChecknameTakesTheArgumentAfterIt)
{
    // The argument after -checkname is taken as it is, leading dash included, and the -quietmode
    // before it does not change that.
    EXPECT_EQ(CommandLine::parse({s("-quietmode"), s("-checkname"), s("-Game (1990).zip")}).checkName,
              s("-Game (1990).zip"));
    // With nothing after -checkname, the name is empty.
    EXPECT_EQ(CommandLine::parse({s("-checkname")}).checkName, QString());
}

} // namespace
