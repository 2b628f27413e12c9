/*
 * Tests BatchDatBuilder's two batch modes. "-makedat" reads a configuration of targets and source
 * folders and writes one DAT per target. "-maked@ts" mirrors a source tree by writing a DAT and a
 * .pat for each ZIP, then deletes DATs whose ZIP is gone. A run reads its configuration through
 * readConfiguration and parses it with parseMakeDatConfig or parseMakeDatsConfig, and reports
 * trouble to a ScriptedPrompter as warnings. The fixtures build ZIPs with ZipBuilder, set
 * modification times to steer the up-to-date checks, fix the clock through now, and inject write
 * failures with FileFaultScope, so each failure path can be checked for what it leaves on disk.
 */
#include "catalogue/BatchDatBuilder.h"
#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"
#include "catalogue/DatWriter.h"

#include "common/FileFaults.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = ScriptedPrompter::Kind;

// Every DAT, .pat, header.txt and log written here starts with these UTF-8 byte-order-mark bytes.
const QByteArray kBom = "\xEF\xBB\xBF";
// The error text expected in warnings caused by the disk-full fault.
const QString kNoSpace = u"No space left on device"_s;
const QDateTime kNow(QDate(2026, 12, 14), QTime(14, 55));
// The text that __DATE__ and the log time stamps become under the fixed clock kNow.
const QString kStamp = u"Monday, December 14, 2026@14:55"_s;

// Sets both the access time and the modification time of path to the whole seconds of when; flag 0
// makes utimensat follow a link to its target. Returns false if the call fails.
bool setModified(const QString &path, const QDateTime &when)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(when.toSecsSinceEpoch());
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// ---- configuration files ----------------------------------------------------

struct MakeDatRow
{
    const char *name;
    QString text;
    // nullopt where the configuration has no such section.
    std::optional<QString> header;
    std::optional<QString> tempDat;
    std::vector<BatchDatBuilder::Job> jobs;
};

// The rows show the parser's rules. A line starting with ';' is skipped and target names are
// trimmed. The temporary folder gains a trailing separator and counts as none when empty. A target
// with no paths after it is dropped, and any other text ends the job list. A header placed after
// tempdat is not read.
TEST(BatchDatConfig, MakeDatSectionsInOrder)
{
    using Job = BatchDatBuilder::Job;
    const std::vector<MakeDatRow> rows = {
        {"all sections, a commented target before the job",
         u"<header>\nTarvolend (\n\tName:Set\n</header>\n<tempdat>\n/tmp/dats\n</tempdat>\n"
         ";<target>skip.dat</target>\n<target>games.dat</target>\n<paths>/z/games</paths>\n"_s,
         u"Tarvolend (\n\tName:Set"_s,
         u"/tmp/dats/"_s,
         {Job{u"games.dat"_s, u"/z/games"_s}}},
        {"folder on the tag's own line keeps its separator",
         u"<tempdat>/tmp/dats/\n</tempdat>\n<target> a.dat </target><paths>/z/a</paths>"_s,
         std::nullopt,
         u"/tmp/dats/"_s,
         {Job{u"a.dat"_s, u"/z/a"_s}}},
        {"missing header and temporary folder",
         u"<target>a.dat</target>\n<paths>/z/a</paths>\n\n<target>b.dat</target>\n<paths>/z/b</paths>\n"_s,
         std::nullopt,
         std::nullopt,
         {Job{u"a.dat"_s, u"/z/a"_s}, Job{u"b.dat"_s, u"/z/b"_s}}},
        {"relative paths as written",
         u"<tempdat>\ndats\n</tempdat>\n<target>sub/Games.dat</target>\n<paths>zips</paths>"_s,
         std::nullopt,
         u"dats/"_s,
         {Job{u"sub/Games.dat"_s, u"zips"_s}}},
        {"an empty temporary folder is none",
         u"<tempdat>\n</tempdat>\n<target>a.dat</target><paths>/z</paths>"_s,
         std::nullopt,
         std::nullopt,
         {Job{u"a.dat"_s, u"/z"_s}}},
        {"a target without paths is dropped",
         u"<target>a.dat</target>\n<target>b.dat</target>\n<paths>/z/b</paths>"_s,
         std::nullopt,
         std::nullopt,
         {Job{u"b.dat"_s, u"/z/b"_s}}},
        {"stray text ends the jobs",
         u"<target>a.dat</target><paths>/z/a</paths>\nrubbish\n<target>b.dat</target><paths>/z/b</paths>"_s,
         std::nullopt,
         std::nullopt,
         {Job{u"a.dat"_s, u"/z/a"_s}}},
        {"sections out of order are not read",
         u"<tempdat>/t</tempdat>\n<header>h</header>"_s,
         std::nullopt,
         u"/t/"_s,
         {}},
    };
    for (const MakeDatRow &row : rows) {
        const BatchDatBuilder::MakeDatConfig config = BatchDatBuilder::parseMakeDatConfig(row.text);
        EXPECT_EQ(config.header, row.header) << row.name;
        EXPECT_EQ(config.tempDat, row.tempDat) << row.name;
        ASSERT_EQ(config.jobs.size(), row.jobs.size()) << row.name;
        for (size_t i = 0; i < row.jobs.size(); ++i) {
            EXPECT_EQ(config.jobs[i].target, row.jobs[i].target) << row.name;
            EXPECT_EQ(config.jobs[i].folder, row.jobs[i].folder) << row.name;
        }
    }
}

