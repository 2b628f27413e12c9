#include "core/FixCommand.h"

#include "base/OperationError.h"
#include "common/FileFaults.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "core/AuditCommand.h"
#include "core/CurationSession.h"
#include "core/FixCollection.h"
#include "repair/RepairJournal.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A run that checks the journal's contract as the executor keeps it: each
// change is recorded while the file is still as it was, and marked done only
// once it was made (failed when it was not). With refuse set, no record can
// be written.
class CheckingRun : public JournalRun
{
public:
    explicit CheckingRun(QString folder) : m_folder(std::move(folder)) {}

    int recordMove(const QString &from, const QString &to) override
    {
        refuseIfAsked();
        EXPECT_TRUE(QFile::exists(from) && !QFile::exists(to)) << from.toStdString();
        log << u"move "_s + relative(from) + u' ' + relative(to);
        m_pending[++m_last] = {to, {}};
        return m_last;
    }
    int recordRewrite(const QString &path) override
    {
        refuseIfAsked();
        log << u"rewrite "_s + relative(path);
        m_pending[++m_last] = {path, testutil::readFile(path)};
        return m_last;
    }
    int recordCreate(const QString &path) override
    {
        ADD_FAILURE() << "nothing is created: " << path.toStdString();
        return ++m_last;
    }
    int recordRemove(const QString &path) override
    {
        ADD_FAILURE() << "nothing is removed: " << path.toStdString();
        return ++m_last;
    }
    void done(int action) override
    {
        const auto &[path, before] = m_pending.value(action);
        // A move's target now exists; a rewritten file holds other bytes.
        EXPECT_TRUE(QFile::exists(path) && (before.isEmpty() || testutil::readFile(path) != before))
            << path.toStdString();
        log << u"done "_s + QString::number(action);
    }
    void failed(int action) override { log << u"failed "_s + QString::number(action); }

    QStringList log;
    bool refuse = false;

private:
    void refuseIfAsked() const
    {
        if (refuse)
            throw OperationError(u"No space left on device"_s);
    }
    QString relative(const QString &path) const { return path.mid(m_folder.size()); }

    QString m_folder;
    int m_last = 0;
    QHash<int, std::pair<QString, QByteArray>> m_pending;
};

class FixCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testutil::writeFile(program.path() + u"/TLignore.ini"_s, "min_filesize = 0\r\n");
        ASSERT_TRUE(fixcollection::write(zips(), dat()));
    }

    QString zips() const { return data.path() + u"/zips"_s; }
    QString dat() const { return data.path() + u"/set.dat"_s; }

    // The collection audited with this rename threshold, and its plan.
    FixPlan plan(qint32 minScore)
    {
        session.flags().quietMode = true;
        session.settings().autoRenameMinScore = minScore;
        AuditRequest audit;
        audit.dat = dat();
        audit.folder = zips();
        audit.recurse = true;
        EXPECT_TRUE(auditFolder(session, audit));
        // What the audit said (the file that is no ZIP) is not the repairs' business.
        prompter.messages.clear();
        return planFixes(session.scan().zipRows(), {session.catalogue(), minScore, session.scan().zipFolder});
    }

    int execute(const FixPlan &plan, JournalRun &run)
    {
        output.clear();
        QTextStream out(&output);
        return executeFixPlan(plan, session.scan().zipFolder, session.catalogue(), run, prompter, out);
    }

    static QStringList lines(const FixPlan &plan)
    {
        QStringList out;
        for (const FixAction &action : plan)
            out << fixActionLine(action);
        return out;
    }

    QTemporaryDir program;
    QTemporaryDir data;
    ScriptedPrompter prompter;
    CurationSession session{program.path(), prompter};
    QString output;
};

const QStringList kPlanAt100{u"zipup\tBuried.zip"_s,
                             u"fixzip\tCased.zip\t1\t1"_s,
                             u"zipup\tsub/deep-old.zip"_s,
                             u"fixzip\tsub/deep-old.zip\t1\t1"_s,
                             u"rename\tsub/deep-old.zip\tsub/Deep.zip"_s,
                             u"skip\ttaken-copy.zip\tnot renamed: Taken.zip is taken"_s,
                             u"rename\twrongname.zip\tMisnamed.zip"_s};

// The plan at 100 with the ZIP of three of five files renamed, in list order.
QStringList planAt60()
{
    QStringList plan = kPlanAt100;
    plan.insert(2, u"rename\tpartial-old.zip\tPartial.zip"_s);
    return plan;
}

struct ThresholdCase
{
    const char *label;
    qint32 minScore;
    QStringList plan;
};

class Threshold : public FixCommand, public ::testing::WithParamInterface<ThresholdCase>
{
};

// The rename threshold decides which matched ZIPs are touched at all; the
// ZIP holding three of five files is only ever renamed, never fixed.
TEST_P(Threshold, DecidesWhichZipsAreRepaired) { EXPECT_EQ(lines(plan(GetParam().minScore)), GetParam().plan); }

