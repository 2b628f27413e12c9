#include "base/ColourCell.h"

#include "base/ScanfNumber.h"

#include <algorithm>

namespace {

QString hexText(quint32 value) { return QString::number(value, 16); }

// Leading hexadecimal digits as "%x" reads them (white space, optional 0x);
// empty when there are none. Saturates rather than wrapping.
std::optional<quint32> parseHexPrefix(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    quint64 v = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const int digit = ScanfNumber::hexDigit(text[i].unicode());
        if (digit < 0)
            break;
        any = true;
        v = std::min<quint64>((v << 4) | quint64(digit), 0xFFFFFFFFull);
    }
    return any ? std::optional<quint32>(quint32(v)) : std::nullopt;
}

// The whole text must be hexadecimal (after an optional 0x), as the list
// control's colour reader wants; anything else is black.
quint32 parseColourValue(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    return ok ? value : 0;
}

} // namespace

ColourCell::ColourCell(const CellColour &colour, std::optional<quint32> gameId)
    : m_colourText(colour.toString()), m_value(colour.value), m_gameId(gameId)
{
}

ColourCell ColourCell::parse(const QString &cell)
{
    ColourCell result;
    const qsizetype bar = cell.indexOf(u'|');
    result.m_colourText = bar < 0 ? cell : cell.left(bar);
    result.m_value = parseColourValue(result.m_colourText);
    if (bar >= 0)
        result.m_gameId = parseHexPrefix(QStringView(cell).mid(bar + 1));
    return result;
}

QString ColourCell::format() const { return m_gameId ? m_colourText + u'|' + hexText(*m_gameId) : m_colourText; }

ColourCell ColourCell::tinted(quint32 bits) const
{
    ColourCell result = *this;
    result.m_value |= bits;
    result.m_colourText = QStringLiteral("0x") + hexText(result.m_value);
    return result;
}

ColourCell ColourCell::withGame(quint32 gameId) const
{
    ColourCell result = *this;
    result.m_gameId = gameId;
    return result;
}
