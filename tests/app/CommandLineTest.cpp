#include "app/CommandLine.h"
#include "common/TestUtil.h"

namespace {

struct DispatchCase
{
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
    const CommandLine cl = CommandLine::parse(c.args);
    EXPECT_EQ(cl.mode, c.mode);
    EXPECT_EQ(cl.quietMode, c.quiet);
    EXPECT_EQ(cl.commitMode, c.commit);
    EXPECT_EQ(cl.autoAdd, c.autoAdd);
}

using M = CommandLine::Mode;
const QString q = QStringLiteral("-quietmode");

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
    EXPECT_EQ(cl.fileArgument, QStringLiteral("conf.txt"));
}

TEST(CommandLine, SwitchesAreFoundBySubstringInSwitchesOnly)
{
    const CommandLine cl = CommandLine::parse({QStringLiteral("-zipup"), QStringLiteral("-recursed"),
                                               QStringLiteral("/data/-quietmode/*.zip")});
    EXPECT_TRUE(cl.contains(QStringLiteral("-recurse")));
    EXPECT_FALSE(cl.contains(QStringLiteral("-quietmode")));
    EXPECT_EQ(cl.fileArgument, QStringLiteral("/data/-quietmode/*.zip"));
}

TEST(CommandLine, HelpTextIsExact)
{
    EXPECT_EQ(helpText(), QByteArray("\r\nTarvolend command line arguments:\r\n\r\n-zipup\r\n-recursive\r\n"
                                     "-makelists\r\n-makedat\r\n\r\n"));
}

} // namespace

TEST(CommandLine, RecurseIsFoundInsideRecursive)
{
    EXPECT_TRUE(
        CommandLine::parse({QStringLiteral("-zipup"), QStringLiteral("-recursive"), QStringLiteral("*.zip")}).recurse);
    EXPECT_FALSE(CommandLine::parse({QStringLiteral("-zipup"), QStringLiteral("*.zip")}).recurse);
    EXPECT_EQ(CommandLine::parse({QStringLiteral("-zipup"), QStringLiteral("*.zip")}).fileArgument, u"*.zip");
}