INSTANTIATE_TEST_SUITE_P(Table, Threshold,
                         // The buried ZIP scores 101: its folder entry counts as one file more.
                         ::testing::Values(ThresholdCase{"default_100", 100, kPlanAt100},
                                           ThresholdCase{"at_60_the_partial_zip_is_renamed_too", 60, planAt60()},
                                           ThresholdCase{"above_every_score_nothing", 102, {}}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(FixCommand, NamesThatDifferBeyondCaseOrOtherDataUnderAGameNameAreNotFixed)
{
    // A game file under another name, and one game name holding other data.
    ASSERT_TRUE(ZipBuilder()
                    .add(u"CASED1.EXE"_s, "cased exe", fixcollection::kTime)
                    .add(u"README.TXT"_s, "cased readme", fixcollection::kOtherTime)
                    .write(zips() + u"/Cased.zip"_s));
    ASSERT_TRUE(ZipBuilder()
                    .add(u"P.EXE"_s, "perfect exe", fixcollection::kOtherTime)
                    .add(u"P.TXT"_s, "perfect text", fixcollection::kTime)
                    .add(u"p.txt"_s, "other text", fixcollection::kTime)
                    .write(zips() + u"/Perfect.zip"_s));
    const QStringList planned = lines(plan(100));
    EXPECT_TRUE(planned.contains(u"skip\tCased.zip\tnot fixed: no entry is named CASED.EXE"_s))
        << planned.join(u'\n').toStdString();
    EXPECT_TRUE(planned.contains(u"skip\tPerfect.zip\tnot fixed: p.txt holds other data than the game's P.TXT"_s))
        << planned.join(u'\n').toStdString();
}

TEST_F(FixCommand, EveryChangeIsJournaledBeforeItIsMadeAndMarkedDoneAfter)
{
    const FixPlan planned = plan(100);
    CheckingRun run(session.scan().zipFolder);
    ASSERT_EQ(lines(planned), kPlanAt100);
    EXPECT_EQ(execute(planned, run), 0);
    EXPECT_EQ(output, kPlanAt100.join(u'\n') + u'\n');
    EXPECT_EQ(run.log, (QStringList{u"rewrite Buried.zip"_s, u"done 1"_s, u"rewrite Cased.zip"_s, u"done 2"_s,
                                    u"rewrite sub/deep-old.zip"_s, u"done 3"_s, u"rewrite sub/deep-old.zip"_s,
                                    u"done 4"_s, u"move sub/deep-old.zip sub/Deep.zip"_s, u"done 5"_s,
                                    u"move wrongname.zip Misnamed.zip"_s, u"done 6"_s}));
    EXPECT_TRUE(prompter.messages.empty());
}

// A rename the system refuses is marked failed, said with its reason, and
// the run goes on with the next action.
TEST_F(FixCommand, AFailedChangeIsMarkedFailedAndTheRunGoesOn)
{
    const FixPlan planned = plan(100);
    CheckingRun run(session.scan().zipFolder);
    const QString target = zips() + u"/sub/Deep.zip"_s;
    int failures = 0;
    {
        const FileFaultScope faults([&](const QString &path, FileStep step, qint64 &) {
            return step == FileStep::Rename && path == target ? EACCES : 0;
        });
        failures = execute(planned, run);
    }
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(run.log.size(), 12);
    EXPECT_EQ(run.log.mid(8), (QStringList{u"move sub/deep-old.zip sub/Deep.zip"_s, u"failed 5"_s,
                                           u"move wrongname.zip Misnamed.zip"_s, u"done 6"_s}));
    EXPECT_TRUE(QFile::exists(zips() + u"/sub/deep-old.zip"_s));
    EXPECT_FALSE(QFile::exists(target));
    QStringList done = kPlanAt100;
    done.removeAt(4);
    EXPECT_EQ(output, done.join(u'\n') + u'\n');
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{u"Cannot rename "_s + zips() + u"/sub/deep-old.zip: Permission denied"_s});
}

// A change the journal cannot record is not made.
TEST_F(FixCommand, AChangeThatCannotBeJournaledIsNotMade)
{
    const FixPlan planned = plan(100);
    CheckingRun run(session.scan().zipFolder);
    run.refuse = true;
    const QByteArray cased = testutil::readFile(zips() + u"/Cased.zip"_s);
    EXPECT_EQ(execute(planned, run), 6);
    EXPECT_EQ(output, kPlanAt100[5] + u'\n');
    EXPECT_EQ(testutil::readFile(zips() + u"/Cased.zip"_s), cased);
    EXPECT_TRUE(QFile::exists(zips() + u"/wrongname.zip"_s));
    EXPECT_TRUE(QFile::exists(zips() + u"/sub/deep-old.zip"_s));
    ASSERT_FALSE(prompter.texts(ScriptedPrompter::Kind::Warning).isEmpty());
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning).first(),
              u"Cannot zipup "_s + zips() + u"/Buried.zip: cannot record it in the journal: No space left on device"_s);
}

} // namespace
