#pragma once

#include <QByteArray>
#include <QString>

// The platform's 8-bit code page is Windows-1252. Characters it cannot hold
// become '?', as the Windows conversion does.
namespace CodePage {
QByteArray toWindows1252(QStringView text);
QString fromWindows1252(QByteArrayView bytes);
// One character; '?' when it has no single-byte form.
char windows1252Byte(char16_t c);
} // namespace CodePage
