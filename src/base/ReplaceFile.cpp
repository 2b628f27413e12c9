#include "base/ReplaceFile.h"

#include "base/SysCalls.h"
#include "base/WorkFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Large enough that a ZIP rewrite makes few system calls, small enough to
// cost nothing per file.
constexpr qsizetype kBufferSize = 256 * 1024;

QString notRegularFile() { return QStringLiteral("not a regular file"); }

#ifndef Q_OS_WIN

// Writes all of data (at offset when given, else at the file position),
// resuming after short writes and interruptions; 0 or the error number.
int writeFully(int fd, const char *data, qint64 length, std::optional<qint64> offset = std::nullopt)
{
    while (length > 0) {
        const ssize_t n = offset ? sysCalls().pwrite(fd, data, size_t(length), off_t(*offset))
                                 : sysCalls().write(fd, data, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // No progress and no error: the system would only say the same again.
        if (n == 0)
            return EIO;
        data += n;
        length -= n;
        if (offset)
            *offset += n;
    }
    return 0;
}

int syncData(int fd)
{
    int rc;
    do
        rc = sysCalls().fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

FileIdentity identityOf(const struct stat &st)
{
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString randomTail()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tail;
    for (int i = 0; i < 6; ++i)
        tail += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return tail;
}

// A rename after which the folder's new entry survives a crash as well; a
// sync that fails here changes nothing the caller could act on.
void syncFolder(const QString &folder)
{
    const int fd = sysCalls().open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return;
    sysCalls().fsync(fd);
    sysCalls().close(fd);
}

#endif

} // namespace

QString systemErrorText(int errorNumber) { return QString::fromLocal8Bit(std::strerror(errorNumber)); }

std::optional<FileIdentity> FileIdentity::ofPath(const QString &path, Links links)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.isFile() || (links == Links::NotFollowed && info.isSymLink()))
        return std::nullopt;
    return FileIdentity{0, 0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000};
#else
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    const int rc = links == Links::Followed ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (rc != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return identityOf(st);
#endif
}

std::optional<FileIdentity> FileIdentity::ofDescriptor(int fd)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fd);
    return std::nullopt;
#else
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return identityOf(st);
#endif
}

ReplaceFile::ReplaceFile(QString path) : ReplaceFile(std::move(path), Options{}) {}

ReplaceFile::ReplaceFile(QString path, Options options) : m_path(std::move(path)), m_options(options) {}

ReplaceFile::~ReplaceFile() { discard(); }

bool ReplaceFile::fail(const QString &reason)
{
    if (!m_failed)
        m_reason = reason;
    m_failed = true;
    discard();
    return false;
}

bool ReplaceFile::failWithErrno(int error) { return fail(systemErrorText(error)); }

#ifdef Q_OS_WIN

// No work file of our own here yet: QSaveFile, with its last flush checked,
// since a commit after a failed flush would put an empty file in place.
bool ReplaceFile::open()
{
    discard();
    m_failed = false;
    m_failedAtOpen = true;
    const QFileInfo info(m_path);
    if (info.exists() && (!info.isFile() || info.isSymLink()))
        return fail(notRegularFile());
    m_saveFile = std::make_unique<QSaveFile>(m_path);
    if (!m_saveFile->open(QIODevice::WriteOnly))
        return fail(m_saveFile->errorString());
    m_failedAtOpen = false;
    m_size = 0;
    return true;
}

bool ReplaceFile::write(QByteArrayView bytes)
{
    if (m_failed || !m_saveFile)
        return false;
    if (m_saveFile->write(bytes.data(), bytes.size()) != bytes.size())
        return fail(m_saveFile->errorString());
    m_size += bytes.size();
    return true;
}

bool ReplaceFile::overwrite(qint64 offset, QByteArrayView bytes)
{
    if (m_failed || !m_saveFile || offset < 0 || offset + bytes.size() > m_size)
        return false;
    if (!m_saveFile->seek(offset) || m_saveFile->write(bytes.data(), bytes.size()) != bytes.size()
        || !m_saveFile->seek(m_size))
        return fail(m_saveFile->errorString());
    return true;
}

