#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "cli/ProgramCopy.h"
#include "common/CliRunner.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "common/ZipChecks.h"
#include "core/FixCollection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every file below folder (hidden ones too) with its bytes and time.
struct FileState
{
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const FileState &) const = default;
};
using Tree = QMap<QString, FileState>;

Tree treeOf(const QString &folder)
{
    Tree tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(path.mid(folder.size() + 1), {testutil::readFile(path), QFileInfo(path).lastModified()});
    }
    return tree;
}

// What a ZIP holds, name by name ignoring case: CRC-32 and size.
QMap<QString, std::pair<quint32, quint32>> contentOf(const QString &path)
{
    ZipListing listing;
    QMap<QString, std::pair<quint32, quint32>> content;
    if (!LoadZipListing(listing, path, true, false, {}))
        return content;
    for (const auto &[name, entry] : listing.entries) {
        if (!(entry.flags & kFolderFlag)) // zip-up leaves folder entries behind
            content.insert(name.toUpper(), {entry.crc, entry.size});
    }
    return content;
}

// The New Filename cell of each -audit row, by its Filename cell.
QMap<QString, QString> auditVerdicts(const QByteArray &out)
{
    QMap<QString, QString> verdicts;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> cells = line.split('\t');
        if (cells.size() > 3 && cells[0] == "zip")
            verdicts.insert(QString::fromUtf8(cells[2]), QString::fromUtf8(cells[3]));
    }
    return verdicts;
}

// The program copied beside its ignore list, with a settings, data and home
// folder of its own: the journal it keeps goes there, never into the collection.
class FixCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exe = copyProgramInto(program.path());
        ASSERT_FALSE(exe.isEmpty());
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldHome = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + u"/data"_s));
        qputenv("HOME", QFile::encodeName(home.path()));
        ASSERT_TRUE(fixcollection::write(zips(), dat()));
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", m_oldData);
        qputenv("HOME", m_oldHome);
    }

    QString zips() const { return data.path() + u"/zips"_s; }
    QString dat() const { return data.path() + u"/set.dat"_s; }
    CliResult fix(const QStringList &more = {})
    {
        return runCli(exe, QStringList{u"-fix"_s, dat(), zips(), u"-recurse"_s} + more, config.path());
    }

    QTemporaryDir program;
    QTemporaryDir data;
    QTemporaryDir config;
    QTemporaryDir home;
    QString exe;

private:
    QByteArray m_oldData;
    QByteArray m_oldHome;
};

const QByteArray kPlan = "zipup\tBuried.zip\n"
                         "fixzip\tCased.zip\t1\t1\n"
                         "zipup\tsub/deep-old.zip\n"
                         "fixzip\tsub/deep-old.zip\t1\t1\n"
                         "rename\tsub/deep-old.zip\tsub/Deep.zip\n"
                         "skip\ttaken-copy.zip\tnot renamed: Taken.zip is taken\n"
                         "rename\twrongname.zip\tMisnamed.zip\n";

TEST_F(FixCli, DryRunPrintsThePlanAndChangesNothing)
{
    const Tree before = treeOf(zips());
    const CliResult r = fix({u"-dryrun"_s});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(testutil::sameBytes(kPlan, r.out));
    EXPECT_EQ(treeOf(zips()), before);
}

// The plan carried out: what was repaired audits perfect with its data and
// CRCs as they were, everything else keeps every byte and time, nothing else
// is left in the folder, and a second run finds nothing left to do.
TEST_F(FixCli, RepairsWhatIsSafeAndASecondRunFindsNothingToDo)
{
    const Tree before = treeOf(zips());
    const QMap<QString, QString> repaired{{u"wrongname.zip"_s, u"Misnamed.zip"_s},
                                          {u"Cased.zip"_s, u"Cased.zip"_s},
                                          {u"Buried.zip"_s, u"Buried.zip"_s},
                                          {u"sub/deep-old.zip"_s, u"sub/Deep.zip"_s}};
    QMap<QString, QMap<QString, std::pair<quint32, quint32>>> contentBefore;
    for (const auto &[old, now] : repaired.asKeyValueRange())
        contentBefore.insert(now, contentOf(zips() + u'/' + old));

    const CliResult r = fix();
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(testutil::sameBytes(kPlan, r.out));

    const Tree after = treeOf(zips());
    QStringList expected = fixcollection::untouched() + repaired.values();
    expected.sort();
    EXPECT_EQ(after.keys(), expected);
    for (const QString &name : fixcollection::untouched())
        EXPECT_EQ(after.value(name), before.value(name)) << name.toStdString();
    for (const QString &name : repaired.values()) {
        const QString path = zips() + u'/' + name;
        EXPECT_EQ(contentOf(path), contentBefore.value(name)) << name.toStdString();
        EXPECT_TRUE(testutil::unzipAccepts(path));
    }
    EXPECT_EQ(testutil::zipEntryNames(zips() + u"/sub/Deep.zip"_s), (QStringList{u"D.EXE"_s, u"D.TXT"_s}));

    const CliResult audit = runCli(exe, {u"-audit"_s, dat(), zips(), u"-recurse"_s}, config.path());
    ASSERT_EQ(audit.exitCode, 0) << audit.err.constData();
    const QMap<QString, QString> verdicts = auditVerdicts(audit.out);
    for (const QString &name : repaired.values())
        EXPECT_EQ(verdicts.value(name), u"perfect!"_s) << name.toStdString() << '\n' << audit.out.constData();

    // What still cannot be done is still said; nothing is done.
    const CliResult again = fix();
    EXPECT_EQ(again.exitCode, 0) << again.err.constData();
    EXPECT_EQ(again.out, "skip\ttaken-copy.zip\tnot renamed: Taken.zip is taken\n");
    EXPECT_EQ(treeOf(zips()), after);
}

// A ZIP whose owner may not write it is refused by zip-up (even to root):
// that action fails, the run goes on with the others, and exits with 1.
TEST_F(FixCli, AFailedActionExitsWithOneAfterTheOthersAreDone)
{
    const QString buried = zips() + u"/Buried.zip"_s;
    ASSERT_TRUE(QFile::setPermissions(buried, QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray old = testutil::readFile(buried);
    const CliResult r = fix();
    QFile::setPermissions(buried, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Cannot zipup " + QFile::encodeName(buried) + ": it is read-only")) << r.err.constData();
    QByteArray expected = kPlan;
    expected.replace("zipup\tBuried.zip\n", "");
    EXPECT_TRUE(testutil::sameBytes(expected, r.out));
    EXPECT_EQ(testutil::readFile(buried), old);
    EXPECT_TRUE(QFile::exists(zips() + u"/sub/Deep.zip"_s));
}

TEST_F(FixCli, BadArgumentsAndAnUnusableFolderExitWithTwo)
{
    const CliResult usage = runCli(exe, {u"-fix"_s, dat()}, config.path());
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err, "Usage: -fix DAT FOLDER [-recurse] [-dryrun]\n");
    const CliResult folder = runCli(exe, {u"-fix"_s, dat(), data.path() + u"/nowhere"_s}, config.path());
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_TRUE(folder.out.isEmpty());
}

// "-fixdat" holds "-fix": each still runs its own mode.
TEST_F(FixCli, FixdatIsNotTakenForFix)
{
    const Tree before = treeOf(zips());
    const QString out = data.path() + u"/missing.dat"_s;
    const CliResult r = runCli(exe, {u"-fixdat"_s, dat(), zips(), out, u"-recurse"_s}, config.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("Missing: ")) << r.out.constData();
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_EQ(treeOf(zips()), before);
}

} // namespace
