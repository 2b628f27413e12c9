#include "base/FileMove.h"

#include "base/ReplaceFile.h"
#include "base/SysCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool anythingAt(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

FileMoveResult failed(int error) { return {FileMoveResult::Outcome::Failed, error, systemErrorText(error)}; }
FileMoveResult failed(const QString &reason) { return {FileMoveResult::Outcome::Failed, 0, reason}; }

#ifdef Q_OS_UNIX
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The entry itself: a link is its own file, never what it points at.
std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

// The folder holding path, however the path reaches it.
std::optional<FileIdentity> folderIdentityOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}
#else
// Without device and inode numbers the resolved path stands for the file.
using FileIdentity = QString;

std::optional<FileIdentity> identityOf(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? std::nullopt : std::optional<FileIdentity>(canonical.toCaseFolded());
}

std::optional<FileIdentity> folderIdentityOf(const QString &path) { return identityOf(QFileInfo(path).absolutePath()); }
#endif

// Across file systems a move is a copy that must be whole, and on disk,
// before the original goes: written through ReplaceFile beside the target
// and put in place only while nothing has taken the name meanwhile.
FileMoveResult copyThenRemove(const QString &from, const QString &to)
{
    if (QFileInfo(from).isSymLink())
        return failed(EXDEV);
    if (anythingAt(to))
        return failed(EEXIST);
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return failed(source.errorString());
    const QDateTime modified = source.fileTime(QFileDevice::FileModificationTime);
    const QFileDevice::Permissions permissions = source.permissions();
    ReplaceFile copy(to);
    copy.expectTarget(std::nullopt);
    if (!copy.open())
        return failed(copy.reason());
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return failed(source.errorString());
        if (!copy.write(chunk))
            return failed(copy.reason());
    }
    if (copy.size() != source.size())
        return failed(EIO);
    if (!copy.commit())
        return copy.targetChanged() ? failed(EEXIST) : failed(copy.reason());
    source.close();
    QFile moved(to);
    moved.setPermissions(permissions);
    if (moved.open(QIODevice::ReadWrite))
        moved.setFileTime(modified, QFileDevice::FileModificationTime);
    moved.close();
    if (!source.remove()) {
        const QString reason = source.errorString();
        QFile::remove(to);
        return failed(reason);
    }
    return {};
}

// One attempt that takes to only while nothing is there; EEXIST when something is.
FileMoveResult moveOnce(const QString &from, const QString &to)
{
#ifdef Q_OS_LINUX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (sysCalls().renameNoReplace(source.constData(), target.constData()) == 0)
        return {};
    const int error = errno;
    if (error == EXDEV)
        return copyThenRemove(from, to);
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return failed(error);
    // A file system without the flag: a hard link cannot replace either.
    if (::link(source.constData(), target.constData()) == 0) {
        if (::unlink(source.constData()) == 0)
            return {};
        const int unlinkError = errno;
        ::unlink(target.constData());
        return failed(unlinkError);
    }
    if (errno == EEXIST)
        return failed(EEXIST);
    // Neither (a FAT stick, say): the check and the move are as close as they get.
    if (anythingAt(to))
        return failed(EEXIST);
    return ::rename(source.constData(), target.constData()) == 0 ? FileMoveResult{} : failed(errno);
#else
    // Refuses an existing target by itself.
    if (anythingAt(to))
        return failed(EEXIST);
    QFile file(from);
    return file.rename(to) ? FileMoveResult{} : failed(file.errorString());
#endif
}

// to is taken. That is only fine when it is this very file: the same entry
// (its own name, its own folder) needs nothing; another spelling of it (a
// case-only rename where case does not count, where the direct rename sees the
// name as taken) or a second hard link gets the name through a step aside.
FileMoveResult moveOntoItself(const QString &from, const QString &to)
{
    const std::optional<FileIdentity> source = identityOf(from);
    if (!source || identityOf(to) != source)
        return failed(EEXIST);
    if (folderIdentityOf(from) == folderIdentityOf(to) && QFileInfo(from).fileName() == QFileInfo(to).fileName())
        return {FileMoveResult::Outcome::AlreadyThere, 0, QString()};
    const QString aside = unusedPath(to + QStringLiteral(".renaming"));
    if (FileMoveResult step = moveOnce(from, aside); !step)
        return step;
    FileMoveResult last = moveOnce(aside, to);
    if (last)
        return last;
    // Still taken: a separate link to the same data, which keeps it, so the
    // old name may go. Anything else there now is not ours to replace.
    if (last.error == EEXIST && identityOf(to) == source && identityOf(aside) == source && QFile::remove(aside))
        return {};
    if (!moveOnce(aside, from))
        last.reason += QStringLiteral("; the file is now ") + QDir::toNativeSeparators(aside);
    return last;
}

} // namespace

FileMoveResult moveFileNoReplaceWithReason(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty() || !anythingAt(from))
        return failed(ENOENT);
    if (QFileInfo(from).isDir())
        return failed(EISDIR);
    FileMoveResult result = moveOnce(from, to);
    if (result || result.error != EEXIST)
        return result;
    return moveOntoItself(from, to);
}

bool moveFileNoReplace(const QString &from, const QString &to) { return bool(moveFileNoReplaceWithReason(from, to)); }

bool moveToTrashOrDelete(const QString &path)
{
    if (!anythingAt(path))
        return false;
    if (QFile::moveToTrash(path))
        return true;
    // No trash for this file's place; a link is removed, not its target.
    return QFile::remove(path);
}

QString unusedPath(const QString &path)
{
    if (!anythingAt(path))
        return path;
    QTemporaryFile reserve(path + QStringLiteral("-XXXXXX"));
    // The name is only reserved: the file goes with reserve and its user makes it anew.
    if (reserve.open())
        return reserve.fileName();
    for (int n = 1;; ++n) {
        const QString candidate = path + u'-' + QString::number(n);
        if (!anythingAt(candidate))
            return candidate;
    }
}
