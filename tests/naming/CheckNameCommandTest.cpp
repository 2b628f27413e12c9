/*
 * Tests for runCheckName, which parses one path's file name and writes every record field as a
 * tab-separated "key\tvalue" line, ending with the checker's result. The run helper captures the
 * stream into a byte array and expects exit code 0 even when the name fails the checker. A failure
 * therefore shows only in the final result line and in the warnings collected by the scripted
 * prompter.
 */
#include "naming/CheckNameCommand.h"

#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QTextStream>

#include <gtest/gtest.h>

namespace {

QByteArray run(const QString &name, ScriptedPrompter &prompter)
{
    QByteArray bytes;
    QTextStream out(&bytes);
    // Exit status 0 is required for passing and failing names alike, so callers must read the
    // result line rather than the exit code.
    EXPECT_EQ(runCheckName(name, prompter, out), 0);
    return bytes;
}

TEST(CheckNameCommand, PrintsEveryFieldInOrder)
{
    ScriptedPrompter prompter;
    const QByteArray out =
        run(QStringLiteral("/zips/Title v1.1 r2 (CGA) (Installer) (De)(Fr) (1991)(Publisher) [Genre][SW][a2][!].zip"),
            prompter);
    const QByteArray expected =
        "fileName\tTitle v1.1 r2 (CGA) (Installer) (De)(Fr) (1991)(Publisher) [Genre][SW][a2][!].zip\n"
        "titleBox\t\n"
        "titleScreen\tTitle\n"
        "titleQualifier\tInstaller\n"
        "version\t1.1\n"
        "release\t2\n"
        "year\t1991\n"
        "publisher\tPublisher\n"
        "genre\tGenre\n"
        "languages\t44\n"
        "languageText\tGerman, French\n"
        "languageCount\t2\n"
        "tagAlt\t2\n"
        "tagHack\t0\n"
        "tagOverdump\t0\n"
        "tagFixed\t0\n"
        "tagBad\t0\n"
        "tagsAndFlags\tAlternate version 2\n"
        "tagSW\t1\n"
        "tagSWR\t0\n"
        "tagFW\t0\n"
        "tagDc\t0\n"
        "tagKgd\t1\n"
        "installer\t1\n"
        "demo\t0\n"
        "patch\t0\n"
        "tagTranslated\t0\n"
        "type\tzip\n"
        "mediaKind\t0\n"
        "media360k\t0\n"
        "media720k\t0\n"
        "media1200k\t0\n"
        "media1440k\t0\n"
        "mediaCart\t0\n"
        "mediaCD\t0\n"
        "mediaDL\t1\n"
        "result\t1\n";
    // sameBytes compares exact bytes, so any change to field order, the tab separator or the bare
    // LF line endings fails here.
    EXPECT_TRUE(testutil::sameBytes(expected, out));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST(CheckNameCommand, CheckerFailureGivesResultZeroAndUtf8)
{
    ScriptedPrompter prompter;
    const QString name = QString::fromUtf8("Caf\xc3\xa9 (1991)(Publisher).zip");
    const QByteArray out = run(name, prompter);
    EXPECT_TRUE(out.startsWith("fileName\tCaf\xc3\xa9 (1991)(Publisher).zip\n"));
    EXPECT_TRUE(out.contains("\ntagsAndFlags\t\n"));
    // A name with no bracket groups fails the checker, so tagsAndFlags stays empty and mediaDL and
    // result are both 0, while the UTF-8 title still comes through unchanged.
    EXPECT_TRUE(out.endsWith("\nmediaDL\t0\nresult\t0\n"));
    EXPECT_FALSE(out.contains('\r'));
    // The single warning is the message text followed by the name exactly as given.
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{QStringLiteral("Filename does not end with []'s\n") + name});
}

} // namespace
