/*
 * Runs runAudit end to end. SetUp writes a collection folder, a DAT and an ignore list, and each
 * run goes through a quiet CurationSession whose scripted prompter collects the warnings. Each
 * test compares the rows written to a QTextStream with expected text and the warnings with
 * expected messages. A parameterised suite feeds refused DATs and checks the exit status: 2 when
 * the DAT is refused, and 1 when a report file cannot be created. Other tests cover escaping
 * control characters in names and the thread on which the DAT's warnings are told.
 */
#include "audit/AuditCollection.h"
#include "base/SilentPrompter.h"

#include "common/ScriptedPrompter.h"
#include "core/AuditCommand.h"
#include "core/CurationSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace auditcollection;
using Kind = ScriptedPrompter::Kind;

// m_dir holds the collection and the DAT; m_program is the program folder handed to the session,
// where the ignore list is looked for.
class AuditCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeCollection(collection()));
        testutil::writeFile(datPath(), dat());
        // The ignore list sits in the program folder, not beside the DAT.
        // MissingIgnoreFileWarnsAndAuditsOn loses it by passing an empty folder instead.
        testutil::writeFile(m_program.path() + QStringLiteral("/TLignore.ini"), ignoreFile());
    }

    QString collection() const { return m_dir.path() + QStringLiteral("/zips"); }
    // The exact warning for BAD.ZIP in the written collection. Tests that expect other warnings
    // see it after them.
    QString badZipWarning() const
    {
        return QStringLiteral("Cannot read ZIP file: ") + collection()
               + QStringLiteral("/BAD.ZIP (not a ZIP archive, or a damaged one)");
    }
    QString datPath() const { return m_dir.path() + QStringLiteral("/test.dat"); }

    AuditRequest request(AuditRequest r = {}) const
    {
        r.dat = datPath();
        r.folder = collection();
        return r;
    }

    // Output is cleared first, so each run's text stands alone. An empty programFolder falls back
    // to m_program. quietMode keeps progress out of the prompter's log.
    int run(const AuditRequest &r, const QString &programFolder = QString())
    {
        output.clear();
        QTextStream out(&output);
        CurationSession session(programFolder.isEmpty() ? m_program.path() : programFolder, prompter);
        session.flags().quietMode = true;
        return runAudit(session, r, out);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_program;
    ScriptedPrompter prompter;
    QString output;
};

TEST_F(AuditCommand, PrintsEveryRowAndItsFiles)
{
    EXPECT_EQ(run(request({.recurse = true, .files = true})), 0);
    EXPECT_TRUE(testutil::sameBytes(expectedOutput(true), output.toUtf8()));
    // The row says "-- bad zip file --"; the reason goes beside the output.
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{badZipWarning()});
    EXPECT_TRUE(prompter.progressLog.isEmpty()); // quiet
}

TEST_F(AuditCommand, WithoutRecurseSubFoldersAreLeftOut)
{
    // The folder is given with a trailing slash and no recurse. The one row from the DEMOS
    // subfolder is then absent, so that line is cut from the expected text.
    EXPECT_EQ(run(AuditRequest{.dat = datPath(), .folder = collection() + u'/'}), 0);
    QByteArray expected = expectedOutput(false);
    expected.replace("zip\t0x006699|0\tDEMOS/RENAMED.ZIP\tGAME.ZIP\t100\t3\t0\t0\n", "");
    EXPECT_TRUE(testutil::sameBytes(expected, output.toUtf8()));
}

TEST_F(AuditCommand, ReportGoesToTheNamedFile)
{
    const QString report = m_dir.path() + QStringLiteral("/out.txt");
    EXPECT_EQ(run(request({.recurse = true, .report = report})), 0);
    const QByteArray bytes = testutil::readFile(report);
    // Only what follows the first CRLF is compared, because the stamp line after the fixed prefix
    // changes from run to run.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBFReport generated on: "));
    EXPECT_TRUE(testutil::sameBytes(expectedReportAfterStamp(), bytes.mid(bytes.indexOf("\r\n") + 2)));
}

TEST_F(AuditCommand, ReportThatCannotBeWrittenFailsTheRun)
{
    const QString report = m_dir.path() + QStringLiteral("/no/such/folder/out.txt");
    // The report's folder does not exist, so the run exits 1. The last warning names the path
    // followed by a reason in parentheses, and no file is left behind.
    EXPECT_EQ(run(request({.report = report})), 1);
    const QStringList warnings = prompter.texts(Kind::Warning);
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.last().startsWith(QStringLiteral("Failed to create ") + report + QStringLiteral(" (")))
        << warnings.last().toStdString();
    EXPECT_FALSE(QFile::exists(report));
}

TEST_F(AuditCommand, MissingIgnoreFileWarnsAndAuditsOn)
{
    QTemporaryDir emptyProgram;
    // The empty program folder has no ignore file. The audit still exits 0, and the missing-file
    // warning comes before BAD.ZIP's.
    EXPECT_EQ(run(request({.recurse = true}), emptyProgram.path()), 0);
    EXPECT_EQ(prompter.texts(Kind::Warning),
              (QStringList{QStringLiteral("Failed to open TLIgnore.ini!  Should be in the same path as Tarvolend.exe."),
                           badZipWarning()}));
    // Without the ignore list the advert counts: TOOLS.ZIP scores 101.
    EXPECT_TRUE(output.contains(QStringLiteral("zip\t0xff00ff|1\tTOOLS.ZIP\tTOOLS.ZIP\t101\t3\t0\t1\n")));
}

// One refused-DAT scenario; exitCode is the status runAudit must return.
struct FailureCase
{
    const char *name;
    QByteArray datText; // written as the DAT unless null
    int exitCode;
    std::vector<const char *> warnings; // the start of each warning expected
};

