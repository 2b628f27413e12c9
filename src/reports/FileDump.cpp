/*
 * Turns a file's bytes into what the viewer shows: plain text when isText finds no byte below 9,
 * otherwise a hex dump or the list of printable runs. findNext searches whichever text is shown.
 * All functions are stateless. hexDump builds its lines as 8-bit bytes and converts them through
 * the Windows-1252 code page once at the end.
 */
#include "reports/FileDump.h"

#include "base/CodePage.h"

QString FileDump::hexHeader()
{
    return QStringLiteral("Offset    x0 x1 x2 x3 x4 x5 x6 x7 - x8 x9 xA xB xC xD xE xF   ASCII");
}

bool FileDump::isText(const QByteArray &bytes)
{
    // Tab, LF and CR (9, 10, 13) pass, and an empty file counts as text; a single NUL or any other
    // byte below 9 makes the file binary.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) < 9)
            return false;
    return true;
}

QString FileDump::asText(const QByteArray &bytes) { return CodePage::fromWindows1252(bytes); }

QString FileDump::hexDump(const QByteArray &bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    static const char kLower[] = "0123456789abcdef";
    QByteArray out;
    // About 76 characters for every 16 bytes.
    out.reserve(bytes.size() / 16 * 78 + 80);
    QByteArray ascii;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const int column = int(i % 16);
        if (column == 0) {
            const quint32 offset = quint32(i);
            // The offset as eight lower-case hex digits: the row starting at byte 32 begins
            // "00000020".
            for (int shift = 28; shift >= 0; shift -= 4)
                out.append(kLower[(offset >> shift) & 0xF]);
            out.append("  ");
            ascii.clear();
        }
        out.append(kDigits[b >> 4]);
        out.append(kDigits[b & 0xF]);
        out.append(' ');
        if (column == 7)
            out.append("- ");
        // 31 to 128 inclusive show as characters, as the viewer always did.
        ascii.append(b >= 31 && b <= 128 ? char(b) : '.');
        // Only a full row gets its ASCII column and CR LF; a short last row ends after its last
        // hex byte.
        if (column == 15) {
            out.append("  ");
            out.append(ascii);
            out.append("\r\n");
        }
    }
    return CodePage::fromWindows1252(out);
}

QString FileDump::printableStrings(const QByteArray &bytes)
{
    QByteArray out;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 32 && b <= 126)
            continue;
        // A run is emitted only when a non-printable byte ends it and it holds at least 5 bytes,
        // so a run reaching the end of the data is dropped. "hello\0" gives "hello\r\n", while
        // "hi\0" gives nothing.
        if (i - runStart >= 5) {
            out.append(bytes.constData() + runStart, i - runStart);
            out.append("\r\n");
        }
        runStart = i + 1;
    }
    return QString::fromLatin1(out);
}

qsizetype FileDump::findNext(const QString &text, const QString &needle, qsizetype from)
{
    // from may equal text.size(); an empty needle or an out-of-range start gives -1 without
    // searching.
    if (needle.isEmpty() || from < 0 || from > text.size())
        return -1;
    return text.indexOf(needle, from, Qt::CaseInsensitive);
}
