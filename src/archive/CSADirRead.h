#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// Collects the folders below a root, then the files or folders in them that
// match a mask, with attributes, times and sizes. The lists only grow until
// cleared, so several roots can be gathered into one walker. The work files a
// replacement is written to (WorkFiles.h) are never listed, and stale ones
// this user's runs left behind are removed as the walk passes them.
class CSADirRead
{
public:
    struct FileEntry
    {
        QString path; // folder + '/' + name
        bool isFolder = false;
        quint32 attributes = 0; // kReadOnly, kHidden, kFolder, kArchive
        quint64 created = 0;    // 100-ns units since 1601-01-01 UTC
        quint64 lastWritten = 0;
        quint64 size = 0; // 0 for folders
    };

    static constexpr quint32 kReadOnly = 0x1;
    static constexpr quint32 kHidden = 0x2;
    static constexpr quint32 kFolder = 0x10;
    static constexpr quint32 kArchive = 0x20;

    enum class SortOrder { ByPath, OldestFirst, NewestFirst };

    // Stores root without trailing blanks and separators; with recurse, appends
    // every folder below it, each after the folders below it; then the root.
    bool CollectFolders(const QString &root, bool recurse);
    // Appends the entries of every collected folder whose name matches mask
    // ('*' and '?', case-insensitive; a trailing ".*" also matches no extension).
    bool CollectEntries(const QString &mask, bool includeFiles, bool includeFolders);
    // Equal keys keep no defined order.
    void SortEntries(SortOrder order);
    void ClearFolders() { m_folders.clear(); }
    // With false, a symbolic link is neither entered as a folder nor
    // collected as an entry: for walks whose entries may be deleted.
    void setFollowLinks(bool follow) { m_followLinks = follow; }
    // With false, entries carry their path and whether they are a folder,
    // nothing else (no attributes, times or sizes): the walk then takes the
    // type the folder listing gives and asks for a file's status only when
    // that type is not known or is a link.
    void setDetails(bool details) { m_details = details; }
    void ClearEntries() { m_files.clear(); }

    const QString &root() const { return m_root; }
    const QStringList &folders() const { return m_folders; }
    const std::vector<FileEntry> &files() const { return m_files; }

    // A folder by device and inode, the same whichever link leads to it.
    struct FolderId
    {
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const FolderId &, const FolderId &) = default;
        friend size_t qHash(const FolderId &id, size_t seed = 0) { return qHashMulti(seed, id.device, id.inode); }
    };

    static bool matchesMask(QStringView name, QStringView mask);
    static QString stripTrailingSeparators(const QString &path);

private:
    void collectBelow(const QString &folder, QSet<FolderId> &visited);

    bool collectNamesOnly(const QString &folder, const QString &mask, bool includeFiles, bool includeFolders);

    bool m_followLinks = true;
    bool m_details = true;
    QString m_root;
    QStringList m_folders;
    std::vector<FileEntry> m_files;
};
