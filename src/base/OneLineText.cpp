/*
 * Escapes text one UTF-16 unit at a time, so no line break, TAB or ESC survives; every other unit,
 * non-ASCII included, is copied unchanged.
 */
#include "base/OneLineText.h"

QString oneLineText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // ESC (0x1B), which none of the named cases matches, comes out as \x1B.
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u < 0x20 || u == 0x7F)
            out += QString::asprintf("\\x%02X", unsigned(u));
        else
            out += c;
    }
    return out;
}
