#pragma once

#include <QByteArray>
#include <QString>

// How the file viewer renders a file: as text when it holds no byte below 9,
// otherwise as a hex dump from which the printable strings can be listed.
namespace FileDump {

// The fixed header line of the hex viewer.
QString hexHeader();

bool isText(const QByteArray &bytes);
// The bytes as text in the 8-bit code page.
QString asText(const QByteArray &bytes);
// 16 bytes a line: "%08x", two blanks, "%02X " per byte with "- " after the
// eighth, two blanks and the ASCII column, CR LF. A last short line ends after
// its bytes.
QString hexDump(const QByteArray &bytes);
// Runs of bytes 32..126 of at least 5 characters that a non-printable byte
// ends, each followed by CR LF.
QString printableStrings(const QByteArray &bytes);

// The viewer's search: the next match of needle (both lower-cased) starting
// at from; -1 when there is none.
qsizetype findNext(const QString &text, const QString &needle, qsizetype from);

} // namespace FileDump
