#include "base/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

FileFault &fileFault()
{
    static FileFault fault;
    return fault;
}

int injectedFault(const QString &path, FileStep step, qint64 bytes)
{
    const FileFault &fault = fileFault();
    return fault ? fault(path, step, bytes) : 0;
}

QString notRegularFile() { return QStringLiteral("not a regular file"); }

} // namespace

QString systemErrorText(int errorNumber) { return QString::fromLocal8Bit(std::strerror(errorNumber)); }

void setFileFaultForTesting(FileFault fault) { fileFault() = std::move(fault); }

ReplaceFile::ReplaceFile(QString path) : m_path(std::move(path)) {}

ReplaceFile::~ReplaceFile() { discard(); }

bool ReplaceFile::fail(const QString &reason)
{
    if (!m_failed)
        m_reason = reason;
    m_failed = true;
    discard();
    return false;
}

bool ReplaceFile::open()
{
    m_failedAtOpen = true;
    // Renaming over a FIFO or a device would replace it with a plain file.
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile())
        return fail(notRegularFile());
    if (const int error = injectedFault(m_path, FileStep::Open, 0))
        return fail(systemErrorText(error));
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly))
        return fail(m_file->errorString());
    m_failedAtOpen = false;
    return true;
}

bool ReplaceFile::write(QByteArrayView bytes)
{
    if (m_failed || !m_file)
        return false;
    if (const int error = injectedFault(m_path, FileStep::Write, bytes.size()))
        return fail(systemErrorText(error));
    if (m_file->write(bytes.data(), bytes.size()) != bytes.size())
        return fail(m_file->errorString());
    return true;
}

bool ReplaceFile::commit()
{
    if (m_failed || !m_file)
        return false;
    if (const int error = injectedFault(m_path, FileStep::Commit, 0))
        return fail(systemErrorText(error));
    if (!m_file->commit())
        return fail(m_file->errorString());
    m_file.reset();
    return true;
}

void ReplaceFile::discard()
{
    // An uncommitted QSaveFile removes its temporary file.
    m_file.reset();
}

AppendResult appendFileBytes(const QString &path, QByteArrayView bytes, QByteArrayView prefixIfEmpty)
{
    using Status = AppendResult::Status;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return {Status::OpenFailed, notRegularFile()};
    if (const int error = injectedFault(path, FileStep::Open, 0))
        return {Status::OpenFailed, systemErrorText(error)};
#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return {Status::OpenFailed, file.errorString()};
    QByteArray out;
    if (file.size() == 0)
        out = prefixIfEmpty.toByteArray();
    out += bytes;
    if (const int error = injectedFault(path, FileStep::Write, out.size()))
        return {Status::WriteFailed, systemErrorText(error)};
    if (file.write(out) != out.size() || !file.flush())
        return {Status::WriteFailed, file.errorString()};
    return {};
#else
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return {Status::OpenFailed, systemErrorText(ENOENT)};
    // Non-blocking, so a FIFO put there meanwhile cannot hang the run.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return {Status::OpenFailed, systemErrorText(errno)};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {Status::OpenFailed, notRegularFile()};
    }
    QByteArray out;
    if (st.st_size == 0)
        out = prefixIfEmpty.toByteArray();
    out += bytes;
    int error = injectedFault(path, FileStep::Write, out.size());
    const char *data = out.constData();
    qsizetype left = error == 0 ? out.size() : 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        data += n;
        left -= n;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return {Status::WriteFailed, systemErrorText(error)};
    return {};
#endif
}
