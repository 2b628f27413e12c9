/*
 * Builds, recognises and removes work file names of the form ".<target>.tlw-<pid>-<tail>". nameFor
 * assembles a name, and parse takes one apart; isWorkFileName, targetNameOf and removeIfStale all
 * use parse, so all three accept exactly the same names. Off Windows, removeIfStale opens the
 * folder once and checks the entry through that descriptor. It deletes the file only when it is an
 * old regular file of this user and its process is gone; on Windows it removes nothing.
 */
#include "base/WorkFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString kMark = QStringLiteral(".tlw-");
constexpr qsizetype kTailLength = 6;
// Most file systems take 255 bytes in a name; the dot, the mark, a process
// id and the tail need at most 30 of them.
constexpr qsizetype kMaxTargetBytes = 255 - 30;

bool isTailChar(QChar c) { return c.unicode() < 0x80 && (c.isLetterOrNumber()); }

struct Parsed
{
    QStringView target;
    qint64 processId = 0;
};

// For ".game.zip.tlw-1234-ab12CD", the mark is at 9, rest is "1234-ab12CD", the dash is at 4 and
// the six-character tail follows, giving target "game.zip" and process id 1234; lastIndexOf lets a
// target that itself contains ".tlw-" still parse.
std::optional<Parsed> parse(QStringView name)
{
    if (!name.startsWith(u'.'))
        return std::nullopt;
    const qsizetype mark = name.lastIndexOf(kMark);
    if (mark < 1)
        return std::nullopt;
    const QStringView rest = name.sliced(mark + kMark.size());
    const qsizetype dash = rest.indexOf(u'-');
    if (dash < 1 || rest.size() - dash - 1 != kTailLength)
        return std::nullopt;
    const QStringView digits = rest.first(dash);
    // At most ten digits keeps toLongLong within range.
    if (digits.size() > 10 || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const QStringView tail = rest.sliced(dash + 1);
    if (!std::all_of(tail.begin(), tail.end(), isTailChar))
        return std::nullopt;
    return Parsed{name.sliced(1, mark - 1), digits.toLongLong()};
}

} // namespace

namespace workfiles {

QString nameFor(const QString &targetName, qint64 processId, QStringView tail)
{
    QString target = targetName;
    // Cut by whole characters until the encoded name fits.
    while (QFile::encodeName(target).size() > kMaxTargetBytes)
        target.chop(target.size() > 1 && target.back().isLowSurrogate() ? 2 : 1);
    return u'.' + target + kMark + QString::number(processId) + u'-' + tail.toString();
}

bool isWorkFileName(QStringView name) { return parse(name).has_value(); }

std::optional<QString> targetNameOf(QStringView name)
{
    const std::optional<Parsed> parsed = parse(name);
    if (!parsed || parsed->target.isEmpty())
        return std::nullopt;
    return parsed->target.toString();
}

bool removeIfStale(const QString &folder, const QString &name)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(name);
    return false;
#else
    const std::optional<Parsed> parsed = parse(name);
    // A file naming this process, or an id of zero or below, is never removed.
    if (!parsed || parsed->processId <= 0 || parsed->processId == qint64(::getpid()))
        return false;
    const int dir = ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const QByteArray native = QFile::encodeName(name);
    bool removed = false;
    struct stat st;
    if (::fstatat(dir, native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && st.st_uid == ::geteuid() && std::time(nullptr) - st.st_mtime >= kStaleAfterSeconds) {
        // kill(pid, 0) fails with ESRCH only when no such process exists; a
        // process of another user (EPERM) is alive and keeps its file.
        const bool gone = ::kill(pid_t(parsed->processId), 0) != 0 && errno == ESRCH;
        removed = gone && ::unlinkat(dir, native.constData(), 0) == 0;
    }
    ::close(dir);
    return removed;
#endif
}

} // namespace workfiles