// One row: a "-maked@ts" configuration and the four values it must parse to.
struct MakeDatsRow
{
    const char *name;
    QString text;
    std::optional<QString> header;
    QString datPath, sourcePath, logFile;
};

// datPath gains a trailing '/' as tempdat does, while sourcePath keeps the separator it was
// written with, backslash included. An empty logFile section, or a missing section, leaves an
// empty text.
TEST(BatchDatConfig, MakeDatsSectionsInOrder)
{
    const std::vector<MakeDatsRow> rows = {
        {"all sections",
         u"<header>\nTarvolend (\n</header>\n<datPath>\n/d\n</datPath>\n<sourcePath>\n/s/\n</sourcePath>\n"
         "<logFile>\n/l/log.txt\n</logFile>\n"_s,
         u"Tarvolend ("_s, u"/d/"_s, u"/s/"_s, u"/l/log.txt"_s},
        {"empty log file and no header",
         u"<datPath>\n/d\n</datPath>\n<sourcePath>\n/s\n</sourcePath>\n<logFile>\n</logFile>\n"_s, std::nullopt,
         u"/d/"_s, u"/s/"_s, QString()},
        {"missing sections stay empty", u"<datPath>/d</datPath>\n"_s, std::nullopt, u"/d/"_s, QString(), QString()},
        {"relative folders as written", u"<datPath>\ndats\n</datPath>\n<sourcePath>\nzips\\\n</sourcePath>"_s,
         std::nullopt, u"dats/"_s, u"zips\\"_s, QString()},
    };
    for (const MakeDatsRow &row : rows) {
        const BatchDatBuilder::MakeDatsConfig config = BatchDatBuilder::parseMakeDatsConfig(row.text);
        EXPECT_EQ(config.header, row.header) << row.name;
        EXPECT_EQ(config.datPath, row.datPath) << row.name;
        EXPECT_EQ(config.sourcePath, row.sourcePath) << row.name;
        EXPECT_EQ(config.logFile, row.logFile) << row.name;
    }
}

TEST(BatchDatConfig, FileIsCodePageTextWithDateReplaced)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    BatchDatBuilder builder(prompter);
    builder.now = [] { return kNow; };
    const QString path = dir.path() + u"/cfg.txt"_s;
    // The byte 0xE9 on its own is not valid UTF-8 and must come back as é. CRLF line ends become
    // LF, and __DATE__ becomes kStamp.
    testutil::writeFile(path, "<header>\r\nCaf\xE9 __DATE__\r\n</header>\r\n");
    EXPECT_EQ(builder.readConfiguration(path), u"<header>\nCaf\u00e9 "_s + kStamp + u"\n</header>\n"_s);
    // A file that cannot be read gives an empty text.
    EXPECT_EQ(builder.readConfiguration(dir.path() + u"/absent.txt"_s), QString());

    // A relative configuration path is joined to the given folder; an absolute one is kept as it
    // is.
    EXPECT_EQ(BatchDatBuilder::resolveConfigPath(u"cfg.txt"_s, u"/opt/tl"_s), u"/opt/tl/cfg.txt"_s);
    EXPECT_EQ(BatchDatBuilder::resolveConfigPath(u"/etc/cfg.txt"_s, u"/opt/tl"_s), u"/etc/cfg.txt"_s);
}

// ---- "-makedat" ---------------------------------------------------------------

class MakeDatRun : public ::testing::Test
{
protected:
    // Builds two ZIPs under games, one of them in a subfolder, and one under tools, then dates
    // both source folders to 2020 so that DATs written now count as newer than their folders. The
    // configuration has a header containing __DATE__, a temporary DAT folder, a ';' comment line
    // and one job per folder.
    void SetUp() override
    {
        root = dir.path();
        ASSERT_TRUE(ZipBuilder()
                        .add(u"ONE.TXT"_s, "one\r\n")
                        .add(u"DOC/READ ME.TXT"_s, "x", 0x2A4320A3u)
                        .write(root + u"/games/A.zip"_s));
        ASSERT_TRUE(ZipBuilder().add(u"X.TXT"_s, QByteArray()).write(root + u"/games/sub/B.ZIP"_s));
        ASSERT_TRUE(ZipBuilder().add(u"T.TXT"_s, "t").write(root + u"/tools/T.zip"_s));
        QDir().mkpath(root + u"/dats"_s);
        ASSERT_TRUE(setModified(root + u"/games"_s, QDateTime(QDate(2020, 1, 1), QTime(10, 0))));
        ASSERT_TRUE(setModified(root + u"/tools"_s, QDateTime(QDate(2020, 1, 1), QTime(10, 0))));
        config = root + u"/cfg.txt"_s;
        const QByteArray r = root.toUtf8();
        testutil::writeFile(config, "<header>\nTarvolend (\n\tName:Set\n\tDescription: built __DATE__\n</header>\n"
                                    "<tempdat>\n"
                                        + r
                                        + "/dats\n</tempdat>\n"
                                          "; the tools are done by hand\n"
                                          "<target>games.dat</target>\n<paths>"
                                        + r
                                        + "/games</paths>\n"
                                          "<target>tools.dat</target>\n<paths>"
                                        + r + "/tools</paths>\n");
    }

