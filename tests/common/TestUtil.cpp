/*
 * Small file helpers for tests, plus a byte comparison that names the first line where two outputs
 * differ.
 */
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray testutil::readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file reads as empty, the same as a file with no bytes.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void testutil::writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first. A failed open is a non-fatal test failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
}

::testing::AssertionResult testutil::sameBytes(const QByteArray &expected, const QByteArray &actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const QList<QByteArray> e = expected.split('\n');
    const QList<QByteArray> a = actual.split('\n');
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QByteArray el = i < e.size() ? e[i] : QByteArray("<end>");
        const QByteArray al = i < a.size() ? a[i] : QByteArray("<end>");
        if (el != al)
            return ::testing::AssertionFailure()
                   << "first difference at line " << (i + 1) << "\n expected: " << el.toStdString()
                   << "\n   actual: " << al.toStdString();
    }
    return ::testing::AssertionFailure() << "sizes differ";
}
