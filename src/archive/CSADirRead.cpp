#include "archive/CSADirRead.h"

#include "base/WorkFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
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

// Pipes, sockets and devices are not files anyone here can read; without
// following links, a link is neither.
bool listsKind(bool isFolder, bool isRegularFile, bool includeFiles, bool includeFolders)
{
    if (!isFolder && !isRegularFile)
        return false;
    return isFolder ? includeFolders : includeFiles;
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

// A file being written to replace another (or one a killed run left) is
// never an entry: a complete archive among them would pass for a title. Our
// own abandoned ones are removed on the way.
bool skipWorkFile(const QString &folder, const QString &name)
{
    if (!workfiles::isWorkFileName(name))
        return false;
    workfiles::removeIfStale(enumerationPath(folder), name);
    return true;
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

bool CSADirRead::collectNamesOnly(const QString &folder, const QString &mask, bool includeFiles, bool includeFolders)
{
    const QByteArray nativeFolder = QFile::encodeName(enumerationPath(folder));
    DIR *dir = ::opendir(nativeFolder.constData());
    if (!dir)
        return false;
    const int dirFd = ::dirfd(dir);
    while (const dirent *d = ::readdir(dir)) {
        const char *raw = d->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const QString name = QFile::decodeName(raw);
        if (skipWorkFile(folder, name) || !matchesMask(name, mask))
            continue;
        unsigned char type = d->d_type;
        if (type == DT_UNKNOWN || (type == DT_LNK && m_followLinks)) {
            struct stat st;
            if (::fstatat(dirFd, raw, &st, m_followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        const bool isFolder = type == DT_DIR;
        if (!listsKind(isFolder, type == DT_REG, includeFiles, includeFolders))
            continue;
        FileEntry e;
        e.path = folder + u'/' + name;
        e.isFolder = isFolder;
        m_files.push_back(std::move(e));
    }
    ::closedir(dir);
    return true;
}

bool CSADirRead::CollectEntries(const QString &mask, bool includeFiles, bool includeFolders)
{
    for (const QString &stored : std::as_const(m_folders)) {
        const QString folder = stripTrailingSeparators(stored);
        if (!m_details) {
            collectNamesOnly(folder, mask, includeFiles, includeFolders);
            continue;
        }
        QDirIterator it(enumerationPath(folder), kEverything);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            if (skipWorkFile(folder, name) || !matchesMask(name, mask))
                continue;
            // One statx per entry: attributes, size and both times together.
            const QByteArray native = QFile::encodeName(folder + u'/' + name);
            struct statx st;
            const int statFlags = m_followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
            if (statx(AT_FDCWD, native.constData(), statFlags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
                continue;
            const bool isFolder = S_ISDIR(st.stx_mode);
            if (!listsKind(isFolder, S_ISREG(st.stx_mode), includeFiles, includeFolders))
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
    case SortOrder::ByPath: {
        // Keys folded once: folding both sides at every comparison was most
        // of the sort. Folded keys compared by code unit order the paths as
        // the case-insensitive comparison does. The root every path starts
        // with orders nothing and is left out.
        const QString rootPrefix = m_root + u'/';
        const bool shareRoot = std::all_of(m_files.begin(), m_files.end(),
                                           [&](const FileEntry &e) { return e.path.startsWith(rootPrefix); });
        const qsizetype skip = shareRoot ? rootPrefix.size() : 0;
        // All keys are folded in one string, each ended by a NUL (which no
        // path holds and which folds to itself): one allocation, not one per
        // ZIP, which for a large folder was most of the cost.
        qsizetype total = 0;
        for (const FileEntry &e : m_files)
            total += e.path.size() - skip + 1;
        QString joined;
        joined.reserve(total);
        for (const FileEntry &e : m_files) {
            joined += QStringView(e.path).sliced(skip);
            joined += QChar(u'\0');
        }
        const QString folded = std::move(joined).toCaseFolded();
        std::vector<std::pair<QStringView, size_t>> keys;
        keys.reserve(m_files.size());
        qsizetype from = 0;
        for (size_t i = 0; i < m_files.size(); ++i) {
            qsizetype end = folded.indexOf(QChar(u'\0'), from);
            if (end < 0)
                end = folded.size();
            keys.emplace_back(QStringView(folded).sliced(from, end - from), i);
            from = end + 1;
        }
        std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<FileEntry> sorted;
        sorted.reserve(m_files.size());
        for (const auto &key : keys)
            sorted.push_back(std::move(m_files[key.second]));
        m_files = std::move(sorted);
        break;
    }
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