    // Each run uses a fresh builder with the clock fixed to kNow, so header dates match kStamp;
    // quiet mode is on for every "-makedat" run here.
    int run()
    {
        BatchDatBuilder builder(prompter);
        builder.now = [] { return kNow; };
        builder.quietMode = true;
        return builder.runMakeDat(config);
    }

    QTemporaryDir dir;
    QString root;
    QString config;
    ScriptedPrompter prompter;
};

TEST_F(MakeDatRun, BuildsEachJobAndThenOnlyWhatChanged)
{
    ASSERT_EQ(run(), 0);
    // header.txt holds the configured header with CRLF line ends and the date filled in.
    EXPECT_EQ(testutil::readFile(root + u"/dats/header.txt"_s),
              kBom + "Tarvolend (\r\n\tName:Set\r\n\tDescription: built " + kStamp.toUtf8());
    // Both ZIPs under games, the one in sub included, go into one DAT. Entry paths use
    // backslashes, and the empty entry has size 0 and CRC 00000000.
    EXPECT_TRUE(
        testutil::sameBytes(kBom
                                + "\r\ngame (\r\n\tname \"A.zip\"\r\n"
                                  "\tfile ( name DOC\\READ ME.TXT size 1 date 2001/02/03 04:05:06 crc 8CDC1683 )\r\n"
                                  "\tfile ( name ONE.TXT size 5 date 2000/01/01 12:00:00 crc 1DDE0929 )\r\n"
                                  ")\r\n"
                                  "\r\ngame (\r\n\tname \"B.ZIP\"\r\n"
                                  "\tfile ( name X.TXT size 0 date 2000/01/01 12:00:00 crc 00000000 )\r\n"
                                  ")\r\n",
                            testutil::readFile(root + u"/dats/games.dat"_s)));
    // The .pat of a "-makedat" job holds only the byte-order mark.
    EXPECT_EQ(testutil::readFile(root + u"/dats/games.pat"_s), kBom);
    EXPECT_TRUE(QFile::exists(root + u"/dats/tools.dat"_s));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(prompter.progressLog.isEmpty());

    // Nothing changed: the second run leaves both DATs alone.
    const QByteArray kept = kBom + "\r\ngame (\r\n\tname \"kept\"\r\n)\r\n";
    // Marker contents show whether the next run rewrites a DAT.
    testutil::writeFile(root + u"/dats/games.dat"_s, kept);
    testutil::writeFile(root + u"/dats/tools.dat"_s, kept);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(testutil::readFile(root + u"/dats/games.dat"_s), kept);
    EXPECT_EQ(testutil::readFile(root + u"/dats/tools.dat"_s), kept);

    // A folder newer than its DAT is built again, and only that one.
    ASSERT_TRUE(setModified(root + u"/games"_s, QDateTime::currentDateTime().addDays(1)));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(testutil::readFile(root + u"/dats/games.dat"_s).startsWith(kBom + "\r\ngame ("));
    EXPECT_EQ(testutil::readFile(root + u"/dats/tools.dat"_s), kept);

    // A DAT cut short (a full disk under an older version) is not up to
    // date, however new it is.
    testutil::writeFile(root + u"/dats/tools.dat"_s, kBom + "\r\ngame (\r\n\tname \"T.zip\"\r\n\tfile ( na");
    // A zero-byte DAT is the second kind of incomplete file.
    testutil::writeFile(root + u"/dats/games.dat"_s, QByteArray());
    ASSERT_EQ(run(), 0);
    for (const QString &dat : {root + u"/dats/tools.dat"_s, root + u"/dats/games.dat"_s}) {
        // completeness reports each rebuilt DAT as whole, and the file entries show they were
        // written from the ZIPs again.
        EXPECT_EQ(DatWriter::completeness(dat), DatWriter::Completeness::Whole);
        EXPECT_TRUE(testutil::readFile(dat).contains("\tfile ( name ")) << dat.toStdString();
    }
}

