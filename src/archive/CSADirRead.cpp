#include "archive/CSADirRead.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace {

constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// 100-ns units since 1601-01-01 UTC.
quint64 toFileTime(const struct statx_timestamp &t)
{
    return (quint64(t.tv_sec + 11644473600LL)) * 10000000ULL + t.tv_nsec / 100;
}

// The folder as the file system should see it: an empty path left by
// stripping "/" is the root.
QString enumerationPath(const QString &folder) { return folder.isEmpty() ? QStringLiteral("/") : folder; }

// The folder a path leads to, links followed: one stat, where resolving the
// canonical path took one per path component.
std::optional<CSADirRead::FolderId> folderId(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return CSADirRead::FolderId{quint64(st.st_dev), quint64(st.st_ino)};
}

bool matchFrom(QStringView name, QStringView mask)
{
    // Greedy '*' with one backtrack point: linear in practice, never exponential.
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == u'?' || name[n].toCaseFolded() == mask[m].toCaseFolded())) {
            ++n;
            ++m;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

QString CSADirRead::stripTrailingSeparators(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && (path[end - 1].isSpace() || path[end - 1] == u'/' || path[end - 1] == u'\\'))
        --end;
    return path.left(end);
}

bool CSADirRead::matchesMask(QStringView name, QStringView mask)
{
    if (matchFrom(name, mask))
        return true;
    // As on DOS, "*.*" and "README.*" also take names without an extension.
    if (mask.endsWith(u".*") && !name.contains(u'.'))
        return matchFrom(name, mask.chopped(2));
    return false;
}

bool CSADirRead::CollectFolders(const QString &root, bool recurse)
{
    m_root = stripTrailingSeparators(root);
    if (recurse) {
        // A set: a list searched for every folder made large trees quadratic.
        QSet<FolderId> visited;
        if (const std::optional<FolderId> rootId = folderId(enumerationPath(m_root)))
            visited.insert(*rootId);
        collectBelow(m_root, visited);
    }
    m_folders.append(m_root);
    return true;
}

void CSADirRead::collectBelow(const QString &folder, QSet<FolderId> &visited)
{
    QDirIterator it(enumerationPath(folder), kEverything);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isDir() || (!m_followLinks && info.isSymLink()))
            continue;
        // A link back up the tree would otherwise recurse for ever.
        const QString path = folder + u'/' + it.fileName();
        const std::optional<FolderId> id = folderId(path);
        if (!id || visited.contains(*id))
            continue;
        visited.insert(*id);
        collectBelow(path, visited);
        m_folders.append(path);
    }
}

bool CSADirRead::CollectEntries(const QString &mask, bool includeFiles, bool includeFolders)
{
    for (const QString &stored : std::as_const(m_folders)) {
        const QString folder = stripTrailingSeparators(stored);
        QDirIterator it(enumerationPath(folder), kEverything);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            if (!matchesMask(name, mask))
                continue;
            // One statx per entry: attributes, size and both times together.
            const QByteArray native = QFile::encodeName(folder + u'/' + name);
            struct statx st;
            const int statFlags = m_followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
            if (statx(AT_FDCWD, native.constData(), statFlags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
                continue;
            const bool isFolder = S_ISDIR(st.stx_mode);
            // Pipes, sockets and devices are not files anyone here can read;
            // without following links, a link is neither.
            if (!isFolder && !S_ISREG(st.stx_mode))
                continue;
            if (isFolder ? !includeFolders : !includeFiles)
                continue;
            FileEntry e;
            e.path = folder + u'/' + name;
            e.isFolder = isFolder;
            if (!(st.stx_mode & S_IWUSR))
                e.attributes |= kReadOnly;
            if (name.startsWith(u'.'))
                e.attributes |= kHidden;
            e.attributes |= isFolder ? kFolder : kArchive;
            e.lastWritten = toFileTime(st.stx_mtime);
            e.created = (st.stx_mask & STATX_BTIME) ? toFileTime(st.stx_btime) : e.lastWritten;
            e.size = isFolder ? 0 : quint64(st.stx_size);
            m_files.push_back(std::move(e));
        }
    }
    return true;
}

void CSADirRead::SortEntries(SortOrder order)
{
    switch (order) {
    case SortOrder::ByPath:
        std::sort(m_files.begin(), m_files.end(), [](const FileEntry &a, const FileEntry &b) {
            return a.path.compare(b.path, Qt::CaseInsensitive) < 0;
        });
        break;
    case SortOrder::OldestFirst:
        std::sort(m_files.begin(), m_files.end(),
                  [](const FileEntry &a, const FileEntry &b) { return a.lastWritten < b.lastWritten; });
        break;
    case SortOrder::NewestFirst:
        std::sort(m_files.begin(), m_files.end(),
                  [](const FileEntry &a, const FileEntry &b) { return a.lastWritten > b.lastWritten; });
        break;
    }
}
