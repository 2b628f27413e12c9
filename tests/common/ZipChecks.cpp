/*
 * Judges a written ZIP from outside the program's own reader. unzipAccepts runs the system unzip
 * in test mode and turns its exit code and text into a gtest result. zipEntryNames lists the
 * entries through ZipEditor.
 */
#include "common/ZipChecks.h"

#include "archive/ZipEditor.h"

#include <QProcess>
#include <QStandardPaths>

namespace testutil {

::testing::AssertionResult unzipAccepts(const QString &path)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        return ::testing::AssertionFailure() << "Info-ZIP unzip is not installed (scripts/install-deps.sh installs it)";
    QProcess process;
    // Merged channels put unzip's error text and normal text in one stream, so the failure message
    // shows both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(unzip, {QStringLiteral("-t"), path});
    if (!process.waitForFinished(60000))
        return ::testing::AssertionFailure() << "unzip did not finish";
    const QString output = QString::fromLocal8Bit(process.readAll());
    const int code = process.exitCode();
    const bool clean = output.contains(QStringLiteral("No errors detected"));
    const bool empty = output.contains(QStringLiteral("zipfile is empty")) && !output.contains(QStringLiteral("error"));
    // Exit 0 needs the all-clear line. Exit 1 is unzip's warning status (for example, leading stub
    // bytes) and passes with that line or with the bare empty-archive note. Anything else fails
    // with the whole output.
    if ((code == 0 && clean) || (code == 1 && (clean || empty)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "unzip -t exit " << code << ":\n" << output.toStdString();
}

QStringList zipEntryNames(const QString &path)
{
    ZipEditor editor;
    editor.openForUpdate(path);
    QStringList names;
    for (int i = 0; i < editor.entryCount(); ++i)
        names << editor.entryInfo(i).name;
    return names;
}

} // namespace testutil
