#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "catalogue/BatchDatBuilder.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"

#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = ScriptedPrompter::Kind;

const QByteArray kBom = "\xEF\xBB\xBF";
const QDateTime kNow(QDate(2026, 12, 14), QTime(14, 55));
const QString kStamp = u"Monday, December 14, 2026@14:55"_s;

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
    std::optional<QString> header;
    std::optional<QString> tempDat;
    std::vector<BatchDatBuilder::Job> jobs;
};

TEST(BatchDatConfig, MakeDatSectionsInOrder)
{
    using Job = BatchDatBuilder::Job;
    const std::vector<MakeDatRow> rows = {
        {"all sections, a commented target before the job",
         u"<header>\nTarvolend (\n\tName:Set\n</header>\n<tempdat>\n/tmp/dats\n</tempdat>\n"
         ";<target>skip.dat</target>\n<target>games.dat</target>\n<paths>/z/games</paths>\n"_s,
         u"Tarvolend (\n\tName:Set"_s, u"/tmp/dats/"_s, {Job{u"games.dat"_s, u"/z/games"_s}}},
        {"folder on the tag's own line keeps its separator",
         u"<tempdat>/tmp/dats/\n</tempdat>\n<target> a.dat </target><paths>/z/a</paths>"_s, std::nullopt,
         u"/tmp/dats/"_s, {Job{u"a.dat"_s, u"/z/a"_s}}},
        {"missing header and temporary folder",
         u"<target>a.dat</target>\n<paths>/z/a</paths>\n\n<target>b.dat</target>\n<paths>/z/b</paths>\n"_s,
         std::nullopt, std::nullopt, {Job{u"a.dat"_s, u"/z/a"_s}, Job{u"b.dat"_s, u"/z/b"_s}}},
        {"relative paths as written",
         u"<tempdat>\ndats\n</tempdat>\n<target>sub/Games.dat</target>\n<paths>zips</paths>"_s, std::nullopt,
         u"dats/"_s, {Job{u"sub/Games.dat"_s, u"zips"_s}}},
        {"an empty temporary folder is none", u"<tempdat>\n</tempdat>\n<target>a.dat</target><paths>/z</paths>"_s,
         std::nullopt, std::nullopt, {Job{u"a.dat"_s, u"/z"_s}}},
        {"a target without paths is dropped",
         u"<target>a.dat</target>\n<target>b.dat</target>\n<paths>/z/b</paths>"_s, std::nullopt, std::nullopt,
         {Job{u"b.dat"_s, u"/z/b"_s}}},
        {"stray text ends the jobs",
         u"<target>a.dat</target><paths>/z/a</paths>\nrubbish\n<target>b.dat</target><paths>/z/b</paths>"_s,
         std::nullopt, std::nullopt, {Job{u"a.dat"_s, u"/z/a"_s}}},
        {"sections out of order are not read", u"<tempdat>/t</tempdat>\n<header>h</header>"_s, std::nullopt,
         u"/t/"_s, {}},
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

struct MakeDatsRow
{
    const char *name;
    QString text;
    std::optional<QString> header;
    QString datPath, sourcePath, logFile;
};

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
    testutil::writeFile(path, "<header>\r\nCaf\xE9 __DATE__\r\n</header>\r\n");
    EXPECT_EQ(builder.readConfiguration(path), u"<header>\nCaf\u00e9 "_s + kStamp + u"\n</header>\n"_s);
    EXPECT_EQ(builder.readConfiguration(dir.path() + u"/absent.txt"_s), QString());

    EXPECT_EQ(BatchDatBuilder::resolveConfigPath(u"cfg.txt"_s, u"/opt/tl"_s), u"/opt/tl/cfg.txt"_s);
    EXPECT_EQ(BatchDatBuilder::resolveConfigPath(u"/etc/cfg.txt"_s, u"/opt/tl"_s), u"/etc/cfg.txt"_s);
}

// ---- "-makedat" ---------------------------------------------------------------

class MakeDatRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.path();
        ASSERT_TRUE(ZipBuilder().add(u"ONE.TXT"_s, "one\r\n").add(u"DOC/READ ME.TXT"_s, "x", 0x2A4320A3u)
                        .write(root + u"/games/A.zip"_s));
        ASSERT_TRUE(ZipBuilder().add(u"X.TXT"_s, QByteArray()).write(root + u"/games/sub/B.ZIP"_s));
        ASSERT_TRUE(ZipBuilder().add(u"T.TXT"_s, "t").write(root + u"/tools/T.zip"_s));
        QDir().mkpath(root + u"/dats"_s);
        ASSERT_TRUE(setModified(root + u"/games"_s, QDateTime(QDate(2020, 1, 1), QTime(10, 0))));
        ASSERT_TRUE(setModified(root + u"/tools"_s, QDateTime(QDate(2020, 1, 1), QTime(10, 0))));
        config = root + u"/cfg.txt"_s;
        const QByteArray r = root.toUtf8();
        testutil::writeFile(config, "<header>\nTarvolend (\n\tName:Set\n\tDescription: built __DATE__\n</header>\n"
                                    "<tempdat>\n" + r + "/dats\n</tempdat>\n"
                                    "; the tools are done by hand\n"
                                    "<target>games.dat</target>\n<paths>" + r + "/games</paths>\n"
                                    "<target>tools.dat</target>\n<paths>" + r + "/tools</paths>\n");
    }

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
    EXPECT_EQ(testutil::readFile(root + u"/dats/header.txt"_s),
              kBom + "Tarvolend (\r\n\tName:Set\r\n\tDescription: built " + kStamp.toUtf8());
    EXPECT_TRUE(testutil::sameBytes(kBom
                                        + "\r\ngame (\r\n\tname \"A.zip\"\r\n"
                                          "\tfile ( name DOC\\READ ME.TXT size 1 date 2001/02/03 04:05:06 crc 8CDC1683 )\r\n"
                                          "\tfile ( name ONE.TXT size 5 date 2000/01/01 12:00:00 crc 1DDE0929 )\r\n"
                                          ")\r\n"
                                          "\r\ngame (\r\n\tname \"B.ZIP\"\r\n"
                                          "\tfile ( name X.TXT size 0 date 2000/01/01 12:00:00 crc 00000000 )\r\n"
                                          ")\r\n",
                                    testutil::readFile(root + u"/dats/games.dat"_s)));
    EXPECT_EQ(testutil::readFile(root + u"/dats/games.pat"_s), kBom);
    EXPECT_TRUE(QFile::exists(root + u"/dats/tools.dat"_s));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(prompter.progressLog.isEmpty());

    // Nothing changed: the second run leaves both DATs alone.
    testutil::writeFile(root + u"/dats/games.dat"_s, "kept");
    testutil::writeFile(root + u"/dats/tools.dat"_s, "kept");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(testutil::readFile(root + u"/dats/games.dat"_s), "kept");
    EXPECT_EQ(testutil::readFile(root + u"/dats/tools.dat"_s), "kept");

    // A folder newer than its DAT is built again, and only that one.
    ASSERT_TRUE(setModified(root + u"/games"_s, QDateTime::currentDateTime().addDays(1)));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(testutil::readFile(root + u"/dats/games.dat"_s).startsWith(kBom + "\r\ngame ("));
    EXPECT_EQ(testutil::readFile(root + u"/dats/tools.dat"_s), "kept");
}

