#pragma once

#include "common/TestUtil.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The program under test copied into folder, beside its own ignore list, so
// a run reads no TLignore.ini but the one the test gives. Empty on failure.
inline QString copyProgramInto(const QString &folder, const QByteArray &ignoreList = "min_filesize = 0\r\n")
{
    const QString exe = folder + QStringLiteral("/tarvolend");
    if (!QFile::copy(QStringLiteral(TARVOLEND_EXE), exe))
        return {};
    QFile(exe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testutil::writeFile(folder + QStringLiteral("/TLignore.ini"), ignoreList);
    return exe;
}