bool ReplaceFile::commit()
{
    if (m_failed || !m_saveFile)
        return false;
    if (!m_saveFile->flush() || m_saveFile->error() != QFileDevice::NoError || m_saveFile->size() != m_size)
        return fail(m_saveFile->errorString());
    if (m_checkTarget && FileIdentity::ofPath(m_path) != m_expected) {
        m_targetChanged = true;
        return fail(QStringLiteral("another program changed the file meanwhile; its version was kept"));
    }
    if (!m_saveFile->commit())
        return fail(m_saveFile->errorString());
    m_saveFile.reset();
    return true;
}

void ReplaceFile::discard() { m_saveFile.reset(); }

#else

bool ReplaceFile::open()
{
    discard();
    m_failed = false;
    m_failedAtOpen = true;
    m_targetChanged = false;
    m_size = 0;
    m_flushed = 0;
    const QByteArray native = QFile::encodeName(m_path);
    if (native.isEmpty())
        return failWithErrno(ENOENT);

    // Renaming over a FIFO or a device would replace it with a plain file,
    // and over a link would cut the link: both are refused.
    struct stat st;
    const bool exists = ::lstat(native.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return failWithErrno(errno);
    if (exists && !S_ISREG(st.st_mode))
        return fail(notRegularFile());
    // A file its owner made read-only is not replaced behind their back,
    // whatever the folder allows (and even for root).
    if (exists && (!(st.st_mode & S_IWUSR) || ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0))
        return failWithErrno(EACCES);

    const QString folder = folderOf(m_path);
    const QString name = m_path.mid(m_path.lastIndexOf(u'/') + 1);
    // Owner-only until the old file's own bits are set: never more open than it.
    const mode_t createMode = exists ? 0600 : 0666;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QString work = folder + u'/' + workfiles::nameFor(name, ::getpid(), randomTail());
        const int fd = sysCalls().open(QFile::encodeName(work).constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            return failWithErrno(errno);
        }
        m_fd = fd;
        m_workPath = work;
    }
    if (m_fd < 0)
        return failWithErrno(EEXIST);
    if (exists) {
        // Owner and group first (where allowed): a change of owner clears the
        // set-id bits, and the permission bits follow.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(m_fd, st.st_uid, st.st_gid);
        }
        if (::fchmod(m_fd, st.st_mode & 0777) != 0)
            return failWithErrno(errno);
    }
    m_buffer.reserve(kBufferSize);
    m_failedAtOpen = false;
    return true;
}

bool ReplaceFile::flushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    if (const int error = writeFully(m_fd, m_buffer.constData(), m_buffer.size()))
        return failWithErrno(error);
    m_flushed += m_buffer.size();
    m_buffer.resize(0);
    return true;
}

bool ReplaceFile::write(QByteArrayView bytes)
{
    if (m_failed || m_fd < 0)
        return false;
    if (m_buffer.size() + bytes.size() > kBufferSize && !flushBuffer())
        return false;
    if (bytes.size() >= kBufferSize) {
        if (const int error = writeFully(m_fd, bytes.data(), bytes.size()))
            return failWithErrno(error);
        m_flushed += bytes.size();
    } else {
        m_buffer.append(bytes.data(), bytes.size());
    }
    m_size += bytes.size();
    return true;
}

bool ReplaceFile::overwrite(qint64 offset, QByteArrayView bytes)
{
    if (m_failed || m_fd < 0)
        return false;
    if (offset < 0 || offset > m_size - bytes.size())
        return fail(QStringLiteral("a write past the end of the data"));
    // The part already handed to the system, then the part still buffered.
    const qint64 onDisk = std::clamp<qint64>(m_flushed - offset, 0, bytes.size());
    if (onDisk > 0) {
        if (const int error = writeFully(m_fd, bytes.data(), onDisk, offset))
            return failWithErrno(error);
    }
    if (onDisk < bytes.size())
        std::memcpy(m_buffer.data() + (offset + onDisk - m_flushed), bytes.data() + onDisk,
                    size_t(bytes.size() - onDisk));
    return true;
}

