#include "cli/ProgramCopy.h"
#include "common/CliRunner.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One game, A.EXE, held by three ZIPs: a sound one, one with a flipped data
// byte and one that also holds an entry in a method nothing here decodes.
class VerifyCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exe = copyProgramInto(program.path());
        ASSERT_FALSE(exe.isEmpty());
        zips = data.path() + u"/zips"_s;
        ASSERT_TRUE(QDir().mkpath(zips));
        const QByteArray alpha = "alpha alpha alpha";
        const QByteArray dat =
            "\xEF\xBB\xBFTarvolend (\r\n\tName:Set\r\n\tDescription: d\r\n\tVersion: 1\r\n\tDate: x\r\n"
            "\tAuthor: a\r\n\tHomepage: h\r\n\tComment: c\r\n"
            "\r\ngame (\r\n\tname \"Have.zip\"\r\n"
            + QStringLiteral("\tfile ( name A.EXE size %1 date 1994/12/04 12:00:00 crc %2 )\r\n")
                  .arg(alpha.size())
                  .arg(QString::asprintf("%08X", ZipBuilder::crc32(alpha)))
                  .toUtf8()
            + ")\r\n";
        testutil::writeFile(data.path() + u"/set.dat"_s, dat);

        const quint32 time = 0x1D846000; // 1994/12/04 12:00:00
        const QByteArray sound = ZipBuilder().add(u"A.EXE"_s, alpha, time).build();
        testutil::writeFile(zips + u"/Have.zip"_s, sound);
        QByteArray broken = sound;
        broken[broken.indexOf("alpha")] = 'A';
        testutil::writeFile(zips + u"/Broken.zip"_s, broken);
        ZipBuilder::Entry odd;
        odd.rawName = "ODD.BIN";
        odd.data = "packed by something else";
        odd.method = 99;
        ASSERT_TRUE(ZipBuilder().add(u"A.EXE"_s, alpha, time).add(odd).write(zips + u"/Odd.zip"_s));
    }

    QTemporaryDir program;
    QTemporaryDir data;
    // One -audit -verify run over the three: its rows, by name ignoring
    // case (Broken, Have, Odd), and what it said on standard error.
    void verify()
    {
        const CliResult r = runCli(exe, {u"-audit"_s, data.path() + u"/set.dat"_s, zips, u"-verify"_s}, config.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        rows = r.out.trimmed().split('\n');
        err = r.err;
        ASSERT_EQ(rows.size(), 3) << r.out.constData();
    }

    QTemporaryDir config;
    QString exe;
    QString zips;
    QList<QByteArray> rows;
    QByteArray err;
};

// Damaged data are "bad", with a warning naming the ZIP and the entry.
TEST_F(VerifyCli, DamagedDataAreBad)
{
    ASSERT_NO_FATAL_FAILURE(verify());
    EXPECT_TRUE(rows[0].contains("\tBroken.zip\t")) << rows[0].constData();
    EXPECT_TRUE(rows[0].endsWith("\tbad")) << rows[0].constData();
    EXPECT_TRUE(rows[1].endsWith("\tok")) << rows[1].constData();
    EXPECT_TRUE(err.startsWith("Damaged ZIP file: " + zips.toUtf8()
                               + "/Broken.zip (data do not match the directory: A.EXE)\n"))
        << err.constData();
}

// An entry we cannot decode is "unchecked", its reason on standard error, and
// no damage is claimed. (Enabled once the audit's rows take the marker from
// the verdict's outcome.)
TEST_F(VerifyCli, AnEntryNothingDecodesIsUnchecked)
{
    ASSERT_NO_FATAL_FAILURE(verify());
    EXPECT_TRUE(rows[2].contains("\tOdd.zip\t")) << rows[2].constData();
    EXPECT_TRUE(rows[2].endsWith("\tunchecked")) << rows[2].constData();
    EXPECT_EQ(err, "Damaged ZIP file: " + zips.toUtf8()
                       + "/Broken.zip (data do not match the directory: A.EXE)\n"
                         "Cannot check ZIP file: "
                       + zips.toUtf8()
                       + "/Odd.zip (ODD.BIN: compression method 99 (AES encryption) is not supported)\n");
}

} // namespace
