/*
 * Builds a small collection for the batch audit test: a DAT text naming two games, five ZIP files
 * on disk, an ignore list, and the exact text the audit must print for them. The ZIPs cover a
 * perfect copy, a copy under another name in a sub-folder, a ZIP with an extra file the ignore
 * list covers, an unknown ZIP and an unreadable one. The DAT and the written ZIPs take their
 * contents from the same data() helper, so sizes and CRCs agree between them. The expected output
 * and report list the ZIPs in case-insensitive name order.
 */
#pragma once

// A small collection on disk for the batch audit: a DAT, a folder of ZIPs in
// every class (perfect, rename, extra ignored file, unknown, damaged) and an
// ignore list, with the output the audit must print for it.

#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace auditcollection {

struct File
{
    const char *name;
    QByteArray data;
};

// Each n gives a distinct size of one repeated letter. For example, data(1) is 107 bytes of 'b',
// and data(40) is 380 bytes of 'o' (40 % 26 = 14).
inline QByteArray data(int n) { return QByteArray(100 + n * 7, char('a' + n % 26)); }

inline const std::vector<File> &gameFiles()
{
    // Built once on first call and shared by the GAME.ZIP entry of the DAT and by both GAME.ZIP
    // and DEMOS/RENAMED.ZIP on disk.
    static const std::vector<File> files = {{"A.EXE", data(1)}, {"B.DAT", data(2)}, {"C.DAT", data(3)}};
    return files;
}

inline QByteArray datLine(const char *name, const QByteArray &content)
{
    // The CRC is printed as eight zero-padded upper-case hex digits, so a CRC of 0xABC becomes
    // 00000ABC.
    return "\tfile ( name " + QByteArray(name) + " size " + QByteArray::number(content.size())
           + " date 2000/01/01 12:00:00 crc "
           + QByteArray::number(ZipBuilder::crc32(content), 16).rightJustified(8, '0').toUpper() + " )\n";
}

inline QByteArray datHeader()
{
    return "Tarvolend (\n\tName:Audit test\n\tDescription: test\n\tVersion: 1\n\tDate: 2026\n\tAuthor: tests\n"
           "\tHomepage: none\n\tComment: none\n";
}

// GAME.ZIP (id 0) and TOOLS.ZIP (id 1).
inline QByteArray dat()
{
    // GAME.ZIP is written first so the catalogue gives it id 0. TOOLS.ZIP names ReadMe.txt in
    // mixed case while its ZIP holds README.TXT.
    QByteArray text = datHeader() + "\ngame (\n\tname \"GAME.ZIP\"\n";
    for (const File &f : gameFiles())
        text += datLine(f.name, f.data);
    text += ")\n\ngame (\n\tname \"TOOLS.ZIP\"\n" + datLine("D.EXE", data(4)) + datLine("E.DAT", data(5))
            + datLine("ReadMe.txt", data(6)) + ")\n";
    return text;
}

inline bool writeZip(const QString &path, const std::vector<File> &files)
{
    ZipBuilder zip;
    for (const File &f : files)
        zip.add(QString::fromLatin1(f.name), f.data);
    return zip.write(path);
}

// Writes the ZIPs below folder; false when a file could not be written.
inline bool writeCollection(const QString &folder)
{
    // Begins with the two ZIP signature letters but holds no archive; its write result is not part
    // of the returned value.
    testutil::writeFile(folder + QStringLiteral("/BAD.ZIP"), "PK but not really a zip");
    // The && chain stops at the first ZIP that fails to write, and later ZIPs are then not
    // written. JUNK.ZIP holds only J.BIN, which no game lists, and TOOLS.ZIP adds AD.NFO to its
    // game's files.
    return writeZip(folder + QStringLiteral("/GAME.ZIP"), gameFiles())
           && writeZip(folder + QStringLiteral("/DEMOS/RENAMED.ZIP"), gameFiles())
           && writeZip(folder + QStringLiteral("/JUNK.ZIP"), {{"J.BIN", data(40)}})
           && writeZip(folder + QStringLiteral("/TOOLS.ZIP"),
                       {{"D.EXE", data(4)}, {"E.DAT", data(5)}, {"README.TXT", data(6)}, {"AD.NFO", data(20)}});
}

inline QByteArray ignoreFile() { return "; adverts\r\nmin_filesize = -1\r\n*,nfo,*\r\n"; }