// Lets gtest print a case by its name rather than dumping its bytes.
void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class AuditCommandFailure : public AuditCommand, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(AuditCommandFailure, ExitsWithItsStatusAndPrintsNoRow)
{
    const FailureCase &c = GetParam();
    QString dat = datPath();
    // isNull rather than isEmpty: only a null text means the DAT path points at a file never
    // written.
    if (c.datText.isNull())
        dat = m_dir.path() + QStringLiteral("/absent.dat");
    else
        testutil::writeFile(dat, c.datText);
    EXPECT_EQ(run(AuditRequest{.dat = dat, .folder = collection()}), c.exitCode);
    // Once the DAT is refused, no row at all may be printed.
    EXPECT_EQ(output, QString());
    const QStringList warnings = prompter.texts(Kind::Warning);
    // The counts must match before indexing; on a mismatch the joined list shows every warning.
    ASSERT_EQ(warnings.size(), qsizetype(c.warnings.size())) << warnings.join(u'|').toStdString();
    for (std::size_t i = 0; i < c.warnings.size(); ++i)
        EXPECT_TRUE(warnings[qsizetype(i)].startsWith(QString::fromLatin1(c.warnings[i])))
            << warnings[qsizetype(i)].toStdString();
}

// The cases are: a DAT that cannot be opened; text without a header; and a header whose first game
// has a bad file entry, which gives two warnings, the corrupt entry and then no game loaded.
INSTANTIATE_TEST_SUITE_P(
    Exits, AuditCommandFailure,
    ::testing::Values(
        FailureCase{"UnopenableDat", QByteArray(), 2, {"Failed to open dat file:"}},
        FailureCase{"DatWithoutHeader", QByteArray("game (\n\tname \"X.ZIP\"\n)\n"), 2, {"This .dat file is weird."}},
        FailureCase{"DatRefusedAtItsFirstGame",
                    datHeader()
                        + "\ngame (\n\tname \"BROKEN.ZIP\"\n\tfile ( name X size 1 date "
                          "2000/01/01 00:00:00 crc 123 )\n)\n",
                    2,
                    {"This .dat file is perhaps corrupt.", "No game could be loaded from "}}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(AuditCommand, CorruptEntryAuditsAgainstTheGamesBeforeIt)
{
    // The same broken game is appended after the good ones. Unlike the first-game case, the
    // earlier games load, so the run exits 0 and prints the plain expected rows.
    testutil::writeFile(datPath(), dat()
                                       + "\ngame (\n\tname \"BROKEN.ZIP\"\n\tfile ( name X size 1 date "
                                         "2000/01/01 00:00:00 crc 123 )\n)\n");
    EXPECT_EQ(run(request({.recurse = true})), 0);
    EXPECT_TRUE(testutil::sameBytes(expectedOutput(false), output.toUtf8()));
    EXPECT_EQ(prompter.texts(Kind::Warning),
              (QStringList{QStringLiteral("This .dat file is perhaps corrupt.  Didn't find correct entry data for\r"
                                          "BROKEN.ZIP"),
                           badZipWarning()}));
}

// A name cannot forge a cell or a row, nor send control codes to a terminal.
TEST_F(AuditCommand, ControlCharactersInNamesAreEscapedSoEachRecordIsOneLine)
{
    // The name holds a newline, a tab, an escape sequence and a backslash. Unescaped, these would
    // start a new record, split a cell, or reach the terminal.
    const QString hostile = QStringLiteral("X\nzip\tforged\t\x1b[2J\\");
    ZipBuilder::Entry entry;
    entry.rawName = hostile.toUtf8();
    entry.data = "odd";
    entry.flags = 0x800; // a UTF-8 name: its control bytes are not mapped to pictures
    ZipBuilder().add(entry).write(collection() + QStringLiteral("/odd.zip"));
    EXPECT_EQ(run(request({.files = true})), 0);
    QStringList lines = output.split(u'\n');
    // Output ends with a newline, so split leaves one empty last piece. After it is removed, every
    // line must start a zip or file record.
    ASSERT_EQ(lines.takeLast(), QString());
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("zip\t")) || line.startsWith(QStringLiteral("file\t")))
            << line.toStdString();
    // The newline and tab become \n and \t, the escape byte becomes \x1B, and the backslash is
    // doubled.
    EXPECT_TRUE(output.contains(QStringLiteral("\tX\\nzip\\tforged\\t\\x1B[2J\\\\\t"))) << output.toStdString();
}

} // namespace

// Told from the DAT loading thread, a window's message box would have been
// made off the thread that owns the window.
TEST_F(AuditCommand, TheDatsMessagesComeFromTheCallingThread)
{
    // Records each warning together with the thread it was told on.
    class ThreadRecorder : public SilentPrompter
    {
    public:
        void warning(const QString &text) override { told.emplace_back(text, QThread::currentThread()); }
        std::vector<std::pair<QString, QThread *>> told;
    } recorder;
    // Text without a header is refused at load, giving exit 2 and exactly one warning.
    testutil::writeFile(datPath(), "game (\n\tname \"X.ZIP\"\n)\n");
    QString text;
    QTextStream out(&text);
    CurationSession session(m_program.path(), recorder);
    session.flags().quietMode = true;
    EXPECT_EQ(runAudit(session, request(), out), 2);
    ASSERT_EQ(recorder.told.size(), 1u);
    EXPECT_TRUE(recorder.told[0].first.startsWith(QStringLiteral("This .dat file is weird.")));
    // Equal to the test's own thread: the DAT's message was handed back to the calling thread
    // before being told.
    EXPECT_EQ(recorder.told[0].second, QThread::currentThread());
}