TEST_F(MakeDatRun, TargetThatCannotBeCreatedStopsTheRunAndSaysWhy)
{
    const QByteArray r = root.toUtf8();
    // The first target lies in a folder that does not exist, so the run must stop before the
    // second job creates b.dat.
    testutil::writeFile(config, "<target>" + r + "/no/such/a.dat</target>\n<paths>" + r + "/games</paths>\n<target>" + r
                                    + "/dats/b.dat</target>\n<paths>" + r + "/tools</paths>\n");
    EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    EXPECT_FALSE(QFile::exists(root + u"/dats/b.dat"_s));
    ASSERT_EQ(prompter.texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(
        prompter.texts(Kind::Warning).first().startsWith(u"Failed to open dat file:"_s + root + u"/no/such/a.pat ("_s));
}

// A DAT from an earlier build, newer than nothing: every job runs.
class MakeDatFailure : public MakeDatRun
{
protected:
    // Narrows the configuration to the games job and puts an earlier DAT and a BOM-only .pat in
    // place, so each failure can be checked for leaving them as they were.
    void SetUp() override
    {
        MakeDatRun::SetUp();
        dat = root + u"/dats/games.dat"_s;
        pat = root + u"/dats/games.pat"_s;
        const QByteArray r = root.toUtf8();
        testutil::writeFile(config, "<target>" + r + "/dats/games.dat</target>\n<paths>" + r + "/games</paths>\n");
        testutil::writeFile(dat, earlier);
        testutil::writeFile(pat, kBom);
    }

    // Besides the unchanged DAT, the folder must hold only games.dat and games.pat, hidden files
    // included, so no partly written or extra file is left behind.
    void expectEarlierDatKept()
    {
        EXPECT_EQ(testutil::readFile(dat), earlier);
        EXPECT_EQ(QDir(root + u"/dats"_s).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{u"games.dat"_s, u"games.pat"_s}));
    }

    const QByteArray earlier = kBom + "\r\ngame (\r\n\tname \"EARLIER.zip\"\r\n)\r\n";
    QString dat;
    QString pat;
};

TEST_F(MakeDatFailure, AFullDiskKeepsTheEarlierDatAndFailsTheRun)
{
    {
        // While the scope lives, writes fail with no space left once 100 bytes have been written.
        const FileFaultScope full(diskFullAfter(100));
        EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    }
    expectEarlierDatKept();
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"Failed to write dat file:"_s + dat + u" ("_s + kNoSpace + u')'});
}

TEST_F(MakeDatFailure, APatThatCannotBeCreatedKeepsTheEarlierDat)
{
    {
        // Creating any file whose path ends in .pat is refused with "Permission denied".
        const FileFaultScope refused(cannotCreate(u".pat"_s));
        EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    }
    expectEarlierDatKept();
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"Failed to open dat file:"_s + root + u"/dats/games.pat (Permission denied)"_s});
}

TEST_F(MakeDatFailure, AnUnreadableZipKeepsTheEarlierDatForTheNextRun)
{
    // One unreadable ZIP among readable ones keeps the DAT unchanged and fails the run; the
    // warning names both the ZIP and the DAT.
    testutil::writeFile(root + u"/games/BROKEN.zip"_s, "not a zip");
    EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    expectEarlierDatKept();
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"Cannot read ZIP file: "_s + root
                          + u"/games/BROKEN.zip (not a ZIP archive, or a damaged one)\r\n"_s + dat
                          + u" was left as it was."_s});
}

TEST_F(MakeDatFailure, AMissingOrEmptiedSourceFolderKeepsTheEarlierDat)
{
    const QString games = root + u"/games"_s;
    // Two runs: first with the source folder gone, then with it present but empty. Each gives its
    // own warning, in that order, and neither touches the DAT.
    ASSERT_TRUE(QDir(games).removeRecursively());
    EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    ASSERT_TRUE(QDir().mkpath(games)); // a mount point with nothing mounted
    EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    expectEarlierDatKept();
    EXPECT_EQ(
        prompter.texts(Kind::Warning),
        (QStringList{u"Source folder not found: "_s + games + u"\r\n"_s + dat + u" was left as it was."_s,
                     u"Source folder holds no ZIP files: "_s + games + u"\r\n"_s + dat + u" was left as it was."_s}));
}

