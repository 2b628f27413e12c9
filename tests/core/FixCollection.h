#pragma once

#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <utility>
#include <vector>

// A small collection with one ZIP of each kind a bulk repair meets, and its
// DAT: a perfect ZIP; a complete one under another name; one whose entries
// differ from the game only in letter case and date; a buried one; a buried,
// misnamed one whose entries also differ in case and date (in a sub-folder);
// one holding three of its game's five files (score 60) under another name;
// a complete one whose game's name another file already has; a file named
// like a ZIP that is none; and a text file.
namespace fixcollection {

constexpr quint32 kTime = 0x1D846000;      // 1994/12/04 12:00:00
constexpr quint32 kOtherTime = 0x1D856000; // 1994/12/05 12:00:00

// The files that are never to change, relative to the folder.
inline QStringList untouched()
{
    return {QStringLiteral("Perfect.zip"),    QStringLiteral("partial-old.zip"), QStringLiteral("Taken.zip"),
            QStringLiteral("taken-copy.zip"), QStringLiteral("notazip.zip"),     QStringLiteral("readme.txt")};
}

// Writes the ZIPs under folder and the DAT to datPath; false on failure.
inline bool write(const QString &folder, const QString &datPath)
{
    using Files = std::vector<std::pair<const char *, QByteArray>>;
    QByteArray dat = "\xEF\xBB\xBFTarvolend (\r\n\tName:Set\r\n\tDescription: d\r\n\tVersion: 1\r\n\tDate: x\r\n"
                     "\tAuthor: a\r\n\tHomepage: h\r\n\tComment: c\r\n";
    const auto game = [&dat](const char *name, const Files &files) {
        dat += QByteArray("\r\ngame (\r\n\tname \"") + name + "\"\r\n";
        for (const auto &[file, content] : files)
            dat += QStringLiteral("\tfile ( name %1 size %2 date 1994/12/04 12:00:00 crc %3 )\r\n")
                       .arg(QString::fromLatin1(file), QString::number(content.size()),
                            QString::asprintf("%08X", ZipBuilder::crc32(content)))
                       .toUtf8();
        dat += ")\r\n";
    };
    const Files perfect{{"P.EXE", "perfect exe"}, {"P.TXT", "perfect text"}};
    const Files misnamed{{"M.EXE", "misnamed exe"}, {"M.DAT", "misnamed data"}};
    const Files cased{{"CASED.EXE", "cased exe"}, {"README.TXT", "cased readme"}};
    const Files buried{{"B.EXE", "buried exe"}, {"B.DAT", "buried data"}};
    const Files deep{{"D.EXE", "deep exe"}, {"D.TXT", "deep text"}};
    const Files partial{
        {"Q1.EXE", "q one"}, {"Q2.DAT", "q two"}, {"Q3.DAT", "q three"}, {"Q4.DAT", "q four"}, {"Q5.TXT", "q five"}};
    const Files taken{{"T.EXE", "taken exe"}, {"T.TXT", "taken text"}};
    game("Perfect.zip", perfect);
    game("Misnamed.zip", misnamed);
    game("Cased.zip", cased);
    game("Buried.zip", buried);
    game("Deep.zip", deep);
    game("Partial.zip", partial);
    game("Taken.zip", taken);
    testutil::writeFile(datPath, dat);
    testutil::writeFile(folder + QStringLiteral("/notazip.zip"), "PK but no archive here");
    testutil::writeFile(folder + QStringLiteral("/readme.txt"), "notes\n");

    const auto zip = [&folder](const Files &files, const QString &name) {
        ZipBuilder builder;
        for (const auto &[file, content] : files)
            builder.add(QString::fromLatin1(file), content, kTime);
        return builder.write(folder + u'/' + name);
    };
    return zip(perfect, QStringLiteral("Perfect.zip")) && zip(misnamed, QStringLiteral("wrongname.zip"))
           && ZipBuilder()
                  .add(QStringLiteral("cased.exe"), "cased exe", kTime)
                  .add(QStringLiteral("README.TXT"), "cased readme", kOtherTime)
                  .write(folder + QStringLiteral("/Cased.zip"))
           && ZipBuilder()
                  .add(QStringLiteral("BURIED/B.EXE"), "buried exe", kTime)
                  .add(QStringLiteral("BURIED/B.DAT"), "buried data", kTime)
                  .write(folder + QStringLiteral("/Buried.zip"))
           && ZipBuilder()
                  .addFolder(QStringLiteral("TOP/"), kTime)
                  .add(QStringLiteral("TOP/d.exe"), "deep exe", kTime)
                  .add(QStringLiteral("TOP/D.TXT"), "deep text", kOtherTime)
                  .write(folder + QStringLiteral("/sub/deep-old.zip"))
           && zip({partial.begin(), partial.begin() + 3}, QStringLiteral("partial-old.zip"))
           && zip(taken, QStringLiteral("taken-copy.zip"))
           && zip({{"OTHER.TXT", "not the game at all"}}, QStringLiteral("Taken.zip"));
}

} // namespace fixcollection
