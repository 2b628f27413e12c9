#pragma once

#include <QString>
#include <QtGlobal>

// Status bits the audit writes into GameRecord::statusBits (bits 0-29; bit 30
// is the reader's marker bit).
namespace GameStatus {
constexpr quint32 missingFiles = 0x1;
constexpr quint32 extraFiles = 0x10;
constexpr quint32 crcCollision = 0x20;
constexpr quint32 renameNeeded = 0x200;
// Replaces the whole status word when set, marker bit included.
constexpr quint32 perfect = 0x400;
} // namespace GameStatus

// Verdict bits in FileRecord::flags, beside the reader's 0x40, 0x4000, 0x8000.
namespace FileVerdict {
constexpr quint32 crcMatch = 0x1;
constexpr quint32 sizeMatch = 0x2;
constexpr quint32 nameMatch = 0x4;
constexpr quint32 timeMatch = 0x8;
constexpr quint32 lowBits = 0xF; // all four: the file is exactly as catalogued
constexpr quint32 inOtherGame = 0x20;
constexpr quint32 caseOnlyName = 0x80;
constexpr quint32 missingFile = 0x100;
constexpr quint32 foundByCrc = 0x200;
constexpr quint32 extraFile = 0x800;
} // namespace FileVerdict

// Columns of the ZIP list.
namespace ZipColumn {
constexpr int colourCell = 0;
constexpr int filename = 1;
constexpr int newFilename = 2;
constexpr int score = 3;
constexpr int matchCount = 4;
constexpr int missing = 5;
constexpr int extra = 6;
} // namespace ZipColumn

// Columns of the file list.
namespace FileColumn {
constexpr int colour = 0;
constexpr int name = 1;
constexpr int type = 2;
constexpr int size = 3;
constexpr int date = 4;
constexpr int crc = 5;
} // namespace FileColumn

// Columns of the game list (the DAT view).
namespace GameColumn {
constexpr int colour = 0;
constexpr int name = 1;
constexpr int count = 2;
} // namespace GameColumn

inline QString zipListHeading()
{
    return QStringLiteral("Color,0; Filename,150; New Filename,200; Score,40; ==,30; xx,30; ??,30;");
}

inline QString fileListHeading() { return QStringLiteral("Color,0; name,80; type,40; size,70; date,70; crc,70"); }

inline QString gameListHeading() { return QStringLiteral("Color,0; name,150; count,40"); }

// Row texts the scan writes into New Filename.
inline QString perfectText() { return QStringLiteral("perfect!"); }
inline QString noGoodMatchesText() { return QStringLiteral("no good matches"); }
inline QString badZipText() { return QStringLiteral("-- bad zip file --"); }

// The text after the last '/' when there is one, else after the last
// backslash, else the whole text: works for file-system paths and for the
// backslash names of archives and DATs alike.
inline QString lastPathComponent(const QString &path)
{
    qsizetype cut = path.lastIndexOf(u'/');
    if (cut < 0)
        cut = path.lastIndexOf(u'\\');
    return cut < 0 ? path : path.mid(cut + 1);
}
