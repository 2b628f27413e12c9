#include "adverts/TokenFile.h"

#include "adverts/TokenTable.h"
#include "base/ReplaceFile.h"
#include "base/ScanfNumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The next field of bytes from pos as strtok cuts it: delimiters before it are
// skipped, the one after it is consumed. Empty when nothing is left.
QByteArrayView nextField(QByteArrayView bytes, qsizetype &pos, QByteArrayView delimiters)
{
    const qsizetype n = bytes.size();
    while (pos < n && delimiters.contains(bytes[pos]))
        ++pos;
    const qsizetype start = pos;
    while (pos < n && !delimiters.contains(bytes[pos]))
        ++pos;
    const QByteArrayView field = bytes.sliced(start, pos - start);
    if (pos < n)
        ++pos;
    return field;
}

} // namespace

QByteArray encodeTokenFile(const TokenTable &table, qint32 minCount)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const auto &[hash, entry] : table.entries()) {
        if (entry.count < minCount)
            continue;
        // Only the low 16 bits fit the four digits.
        const quint32 count = quint32(entry.count) & 0xFFFFu;
        out += kHex[(count >> 12) & 0xF];
        out += kHex[(count >> 8) & 0xF];
        out += kHex[(count >> 4) & 0xF];
        out += kHex[count & 0xF];
        out += ' ';
        out += entry.text;
        out += '\r';
    }
    return out;
}

void decodeTokenFile(TokenTable &table, QByteArrayView bytes)
{
    // The file was always read as one C string.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    qsizetype pos = 0;
    while (true) {
        const QByteArrayView countField = nextField(bytes, pos, " \r");
        if (countField.isEmpty())
            break;
        const QByteArrayView text = nextField(bytes, pos, "\r");
        if (text.isEmpty())
            break;
        const quint32 count = ScanfNumber::parseHex(QString::fromLatin1(countField));
        table.insertIfAbsent(TokenHash(text), text, qint32(count));
    }
}

bool SaveTokenFile(const TokenTable &table, const QString &path, qint32 minCount, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // The default location is a data folder that does not exist before the first save.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create folder ") + QDir::toNativeSeparators(folder));
    ReplaceFile file(path);
    if (!file.writeAll(encodeTokenFile(table, minCount)))
        return fail(file.reason());
    return true;
}

bool LoadTokenFile(TokenTable &table, const QString &path)
{
    QFile file(path);
    // A folder or device named like the file is not a token file.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    decodeTokenFile(table, file.readAll());
    return true;
}
