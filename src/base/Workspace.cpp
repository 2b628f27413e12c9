#include "base/Workspace.h"

#include "base/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
bool removeFile(const QString &path)
{
    QFile file(path);
    // Clear read-only first, as the program may have left extracted files so.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    return file.remove();
}

// Deletes folder and everything below it; stops at the first file that will
// not go. Symbolic links are removed, never followed.
bool removeTree(const QString &folder, const FileRemover &remove)
{
    QDir dir(folder);
    // A folder without write permission would keep its files.
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOwner);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : entries) {
        if (info.isDir() && !info.isSymLink()) {
            if (!removeTree(info.filePath(), remove))
                return false;
        } else if (!remove(info.filePath())) {
            return false;
        }
    }
    return dir.rmdir(folder);
}
} // namespace

QString workspacePath(const QString &workingFolder)
{
    // Always appended to the stored base: stripping a suffix here could make
    // a folder the user named ".../Tarvolend" the one that gets emptied.
    QString base = workingFolder.isEmpty() ? QDir::tempPath() : workingFolder;
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(QDir::separator())))
        base.chop(1);
    return base + QStringLiteral("/Tarvolend");
}

QString prepareWorkspace(const QString &workingFolder, Prompter &prompter, const FileRemover &remove)
{
    const QString path = workspacePath(workingFolder);
    QDir().mkpath(path);
    removeTree(path, remove ? remove : FileRemover(removeFile));
    if (QFileInfo::exists(path)) {
        const QStringList left = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (!left.isEmpty())
            prompter.warning(QStringLiteral("Warning, unable to clean up previous Tarvolend temporary working folder.\r\n")
                             + path);
    }
    QDir().mkpath(path);
    return path;
}
