#include "base/FileMove.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_LINUX
#include <cerrno>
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

// Across file systems a move is a copy that must be whole before the original goes.
bool copyThenRemove(const QString &from, const QString &to)
{
    if (QFileInfo(from).isSymLink() || anythingAt(to))
        return false;
    const QDateTime modified = QFileInfo(from).lastModified();
    if (!QFile::copy(from, to))
        return false;
    QFile copy(to);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(modified, QFileDevice::FileModificationTime);
    copy.close();
    if (QFileInfo(to).size() != QFileInfo(from).size() || !QFile::remove(from)) {
        QFile::remove(to);
        return false;
    }
    return true;
}

} // namespace

bool moveFileNoReplace(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty() || !anythingAt(from) || QFileInfo(from).isDir())
        return false;
#ifdef Q_OS_LINUX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    if (error == EXDEV)
        return copyThenRemove(from, to);
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return false;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(source.constData(), target.constData()) == 0) {
        if (::unlink(source.constData()) == 0)
            return true;
        ::unlink(target.constData());
        return false;
    }
    if (errno == EEXIST)
        return false;
    // Neither (a FAT stick, say): the check and the move are as close as they get.
    return !anythingAt(to) && ::rename(source.constData(), target.constData()) == 0;
#else
    // Refuses an existing target by itself.
    return !anythingAt(to) && QFile::rename(from, to);
#endif
}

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