bool ReplaceFile::checkTarget()
{
    struct stat st;
    const bool exists = ::lstat(QFile::encodeName(m_path).constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return fail(notRegularFile());
    if (!m_checkTarget)
        return true;
    const std::optional<FileIdentity> now = exists ? std::optional(identityOf(st)) : std::nullopt;
    if (now == m_expected)
        return true;
    m_targetChanged = true;
    return fail(m_expected
                    ? QStringLiteral("another program changed or removed the file meanwhile; it was left as it is")
                    : QStringLiteral("another program created the file meanwhile; it was left as it is"));
}

bool ReplaceFile::renameIntoPlace()
{
    const QByteArray from = QFile::encodeName(m_workPath);
    const QByteArray to = QFile::encodeName(m_path);
    // Where no file was, none that appeared since is replaced: atomically
    // where the file system can, else right after the check above.
    if (m_checkTarget && !m_expected) {
        if (sysCalls().renameNoReplace(from.constData(), to.constData()) == 0)
            return true;
        if (errno == EEXIST) {
            m_targetChanged = true;
            return fail(QStringLiteral("another program created the file meanwhile; it was left as it is"));
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return failWithErrno(errno);
    }
    if (sysCalls().rename(from.constData(), to.constData()) != 0)
        return failWithErrno(errno);
    return true;
}

bool ReplaceFile::commit()
{
    if (m_failed || m_fd < 0)
        return false;
    if (!flushBuffer())
        return false;
    if (m_options.sync) {
        if (const int error = syncData(m_fd))
            return failWithErrno(error);
    }
    // A file system that took fewer bytes than it said would leave a short file.
    struct stat st;
    if (sysCalls().fstat(m_fd, &st) != 0)
        return failWithErrno(errno);
    if (qint64(st.st_size) != m_size)
        return fail(QStringLiteral("only %1 of %2 bytes reached the file").arg(qint64(st.st_size)).arg(m_size));
    // Network and some memory file systems tell of a full disk only here.
    const int fd = m_fd;
    m_fd = -1;
    if (sysCalls().close(fd) != 0)
        return failWithErrno(errno);
    if (!checkTarget() || !renameIntoPlace())
        return false;
    m_workPath.clear();
    m_buffer = QByteArray();
    if (m_options.sync)
        syncFolder(folderOf(m_path));
    return true;
}

void ReplaceFile::discard()
{
    if (m_fd >= 0) {
        sysCalls().close(m_fd);
        m_fd = -1;
    }
    if (!m_workPath.isEmpty()) {
        sysCalls().unlink(QFile::encodeName(m_workPath).constData());
        m_workPath.clear();
    }
    m_buffer = QByteArray();
}

#endif

AppendResult appendFileBytes(const QString &path, QByteArrayView bytes, QByteArrayView prefixIfEmpty)
{
    using Status = AppendResult::Status;
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.isSymLink()))
        return {Status::OpenFailed, notRegularFile()};
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return {Status::OpenFailed, file.errorString()};
    QByteArray out;
    if (file.size() == 0)
        out = prefixIfEmpty.toByteArray();
    out += bytes;
    if (file.write(out) != out.size() || !file.flush())
        return {Status::WriteFailed, file.errorString()};
    return {};
#else
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return {Status::OpenFailed, systemErrorText(ENOENT)};
    struct stat st;
    if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return {Status::OpenFailed, notRegularFile()};
    // Non-blocking, so a FIFO put there meanwhile cannot hang the run; never through a link.
    const int fd =
        sysCalls().open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return {Status::OpenFailed, errno == ELOOP ? notRegularFile() : systemErrorText(errno)};
    if (sysCalls().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        sysCalls().close(fd);
        return {Status::OpenFailed, notRegularFile()};
    }
    QByteArray out;
    if (st.st_size == 0)
        out = prefixIfEmpty.toByteArray();
    out += bytes;
    int error = writeFully(fd, out.constData(), out.size());
    if (sysCalls().close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return {Status::WriteFailed, systemErrorText(error)};
    return {};
#endif
}