TEST_F(MakeDatRun, TargetThatCannotBeCreatedStopsTheRun)
{
    const QByteArray r = root.toUtf8();
    testutil::writeFile(config, "<target>" + r + "/no/such/a.dat</target>\n<paths>" + r + "/games</paths>\n<target>"
                                    + r + "/dats/b.dat</target>\n<paths>" + r + "/tools</paths>\n");
    EXPECT_EQ(run(), 1);
    EXPECT_FALSE(QFile::exists(root + u"/dats/b.dat"_s));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(MakeDatRun, MissingOrEmptyConfigurationDoesNothing)
{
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
    for (qint32 id = 0; id < zips.size(); ++id) {
        ZipListing listing;
        ASSERT_TRUE(LoadZipListing(listing, zips[id], false, true, nullptr));
        const GameRecord &game = catalogue.game(id);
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
        QDir().mkpath(dats + u"/sub"_s);
        logFile = root + u"/log.txt"_s;
        config = root + u"/cfg.txt"_s;
        testutil::writeFile(config, "<header>\nTarvolend (\n</header>\n<datPath>\n" + dats.toUtf8()
                                        + "\n</datPath>\n<sourcePath>\n" + src.toUtf8()
                                        + "/\n</sourcePath>\n<logFile>\n" + logFile.toUtf8() + "\n</logFile>\n");
    }

    void run()
    {
        BatchDatBuilder builder(prompter);
        builder.now = [] { return kNow; };
        builder.collectionRoot = root + u'/';
        ASSERT_EQ(builder.runMakeDats(config), 0);
    }

    QByteArray takeLog()
    {
        const QByteArray bytes = testutil::readFile(logFile);
        QFile::remove(logFile);
        return bytes;
    }

    static QByteArray ending(const char *what, int count, const char *verb)
    {
        return "\r\n" + kStamp.toUtf8() + "\r\n dat / pat " + what + " finished : " + QByteArray::number(count)
               + " dat files " + verb + "\r\n";
    }

    QTemporaryDir dir;
    QString root, src, dats, logFile, config;
    ScriptedPrompter prompter;
};

TEST_F(MakeDatsRun, MirrorsEveryZipNewestFirstAndLogsIt)
{
    run();
    const QByteArray s = src.toUtf8();
    EXPECT_TRUE(testutil::sameBytes(kBom + "\r\n" + s + "/sub/B.ZIP wrote dat, wrote pat"
                                        + "\r\n" + s + "/A.zip wrote dat, wrote pat"
                                        + "\r\n" + s + "/bad.zip\rzip2map4 error wrote dat, wrote pat"
                                        + ending("creation", 3, "created")
                                        + "dat/pat cleanup started @" + kStamp.toUtf8() + "\r\n"
                                        + ending("cleanup", 3, "checked"),
                                    takeLog()));
    EXPECT_EQ(testutil::readFile(dats + u"/header.txt"_s), kBom + "Tarvolend (");
    EXPECT_TRUE(testutil::sameBytes(kBom + "\r\ngame (\r\n\tname \"B.ZIP\"\r\n"
                                           "\tfile ( name X.TXT size 1 date 2000/01/01 12:00:00 crc 8CDC1683 )\r\n"
                                           ")\r\n",
                                    testutil::readFile(dats + u"/sub/B.dat"_s)));
    EXPECT_TRUE(testutil::sameBytes(kBom + "\r\ngame (\r\n\tname \"src/sub/B.ZIP\"\r\n"
                                           "\tfile ( name X.TXT size 1 date 2000/01/01 12:00:00 crc 8cdc1683"
                                           " sha1 11f6ad8ec52a2984abaafd7c3b516503785c2072 )\r\n"
                                           ")\r\n",
                                    testutil::readFile(dats + u"/sub/B.pat"_s)));
    EXPECT_EQ(testutil::readFile(dats + u"/bad.dat"_s), kBom + "\r\ngame (\r\n\tname \"bad.zip\"\r\n)\r\n");
    EXPECT_TRUE(prompter.messages.empty());

    // Unchanged ZIPs are not read again.
    run();
    EXPECT_TRUE(testutil::sameBytes(kBom + "\r\n" + s + "/sub/B.ZIP-->up to date"
                                        + "\r\n" + s + "/A.zip-->up to date"
                                        + "\r\n" + s + "/bad.zip-->up to date"
                                        + ending("creation", 3, "created")
                                        + "dat/pat cleanup started @" + kStamp.toUtf8() + "\r\n"
                                        + ending("cleanup", 3, "checked"),
                                    takeLog()));

    // A newer ZIP is rebuilt; a deleted one loses its DAT and ".pat".
    ASSERT_TRUE(QFile::remove(src + u"/A.zip"_s));
    ASSERT_TRUE(setModified(src + u"/sub/B.ZIP"_s, QDateTime::currentDateTime().addDays(1)));
    testutil::writeFile(dats + u"/sub/B.dat"_s, "stale");
    run();
    EXPECT_TRUE(testutil::sameBytes(kBom + "\r\n" + s + "/sub/B.ZIP wrote dat, wrote pat"
                                        + "\r\n" + s + "/bad.zip-->up to date"
                                        + ending("creation", 2, "created")
                                        + "dat/pat cleanup started @" + kStamp.toUtf8() + "\r\n"
                                        + "\r\n" + dats.toUtf8() + "/A.dat deleted dat+pat, "
                                        + ending("cleanup", 3, "checked"),
                                    takeLog()));
    EXPECT_FALSE(QFile::exists(dats + u"/A.dat"_s));
    EXPECT_FALSE(QFile::exists(dats + u"/A.pat"_s));
    EXPECT_TRUE(testutil::readFile(dats + u"/sub/B.dat"_s).startsWith(kBom + "\r\ngame ("));
}

TEST_F(MakeDatsRun, WithoutLogFileNothingIsLogged)
{
    BatchDatBuilder builder(prompter);
    builder.buildPerZipDats(src + u'/', dats + u'/', QString());
    builder.cleanupOrphanDats(src + u'/', dats + u'/', QString());
    EXPECT_EQ(builder.zipsLookedAt, 3);
    EXPECT_EQ(builder.datsChecked, 3);
    EXPECT_FALSE(QFile::exists(logFile));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(MakeDatsRun, MissingTargetFolderIsReportedNotCreated)
{
    ASSERT_TRUE(QDir(dats + u"/sub"_s).removeRecursively());
    BatchDatBuilder builder(prompter);
    builder.buildPerZipDats(src + u'/', dats + u'/', QString());
    EXPECT_EQ(prompter.texts(Kind::Warning),
              (QStringList{u"Failed to open dat file:"_s + dats + u"/sub/B.dat (code: 2)"_s,
                           u"Failed to open dat file:"_s + dats + u"/sub/B.pat (code: 2)"_s}));
    EXPECT_FALSE(QFileInfo::exists(dats + u"/sub"_s));
}

TEST_F(MakeDatsRun, MissingFoldersInTheConfigurationDoNothing)
{
    testutil::writeFile(config, "<datPath>\n" + dats.toUtf8() + "\n</datPath>\n");
    testutil::writeFile(dats + u"/orphan.dat"_s, "x");
    run();
    EXPECT_TRUE(QFile::exists(dats + u"/orphan.dat"_s));
    EXPECT_FALSE(QFile::exists(logFile));
}

} // namespace
