/*
 * Converts between instants and packed DOS date and time words read as local clock time, and reads
 * or sets the times of files and folders with them. Every time is written through setTimes: on
 * Unix it calls utimensat on the link itself, marking a time to leave alone with UTIME_OMIT;
 * elsewhere it opens the file read-write and sets times through QFile. SetFileDosTime tells a
 * folder by its trailing separator and sets only its last-write time, while a file gets both
 * access and last-write times and throws OperationError when that fails.
 */
#include "archive/FileDosTime.h"

#include "base/OperationError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <algorithm>

namespace {

bool namesFolder(const QString &path)
{
    return path.endsWith(u'/') || path.endsWith(u'\\') || path.endsWith(QDir::separator());
}

#ifdef Q_OS_UNIX
timespec toTimespec(const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    timespec t{};
    t.tv_sec = time_t(ms / 1000);
    t.tv_nsec = long(ms % 1000) * 1000000L;
    // The remainder keeps the sign of a time before the epoch: -1500 ms gives -1 s and -500000000
    // ns, borrowed here into -2 s and 500000000 ns.
    if (t.tv_nsec < 0) {
        t.tv_sec -= 1;
        t.tv_nsec += 1000000000L;
    }
    return t;
}

// access and write may be null to leave that time alone. The link itself,
// never its target, gets the times.
bool setTimes(const QString &path, const QDateTime *access, const QDateTime *write, QString &reason)
{
    timespec times[2];
    times[0] = access ? toTimespec(*access) : timespec{0, UTIME_OMIT};
    times[1] = write ? toTimespec(*write) : timespec{0, UTIME_OMIT};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
#else
bool setTimes(const QString &path, const QDateTime *access, const QDateTime *write, QString &reason)
{
    QFile file(path);
    // ExistingOnly keeps a missing path from being created.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        reason = file.errorString();
        return false;
    }
    const bool ok = (!access || file.setFileTime(*access, QFileDevice::FileAccessTime))
                    && (!write || file.setFileTime(*write, QFileDevice::FileModificationTime));
    if (!ok)
        reason = file.errorString();
    return ok;
}
#endif

} // namespace

quint32 packLocalDosDateTime(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const int year = std::clamp(d.year(), 1980, 2107);
    // For example, 2024-03-15 packs as (44 << 9) | (3 << 5) | 15 = 22639.
    const quint32 date = quint32(year - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    // The field holds two-second units: 13:45:31 packs as (13 << 11) | (45 << 5) | 15 = 28079.
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | time;
}

QDateTime localDateTimeFromDos(quint32 dosDateTime)
{
    const quint32 date = dosDateTime >> 16;
    const quint32 time = dosDateTime & 0xFFFF;
    // Field by field from the first of the year, as the C library's mktime
    // normalises: stored values such as month 0 or second 60 still give an instant.
    const QDate day =
        QDate(int(date >> 9) + 1980, 1, 1).addMonths(int((date >> 5) & 0x0F) - 1).addDays(int(date & 0x1F) - 1);
    const int seconds = int(time >> 11) * 3600 + int((time >> 5) & 0x3F) * 60 + int(time & 0x1F) * 2;
    return QDateTime(day, QTime(0, 0), Qt::LocalTime).addSecs(seconds);
}

quint32 GetFileDosTime(const QString &path)
{
    const QFileInfo info(path);
    // A dangling link fails exists() but is still read through isSymLink().
    if (!info.exists() && !info.isSymLink())
        return 0;
    const QDateTime written = info.lastModified();
    return written.isValid() ? packLocalDosDateTime(written) : 0;
}

bool SetFileDosTime(const QString &path, std::optional<quint32> dosDateTime)
{
    QString reason;
    if (namesFolder(path)) {
        // A folder with no time to set is left alone.
        if (!dosDateTime)
            return false;
        QString folder = path;
        // Every trailing separator goes, but a lone "/" stays as the root.
        while (folder.size() > 1 && namesFolder(folder))
            folder.chop(1);
        const QDateTime when = localDateTimeFromDos(*dosDateTime);
        return QFileInfo(folder).isDir() && setTimes(folder, nullptr, &when, reason);
    }

    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        throw OperationError(QStringLiteral("Cannot set the time of %1: the file does not exist").arg(path));
    // The creation time cannot be set here; access and last-write times are.
    const QDateTime when = dosDateTime ? localDateTimeFromDos(*dosDateTime) : info.lastRead();
    if (!setTimes(path, &when, &when, reason))
        throw OperationError(QStringLiteral("Cannot set the time of %1: %2").arg(path, reason));
    return true;
}