TEST_F(MakeDatRun, MissingOrEmptyConfigurationDoesNothing)
{
    // An empty configuration and a missing one both end with 0 and leave nothing written or
    // reported.
    testutil::writeFile(config, QByteArray());
    EXPECT_EQ(run(), 0);
    config = root + u"/absent.txt"_s;
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(QFile::exists(root + u"/dats/games.dat"_s));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(MakeDatRun, WrittenDatLoadsBackWithTheSameContent)
{
    ASSERT_EQ(run(), 0);
    // The batch DAT has no header of its own: header.txt sits beside it.
    const QByteArray bytes = testutil::readFile(root + u"/dats/header.txt"_s)
                             + testutil::readFile(root + u"/dats/games.dat"_s).mid(kBom.size());
    Catalogue catalogue;
    readDatBytes(catalogue, bytes, bytes.size(), prompter, true);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(catalogue.header.name, u"Set"_s);

    const QStringList zips = {root + u"/games/A.zip"_s, root + u"/games/sub/B.ZIP"_s};
    ASSERT_EQ(catalogue.gameCount, quint32(zips.size()));
    // Games are expected in the order of zips, A.zip before sub/B.ZIP, and each game's files in
    // the order the listing holds its entries.
    for (qint32 id = 0; id < zips.size(); ++id) {
        ZipListing listing;
        ASSERT_TRUE(LoadZipListing(listing, zips[id], false, true, nullptr));
        const GameRecord &game = catalogue.game(id);
        // The game name is the ZIP's file name without its folders.
        EXPECT_EQ(game.name, zips[id].section(u'/', -1));
        ASSERT_EQ(game.files.size(), listing.entries.size());
        size_t i = 0;
        for (const auto &[name, entry] : listing.entries) {
            const FileRecord &file = game.files[i++];
            EXPECT_EQ(file.name, entry.name);
            EXPECT_EQ(file.size, entry.size);
            EXPECT_EQ(file.crc, entry.crc) << file.name.toStdString();
            EXPECT_EQ(file.dosDateTime, entry.dosDateTime) << file.name.toStdString();
        }
    }
}

// ---- "-maked@ts" --------------------------------------------------------------

class MakeDatsRun : public ::testing::Test
{
protected:
    // bad.zip is dated oldest, A.zip next and sub/B.ZIP newest, so the newest-first log order is
    // sub/B.ZIP, A.zip, bad.zip.
    void SetUp() override
    {
        root = dir.path();
        src = root + u"/src"_s;
        dats = root + u"/dats"_s;
        ASSERT_TRUE(ZipBuilder().add(u"ONE.TXT"_s, "one\r\n").write(src + u"/A.zip"_s));
        ASSERT_TRUE(ZipBuilder().add(u"X.TXT"_s, "x").write(src + u"/sub/B.ZIP"_s));
        testutil::writeFile(src + u"/bad.zip"_s, "not a zip");
        ASSERT_TRUE(setModified(src + u"/bad.zip"_s, QDateTime(QDate(2019, 5, 1), QTime(8, 0))));
        ASSERT_TRUE(setModified(src + u"/A.zip"_s, QDateTime(QDate(2020, 1, 1), QTime(10, 0))));
        ASSERT_TRUE(setModified(src + u"/sub/B.ZIP"_s, QDateTime(QDate(2020, 1, 2), QTime(10, 0))));
        QDir().mkpath(dats);
        logFile = root + u"/log.txt"_s;
        config = root + u"/cfg.txt"_s;
        // The source folder gets a trailing '/'. writeConfig also lets later tests replace both
        // folders for each case.
        writeConfig(dats, src + u'/');
    }

    void writeConfig(const QString &datFolder, const QString &sourceFolder)
    {
        testutil::writeFile(config, "<header>\nTarvolend (\n</header>\n<datPath>\n" + datFolder.toUtf8()
                                        + "\n</datPath>\n<sourcePath>\n" + sourceFolder.toUtf8()
                                        + "\n</sourcePath>\n<logFile>\n" + logFile.toUtf8() + "\n</logFile>\n");
    }

    int run()
    {
        BatchDatBuilder builder(prompter);
        builder.now = [] { return kNow; };
        // collectionRoot is the prefix taken off ZIP paths in the .pat, which therefore names
        // B.ZIP as src/sub/B.ZIP.
        builder.collectionRoot = root + u'/';
        return builder.runMakeDats(config);
    }

    // Reads the log and deletes it, so each run's log is compared on its own.
    QByteArray takeLog()
    {
        const QByteArray bytes = testutil::readFile(logFile);
        QFile::remove(logFile);
        return bytes;
    }

    // The summary a phase ends with: kStamp, then the phase, count and verb. For example,
    // ending("creation", 3, "created") ends in "dat / pat creation finished : 3 dat files
    // created".
    static QByteArray ending(const char *what, int count, const char *verb)
    {
        return "\r\n" + kStamp.toUtf8() + "\r\n dat / pat " + what + " finished : " + QByteArray::number(count)
               + " dat files " + verb + "\r\n";
    }

    QString badZipWarning() const
    {
        return u"Cannot read ZIP file: "_s + src
               + u"/bad.zip (not a ZIP archive, or a damaged one)\r\nIts DAT was left as it was."_s;
    }

    QTemporaryDir dir;
    QString root, src, dats, logFile, config;
    ScriptedPrompter prompter;
};

TEST_F(MakeDatsRun, MirrorsEveryZipNewestFirstAndLogsIt)
{
    // bad.zip makes the run end as kFailed, though the other two ZIPs are still mirrored.
    EXPECT_EQ(run(), BatchDatBuilder::kFailed); // bad.zip
    const QByteArray s = src.toUtf8();
    // Creation counts all three ZIPs looked at, bad.zip included, whose line ends in "\rzip2map4
    // error"; cleanup then checks the two DATs written.
    EXPECT_TRUE(testutil::sameBytes(kBom + "\r\n" + s + "/sub/B.ZIP wrote dat, wrote pat" + "\r\n" + s
                                        + "/A.zip wrote dat, wrote pat" + "\r\n" + s + "/bad.zip\rzip2map4 error"
                                        + ending("creation", 3, "created") + "dat/pat cleanup started @"
                                        + kStamp.toUtf8() + "\r\n" + ending("cleanup", 2, "checked"),
                                    takeLog()));
    EXPECT_EQ(testutil::readFile(dats + u"/header.txt"_s), kBom + "Tarvolend (");
    // The per-ZIP DAT sits in the mirrored subfolder, as sub/B.dat, and names the game by the
    // ZIP's file name.
    EXPECT_TRUE(testutil::sameBytes(kBom
                                        + "\r\ngame (\r\n\tname \"B.ZIP\"\r\n"
                                          "\tfile ( name X.TXT size 1 date 2000/01/01 12:00:00 crc 8CDC1683 )\r\n"
                                          ")\r\n",
                                    testutil::readFile(dats + u"/sub/B.dat"_s)));
    // The .pat repeats the block, with the path below collectionRoot, a lowercase CRC and the
    // entry's SHA-1.
    EXPECT_TRUE(testutil::sameBytes(kBom
                                        + "\r\ngame (\r\n\tname \"src/sub/B.ZIP\"\r\n"
                                          "\tfile ( name X.TXT size 1 date 2000/01/01 12:00:00 crc 8cdc1683"
                                          " sha1 11f6ad8ec52a2984abaafd7c3b516503785c2072 )\r\n"
                                          ")\r\n",
                                    testutil::readFile(dats + u"/sub/B.pat"_s)));
    // An unreadable ZIP gets no empty block that would pass for up to date.
    EXPECT_FALSE(QFile::exists(dats + u"/bad.dat"_s));
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{badZipWarning()});

    // Unchanged ZIPs are not read again; the unreadable one is tried again.
    ASSERT_TRUE(QFile::remove(src + u"/bad.zip"_s));
    // With bad.zip gone both remaining ZIPs are reported up to date, and creation counts 2 because
    // it counts ZIPs looked at, not DATs written.
    EXPECT_EQ(run(), BatchDatBuilder::kDone);
    EXPECT_TRUE(testutil::sameBytes(kBom + "\r\n" + s + "/sub/B.ZIP-->up to date" + "\r\n" + s + "/A.zip-->up to date"
                                        + ending("creation", 2, "created") + "dat/pat cleanup started @"
                                        + kStamp.toUtf8() + "\r\n" + ending("cleanup", 2, "checked"),
                                    takeLog()));

    // A newer ZIP is rebuilt; a deleted one loses its DAT and ".pat".
    ASSERT_TRUE(QFile::remove(src + u"/A.zip"_s));
    ASSERT_TRUE(setModified(src + u"/sub/B.ZIP"_s, QDateTime::currentDateTime().addDays(1)));
    // The stale B.dat is older than the redated ZIP, so it is rewritten. A.dat and A.pat are
    // deleted during cleanup, which still checks two DATs.
    testutil::writeFile(dats + u"/sub/B.dat"_s, "stale");
    EXPECT_EQ(run(), BatchDatBuilder::kDone);
    EXPECT_TRUE(testutil::sameBytes(kBom + "\r\n" + s + "/sub/B.ZIP wrote dat, wrote pat"
                                        + ending("creation", 1, "created") + "dat/pat cleanup started @"
                                        + kStamp.toUtf8() + "\r\n" + "\r\n" + dats.toUtf8() + "/A.dat deleted dat+pat, "
                                        + ending("cleanup", 2, "checked"),
                                    takeLog()));
    EXPECT_FALSE(QFile::exists(dats + u"/A.dat"_s));
    EXPECT_FALSE(QFile::exists(dats + u"/A.pat"_s));
    EXPECT_TRUE(testutil::readFile(dats + u"/sub/B.dat"_s).startsWith(kBom + "\r\ngame ("));
}

