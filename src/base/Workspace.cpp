#include "base/Workspace.h"

#include "base/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <memory>
#include <vector>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString kFolderName = QStringLiteral("Tarvolend");
// Held by the instance that uses the workspace; never deleted by emptying.
const QString kLockName = QStringLiteral(".tarvolend.lock");
// "Tarvolend", then "Tarvolend-2" up to this many instances at once.
constexpr int kMaxInstances = 16;

struct HeldWorkspace
{
    QString path;
    std::unique_ptr<QLockFile> lock;
};

// The workspace this process holds, for the life of the process.
HeldWorkspace &heldWorkspace()
{
    static HeldWorkspace held;
    return held;
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString folderName(int instance)
{
    return instance == 1 ? kFolderName : kFolderName + u'-' + QString::number(instance);
}

QString candidatePath(const QString &base, int instance) { return joinPath(base, folderName(instance)); }

#ifndef Q_OS_WIN

// Opens a folder without following a link. A folder left without permissions
// (extracted that way) gets them back, or its files could not be removed.
int openFolderAt(int parentFd, const char *name)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parentFd, name, flags);
    if (fd < 0 && errno == EACCES) {
        ::fchmodat(parentFd, name, S_IRWXU, 0);
        fd = ::openat(parentFd, name, flags);
    }
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, st.st_mode | S_IRWXU);
    return fd;
}

// Deletes everything inside the open folder dirFd but the entry named keep;
// the first entry that will not go ends the deletion. Links are removed as
// links, and folders are entered only through O_NOFOLLOW, so a link swapped
// in meanwhile is never followed either.
bool emptyFolderAt(int dirFd, const QString &dirPath, const char *keep, const FileRemover &remove)
{
    std::vector<QByteArray> names;
    {
        const int listFd = ::dup(dirFd);
        DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return false;
        }
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && !(keep && std::strcmp(name, keep) == 0))
                names.emplace_back(name);
        }
        ::closedir(dir);
    }
    for (const QByteArray &name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return false;
        }
        const QString path = dirPath + u'/' + QFile::decodeName(name);
        if (S_ISDIR(st.st_mode)) {
            const int child = openFolderAt(dirFd, name.constData());
            if (child < 0)
                return false;
            const bool emptied = emptyFolderAt(child, path, nullptr, remove);
            ::close(child);
            if (!emptied || ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0)
                return false;
        } else if (remove ? !remove(path) : ::unlinkat(dirFd, name.constData(), 0) != 0) {
            return false;
        }
    }
    return true;
}

void emptyFolder(const QString &path, const FileRemover &remove)
{
    const int fd = openFolderAt(AT_FDCWD, QFile::encodeName(path).constData());
    if (fd < 0)
        return;
    emptyFolderAt(fd, path, QFile::encodeName(kLockName).constData(), remove);
    ::close(fd);
}

// Makes path a real folder of this user: creates it when missing and replaces
// a symbolic link by a folder (the link's target is not touched). False for
// anything else there (a file, another user's folder).
bool claimFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st;
        if (::lstat(native.constData(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            if (::mkdir(native.constData(), 0700) == 0)
                return true;
            if (errno != EEXIST)
                return false;
        } else if (S_ISLNK(st.st_mode)) {
            if (::unlink(native.constData()) != 0)
                return false;
        } else {
            return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
        }
    }
    return false;
}

#else

bool removeTree(const QString &folder, const FileRemover &remove, const QString &keep)
{
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOwner);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : entries) {
        if (info.fileName() == keep)
            continue;
        if (info.isDir() && !info.isSymLink()) {
            if (!removeTree(info.filePath(), remove, QString()) || !QDir().rmdir(info.filePath()))
                return false;
        } else {
            // A link is removed as a link; changing its permissions would change its target's.
            if (!info.isSymLink())
                QFile::setPermissions(info.filePath(), info.permissions() | QFileDevice::WriteOwner);
            if (remove ? !remove(info.filePath()) : !QFile::remove(info.filePath()))
                return false;
        }
    }
    return true;
}

void emptyFolder(const QString &path, const FileRemover &remove) { removeTree(path, remove, kLockName); }

bool claimFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !QFile::remove(path))
        return false;
    return QDir().mkpath(path) && QFileInfo(path).isDir() && !QFileInfo(path).isSymLink();
}

#endif

void emptyWorkspace(const QString &path, Prompter &prompter, const FileRemover &remove)
{
    emptyFolder(path, remove);
    QStringList left = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.removeAll(kLockName);
    if (!left.isEmpty())
        prompter.warning(QStringLiteral("Warning, unable to clean up previous Tarvolend temporary working folder.\r\n")
                         + path);
}

} // namespace

QString workspaceBase(const QString &workingFolder)
{
    QString base = workingFolder.isEmpty() ? QDir::tempPath() : workingFolder;
    if (QDir::isRelativePath(base))
        base = joinPath(QDir::homePath(), base);
    return QDir::cleanPath(base);
}

QString workspacePath(const QString &workingFolder)
{
    // Always appended to the stored base: stripping a suffix here could make
    // a folder the user named ".../Tarvolend" the one that gets emptied.
    return candidatePath(workspaceBase(workingFolder), 1);
}

QString baseOfWorkspace(const QString &workspace)
{
    const qsizetype slash = workspace.lastIndexOf(u'/');
    if (slash < 0)
        return workspace;
    const QStringView name = QStringView(workspace).sliced(slash + 1);
    for (int instance = 1; instance <= kMaxInstances; ++instance) {
        if (name == folderName(instance))
            return slash == 0 ? QStringLiteral("/") : workspace.left(slash);
    }
    return workspace;
}

QString prepareWorkspace(const QString &workingFolder, Prompter &prompter, const FileRemover &remove)
{
    const QString base = workspaceBase(workingFolder);
    QDir().mkpath(base);
    HeldWorkspace &held = heldWorkspace();
    for (int instance = 1; instance <= kMaxInstances; ++instance) {
        const QString path = candidatePath(base, instance);
        if (held.lock && held.path == path) {
            emptyWorkspace(path, prompter, remove);
            return path;
        }
        if (!claimFolder(path))
            continue;
        auto lock = std::make_unique<QLockFile>(joinPath(path, kLockName));
        // A live instance keeps its lock however long it runs; a crashed one's
        // lock is taken over.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        held.lock = std::move(lock); // gives up a workspace held before
        held.path = path;
        emptyWorkspace(path, prompter, remove);
        return path;
    }
    const QString path = candidatePath(base, 1);
    prompter.warning(QStringLiteral("Warning, unable to set up a Tarvolend temporary working folder in\r\n") + base);
    return path;
}
