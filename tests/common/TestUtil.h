#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// Readable QString output in assertion messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace testutil {
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Compares fixed-format output and reports the first differing line.
::testing::AssertionResult sameBytes(const QByteArray &expected, const QByteArray &actual);
} // namespace testutil