TEST_F(MakeDatsRun, ADatThatIsNotWholeIsNotUpToDate)
{
    ASSERT_TRUE(QFile::remove(src + u"/bad.zip"_s));
    ASSERT_EQ(run(), BatchDatBuilder::kDone);
    // Zero bytes, as a full disk left them under an older version, newer
    // than the ZIP all the same.
    testutil::writeFile(dats + u"/A.dat"_s, QByteArray());
    testutil::writeFile(dats + u"/sub/B.pat"_s, kBom);
    takeLog();
    ASSERT_EQ(run(), BatchDatBuilder::kDone);
    const QByteArray s = src.toUtf8();
    EXPECT_TRUE(takeLog().startsWith(kBom + "\r\n" + s + "/sub/B.ZIP wrote dat, wrote pat\r\n" + s
                                     + "/A.zip wrote dat, wrote pat\r\n"));
    EXPECT_EQ(DatWriter::completeness(dats + u"/A.dat"_s), DatWriter::Completeness::Whole);
    EXPECT_EQ(DatWriter::completeness(dats + u"/sub/B.pat"_s), DatWriter::Completeness::Whole);
}

TEST_F(MakeDatsRun, WithoutLogFileNothingIsLogged)
{
    BatchDatBuilder builder(prompter);
    // Called directly, the two phases take folders with trailing separators. An empty log path
    // writes no log, while the counters still record three ZIPs looked at and two DATs checked.
    EXPECT_FALSE(builder.buildPerZipDats(src + u'/', dats + u'/', QString())); // bad.zip
    EXPECT_TRUE(builder.cleanupOrphanDats(src + u'/', dats + u'/', QString()));
    EXPECT_EQ(builder.zipsLookedAt, 3);
    EXPECT_EQ(builder.datsChecked, 2);
    EXPECT_FALSE(QFile::exists(logFile));
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{badZipWarning()});
}

TEST_F(MakeDatsRun, MirrorFoldersAreCreatedInsideTheDatFolder)
{
    ASSERT_TRUE(QDir(dats).removeRecursively());
    BatchDatBuilder builder(prompter);
    // With the whole DAT folder gone, buildPerZipDats creates it together with the sub mirror
    // folder.
    builder.buildPerZipDats(src + u'/', dats + u'/', QString());
    EXPECT_EQ(DatWriter::completeness(dats + u"/sub/B.dat"_s), DatWriter::Completeness::Whole);
    EXPECT_EQ(DatWriter::completeness(dats + u"/sub/B.pat"_s), DatWriter::Completeness::Whole);
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{badZipWarning()});
}

