/*
 * Helpers shared by the editor's units: fail turns every error into an OperationError exception,
 * and encodeName gives the bytes a name is stored with. withoutFields and findField walk an extra
 * area as records of a 16-bit tag and a 16-bit length followed by that many data bytes.
 */
#include "archive/ZipEditorParts.h"

#include "base/OperationError.h"

using namespace ZipBytes;

namespace ZipEdit {

[[noreturn]] void fail(const QString &text) { throw OperationError(text); }

bool isAscii(const QString &name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QByteArray encodeName(QString name)
{
    name.replace(u'\\', u'/');
    // For plain ASCII, Latin-1 bytes equal the ASCII bytes.
    return isAscii(name) ? name.toLatin1() : name.toUtf8();
}

QByteArray withoutFields(const QByteArray &extra, std::initializer_list<quint16> tags)
{
    QByteArray out;
    qsizetype pos = 0;
    while (extra.size() - pos >= 4) {
        const quint16 tag = le16(extra.constData() + pos);
        const qsizetype len = le16(extra.constData() + pos + 2);
        if (len > extra.size() - pos - 4)
            break;
        // With tags {0x5455}, fields 0x0001 of 8 bytes and 0x5455 of 5 bytes leave only the first
        // 12 bytes.
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            out.append(extra.constData() + pos, 4 + len);
        pos += 4 + len;
    }
    out.append(extra.constData() + pos, extra.size() - pos);
    return out;
}

qsizetype findField(const QByteArray &extra, quint16 tag, qsizetype &length)
{
    qsizetype pos = 0;
    while (extra.size() - pos >= 4) {
        const quint16 t = le16(extra.constData() + pos);
        const qsizetype len = le16(extra.constData() + pos + 2);
        if (len > extra.size() - pos - 4)
            return -1;
        if (t == tag) {
            length = len;
            // The returned position skips the 4-byte tag and length; length is written only when
            // the tag is found.
            return pos + 4;
        }
        pos += 4 + len;
    }
    return -1;
}

} // namespace ZipEdit