inline QByteArray fileLine(const char *colour, const char *name, const char *type, const QByteArray &content)
{
    // Unlike datLine, the CRC here stays in lower-case hex, so 0xABC gives 00000abc.
    return "file\t" + QByteArray(colour) + '\t' + name + '\t' + type + '\t' + QByteArray::number(content.size())
           + "\t2000/01/01 12:00:00\t" + QByteArray::number(ZipBuilder::crc32(content), 16).rightJustified(8, '0')
           + '\n';
}

// What "-audit DAT FOLDER -recurse" prints, with the file rows of "-files".
inline QByteArray expectedOutput(bool files)
{
    QByteArray out;
    auto green = [&out] {
        out += fileLine("0x009900", "A", "EXE", data(1)) + fileLine("0x009900", "B", "DAT", data(2))
               + fileLine("0x009900", "C", "DAT", data(3));
    };
    out += "zip\t0x000000\tBAD.ZIP\t-- bad zip file --\t\t\t\t\n";
    // The number after '|' is the matched game's id: 0 for GAME.ZIP here, and 1 for TOOLS.ZIP
    // below. The renamed copy's New Filename cell gives the name it should have.
    out += "zip\t0x006699|0\tDEMOS/RENAMED.ZIP\tGAME.ZIP\t100\t3\t0\t0\n";
    if (files)
        green();
    out += "zip\t0x009900|0\tGAME.ZIP\tperfect!\t100\t3\t0\t0\n";
    if (files)
        green();
    out += "zip\t0x000000\tJUNK.ZIP\tno good matches\t0\t0\t0\t1\n";
    if (files)
        out += fileLine("0x000000", "J", "BIN", data(40));
    // Differs from GAME.ZIP's row only in its last number, 1 against 0, and its contents differ
    // only by the extra AD.NFO.
    out += "zip\t0xff00ff|1\tTOOLS.ZIP\tTOOLS.ZIP\t100\t3\t0\t1\n";
    if (files) {
        // README.TXT gets the colour the verdict tests give to a name that differs only in case.
        out += fileLine("0x999999", "AD", "NFO", data(20)) + fileLine("0x009900", "D", "EXE", data(4))
               + fileLine("0x009900", "E", "DAT", data(5)) + fileLine("0x0040c0", "README", "TXT", data(6));
    }
    return out;
}

// The "-report" file after its stamp line, CR LF line ends.
inline QByteArray expectedReportAfterStamp()
{
    QByteArray text = "You are missing 0 of 2 known files.\n"
                      "You have 2 perfect zips out of 2 known files.\n"
                      ".zip filename is incorrect: 0\n"
                      "CRC collisions: 0\n"
                      ".zip has extra files: 1\n"
                      ".zip is missing files: 0\n"
                      "Detailed Report\n"
                      "-----------------------------------\n"
                      "--        Missing ZIP Files      --\n"
                      "-----------------------------------\n"
                      "-----------------------------------\n"
                      "--        Rename these           --\n"
                      "-----------------------------------\n"
                      "use Tarvolend to rename zips that display as BROWN in the left hand window\n"
                      "-----------------------------------\n"
                      "--        CRC collisions         --\n"
                      "-----------------------------------\n"
                      "-----------------------------------\n"
                      "--        ZIP has extra files    --\n"
                      "use Tarvolend to examine these zips to know which files are extra\n"
                      "-----------------------------------\n"
                      "TOOLS.ZIP\n"
                      "-----------------------------------\n"
                      "--        ZIP is missing files   --\n"
                      "use Tarvolend to examine these zips to know which files are missing\n"
                      "-----------------------------------\n"
                      "-----------------------------------\n"
                      "--        Perfect Files          --\n"
                      "-----------------------------------\n"
                      "GAME.ZIP\n"
                      "TOOLS.ZIP\n"
                      "-----------------------------------\n"
                      "--        Scan Results           --\n"
                      "-----------------------------------\n"
                      "BAD.ZIP| -- bad zip file --\n"
                      "RENAMED.ZIP| GAME.ZIP\n"
                      "GAME.ZIP| perfect!\n"
                      "JUNK.ZIP| no good matches\n"
                      "TOOLS.ZIP| TOOLS.ZIP\n";
    // The literal uses bare \n only, so this single replace gives CR LF endings without doubling
    // any CR.
    text.replace("\n", "\r\n");
    return text;
}

} // namespace auditcollection
