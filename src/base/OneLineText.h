#pragma once

#include <QString>

#include <algorithm>

// Text that must stay on one line of a record or a log (an -audit cell, a
// zip-up log line): a name holding a TAB or a line break must not forge a
// cell or a line, nor an ESC sequence reach the terminal. A backslash, TAB,
// CR and LF become "\\", "\t", "\r" and "\n", other control characters "\xNN".
QString oneLineText(const QString &text);
// Whether oneLineText would change text (most names need nothing). Inline:
// -audit asks it of every cell it writes.
inline bool needsOneLineEscape(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\\' || u < 0x20 || u == 0x7F;
    });
}