TEST_F(MakeDatsRun, FoldersThatWouldLoseDatsAreRefusedBeforeAnythingIsDeleted)
{
    struct Row
    {
        const char *name;
        QString datFolder;
        QString sourceFolder;
        QString message;
    };
    const QString empty = root + u"/empty"_s;
    QDir().mkpath(empty);
    const QString nothingDone = u"\r\nNothing was built or deleted."_s;
    // Each row is refused before any work is done. The folders are checked first, and every
    // message ends with nothingDone.
    const std::vector<Row> rows = {
        {"source folder mistyped", dats, root + u"/srcc/"_s,
         u"Source folder not found: "_s + root + u"/srcc/"_s + nothingDone},
        {"source folder with no ZIP (unmounted)", dats, empty + u'/',
         u"Source folder holds no ZIP files: "_s + empty + u'/' + nothingDone},
        {"DAT folder is the source folder", src, src + u'/',
         u"The DAT folder "_s + src + u"/ must not be the source folder "_s + src + u"/, lie inside it or hold it."_s
             + nothingDone},
        {"DAT folder inside the source folder", src + u"/sub"_s, src + u'/',
         u"The DAT folder "_s + src + u"/sub/ must not be the source folder "_s + src
             + u"/, lie inside it or hold it."_s + nothingDone},
        {"DAT folder holds the source folder", root, src + u'/',
         u"The DAT folder "_s + root + u"/ must not be the source folder "_s + src + u"/, lie inside it or hold it."_s
             + nothingDone},
        {"no source folder named", dats, QString(), u"The configuration names no source folder."_s + nothingDone},
    };
    // The user's own DATs, beside the ZIPs and in the mirror.
    const QStringList mine = {src + u"/mine.dat"_s, src + u"/sub/mine.dat"_s, dats + u"/orphan.dat"_s,
                              root + u"/top.dat"_s};
    // User files beside the ZIPs, in the mirror and above both; none of them may change, whichever
    // row runs.
    for (const QString &path : mine)
        testutil::writeFile(path, "mine");
    for (const Row &row : rows) {
        // Messages are cleared for each row, so each row's single warning is checked on its own.
        prompter.messages.clear();
        writeConfig(row.datFolder, row.sourceFolder);
        EXPECT_EQ(run(), BatchDatBuilder::kRefused) << row.name;
        EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{row.message}) << row.name;
        for (const QString &path : mine)
            EXPECT_EQ(testutil::readFile(path), "mine") << row.name << " " << path.toStdString();
        EXPECT_FALSE(QFile::exists(logFile)) << row.name;
        // No DAT was built for any row, and no log was started.
        EXPECT_FALSE(QFile::exists(dats + u"/A.dat"_s)) << row.name;
    }
}

TEST_F(MakeDatsRun, LinksInTheDatFolderAreNotFollowedOut)
{
    // The user's own DATs elsewhere, linked into the mirror.
    QTemporaryDir mine;
    testutil::writeFile(mine.filePath(u"game.dat"_s), "mine");
    testutil::writeFile(mine.filePath(u"game.pat"_s), "mine");
    testutil::writeFile(mine.filePath(u"sub/B.dat"_s), "mine");
    // ext and linked.dat lead out of the DAT folder; cleanup must neither walk into ext nor delete
    // the link.
    ASSERT_TRUE(QFile::link(mine.path(), dats + u"/ext"_s));
    ASSERT_TRUE(QFile::link(mine.filePath(u"game.dat"_s), dats + u"/linked.dat"_s));
    // A mirror folder, or a DAT, that is a link out: nothing is written there.
    ASSERT_TRUE(QFile::link(mine.filePath(u"sub"_s), dats + u"/sub"_s));
    ASSERT_TRUE(QFile::link(mine.filePath(u"game.dat"_s), dats + u"/A.dat"_s));
    ASSERT_TRUE(QFile::link(mine.filePath(u"new.pat"_s), dats + u"/A.pat"_s)); // dangling

    // Writing through the sub and A.dat links is refused, which fails the run, and the dangling
    // A.pat link must not create new.pat.
    EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    EXPECT_EQ(testutil::readFile(mine.filePath(u"game.dat"_s)), "mine");
    EXPECT_EQ(testutil::readFile(mine.filePath(u"game.pat"_s)), "mine");
    EXPECT_EQ(testutil::readFile(mine.filePath(u"sub/B.dat"_s)), "mine");
    EXPECT_FALSE(QFile::exists(mine.filePath(u"sub/B.pat"_s)));
    EXPECT_FALSE(QFile::exists(mine.filePath(u"new.pat"_s)));
    EXPECT_TRUE(QFileInfo(dats + u"/linked.dat"_s).isSymLink());
    // The warnings checked here are two of possibly more, so contains is used rather than an exact
    // list.
    const QStringList warnings = prompter.texts(Kind::Warning);
    EXPECT_TRUE(warnings.contains(u"Not written, it leads outside the DAT folder: "_s + dats + u"/sub/B.dat"_s));
    EXPECT_TRUE(warnings.contains(u"Not written, it leads outside the DAT folder: "_s + dats + u"/A.dat"_s));
}

TEST_F(MakeDatsRun, ASecondRunOnTheSameDatFolderStops)
{
    // Holding the mirror lock stands for another run on the same DAT folder.
    QLockFile other(dats + u"/.tarvolend-mirror.lock"_s);
    ASSERT_TRUE(other.tryLock(0));
    testutil::writeFile(dats + u"/orphan.dat"_s, "x");
    EXPECT_EQ(run(), BatchDatBuilder::kRefused);
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"Another run is building the DATs in "_s + dats + u"/\r\nNothing was built or deleted."_s});
    // The refusal comes before cleanup, so the orphan DAT survives.
    EXPECT_TRUE(QFile::exists(dats + u"/orphan.dat"_s));
    EXPECT_FALSE(QFile::exists(dats + u"/A.dat"_s));
}

TEST_F(MakeDatsRun, AFullDiskStopsTheRunKeepsEveryDatAndDeletesNothing)
{
    ASSERT_TRUE(QFile::remove(src + u"/bad.zip"_s));
    ASSERT_EQ(run(), BatchDatBuilder::kDone);
    // After a good first run both ZIPs are made newer, so the next run must rewrite their DATs.
    const QByteArray earlierB = testutil::readFile(dats + u"/sub/B.dat"_s);
    testutil::writeFile(dats + u"/orphan.dat"_s, "x");
    ASSERT_TRUE(setModified(src + u"/sub/B.ZIP"_s, QDateTime::currentDateTime().addDays(1)));
    ASSERT_TRUE(setModified(src + u"/A.zip"_s, QDateTime::currentDateTime().addDays(1)));
    takeLog();
    {
        // Room for the log lines, not for a DAT.
        const FileFault full = diskFullAfter(0);
        // Only paths ending in .dat hit the full disk, with no byte allowed; every other path
        // passes, so the log can still be written.
        const FileFaultScope scope([&](const QString &path, FileStep step, qint64 bytes) {
            return path.endsWith(u".dat"_s) ? full(path, step, bytes) : 0;
        });
        EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    }
    // The run stops at the first DAT, sub/B.dat, since B.ZIP is the newest ZIP. The earlier B.dat
    // survives, the orphan is not deleted, and the log ends with that ZIP's "\rdat not written"
    // line and no summary.
    EXPECT_EQ(testutil::readFile(dats + u"/sub/B.dat"_s), earlierB);
    EXPECT_TRUE(QFile::exists(dats + u"/orphan.dat"_s));
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"Failed to write dat file:"_s + dats + u"/sub/B.dat ("_s + kNoSpace + u')'});
    EXPECT_TRUE(testutil::sameBytes(kBom + "\r\n" + src.toUtf8() + "/sub/B.ZIP\rdat not written", takeLog()));
}

TEST_F(MakeDatsRun, ALogThatCannotBeWrittenIsReportedOnce)
{
    {
        // The log cannot be created. That failure is reported once, before the bad.zip warning,
        // and the DATs are still built.
        const FileFaultScope refused(cannotCreate(u"log.txt"_s));
        EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    }
    EXPECT_EQ(prompter.texts(Kind::Warning),
              (QStringList{u"Failed to write log file:"_s + logFile + u" (Permission denied)"_s, badZipWarning()}));
    EXPECT_EQ(DatWriter::completeness(dats + u"/A.dat"_s), DatWriter::Completeness::Whole);
}

TEST_F(MakeDatsRun, AnArchiveRefusedForHashingIsLoggedAndGetsNoSha1)
{
    ASSERT_TRUE(QFile::remove(src + u"/bad.zip"_s));
    // Two directory entries sharing one local header.
    QByteArray bytes = ZipBuilder().add(u"A.TXT"_s, "aaaa").add(u"B.TXT"_s, "aaaa").build();
    // Finds the second central directory record. Bytes 42 to 45 of such a record hold the local
    // header offset, and setting them to 0 makes both entries point at the first entry's data.
    const qsizetype second = bytes.indexOf("PK\x01\x02", bytes.indexOf("PK\x01\x02") + 4);
    for (int i = 0; i < 4; ++i)
        bytes[second + 42 + i] = 0;
    testutil::writeFile(src + u"/OVERLAP.zip"_s, bytes);
    // The archive is still mirrored: its DAT and .pat are written, the log line notes the missing
    // SHA-1, and the .pat holds all f digits in place of a SHA-1. The run still ends as kFailed.
    EXPECT_EQ(run(), BatchDatBuilder::kFailed);
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"No SHA-1 values for "_s + src + u"/OVERLAP.zip: entries whose data overlap"_s});
    EXPECT_TRUE(takeLog().contains(src.toUtf8()
                                   + "/OVERLAP.zip\rno sha1: entries whose data overlap wrote dat, wrote pat"));
    EXPECT_TRUE(
        testutil::readFile(dats + u"/OVERLAP.pat"_s).contains(" sha1 ffffffffffffffffffffffffffffffffffffffff )"));
}

} // namespace
