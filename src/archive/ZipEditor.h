#pragma once

#include "archive/EntryExtraction.h"
#include "base/ReplaceFile.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ZipSource;
struct ZipEditEntry;

// What callers see of one entry.
struct ZipEntryInfo
{
    QString name; // backslashes between folders
    quint32 crc = 0;
    quint64 size = 0;
    quint16 dosDate = 0;
    quint16 dosTime = 0;

    quint32 dosDateTime() const { return quint32(dosDate) << 16 | dosTime; }
};

// Changes ZIP files in place without disturbing what a command does not
// change. An archive is opened (or created), edited in memory, and written
// out by close(): every entry nobody touched is copied byte for byte (local
// header, data, descriptor, central record, extra fields, comment), changed
// entries get only the changed fields patched, and the result goes to a
// temporary file beside the original that replaces it by an atomic rename
// once it is whole and synced to disk (ReplaceFile). Until then, and on any
// failure, the file on disk stays exactly as it was; a file another program
// changed meanwhile is kept, not overwritten. Every failure raises OperationError.
class ZipEditor
{
public:
    ZipEditor();
    ~ZipEditor(); // pending changes are dropped
    ZipEditor(const ZipEditor &) = delete;
    ZipEditor &operator=(const ZipEditor &) = delete;

    // Reads the directory of an existing ZIP. Fails when the file is missing,
    // unreadable, not a ZIP, or holds entries whose data overlap or run past
    // the directory.
    void openForUpdate(const QString &path);
    // A new empty archive; an existing file of that name is replaced by close().
    void createNew(const QString &path);

    bool isOpen() const { return m_open; }
    const QString &path() const { return m_path; }

    int entryCount() const { return int(m_entries.size()); }
    // The first entry (in directory order) whose whole name equals name
    // ignoring letter case; backslashes or slashes between folders.
    std::optional<int> findEntry(const QString &name) const;
    ZipEntryInfo entryInfo(int index) const;

    // Leading separators are removed; both headers carry the new name (UTF-8
    // flagged when it is not plain ASCII). An identical name changes nothing.
    // Refused: an empty name, a ".." or drive component, a name another entry has.
    void renameEntry(int index, const QString &newName);
    // Drops the entry's top folder (everything up to and including the first
    // separator) from the stored name bytes of both headers, keeping their
    // encoding, the flags and the entry comment: a CP437 name stays CP437.
    // Refused for a name without a folder, one that would become empty, and
    // an entry added from disk.
    void dropTopFolder(int index);
    // The local clock time of when, packed as DOS date and time (years before
    // 1980 stored as 1980 with month and day kept, seconds rounded down to even).
    void setEntryTime(int index, const QDateTime &when);
    // Exactly this DOS date << 16 | time. Both forms drop the entry's extended
    // timestamp fields, which would otherwise contradict the new time.
    void setEntryDosTime(int index, quint32 dosDateTime);
    // Later indices shift down.
    void deleteEntries(std::vector<int> indices);
    // Deflates the file (an empty one is stored) under nameInZip, dated with
    // its local last-write time. The file is read when the archive is closed.
    void addFile(const QString &diskPath, const QString &nameInZip);
    // The entry's compressed bytes, method, CRC-32, sizes, time and name,
    // unchanged. other must stay open until this archive is closed.
    void copyEntryFrom(const ZipEditor &other, int index);

    // Writes the entry to destFolder + (newName, else its own name with its
    // folders), creating missing folders; a folder entry only makes the
    // folder. A file already there is replaced (written beside it, renamed
    // over); one without write permission raises an error. false, with
    // nothing written, for a method other than stored or deflate, encrypted
    // or damaged data, and a name that would land outside destFolder
    // (absolute, drive letter, "..") or pass through a symbolic link.
    // writtenPath, when given, receives the file or folder made.
    bool extractEntry(int index, const QString &destFolder, const QString &newName = QString(),
                      QString *writtenPath = nullptr) const;

    using Durability = ExtractDurability;
    using ExtractOptions = EntryExtractOptions;
    bool extractEntry(int index, const QString &destFolder, const ExtractOptions &options) const;

    // Writes pending changes (nothing when there are none) and closes.
    void close();
    // Closes without writing.
    void discard();

    // Values at or above this are written in ZIP64 form (sizes, offsets,
    // counts above 0xFFFE). Tests lower it to reach the ZIP64 writer without
    // 4 GiB files.
    void setZip64Threshold(quint64 threshold) { m_zip64Threshold = threshold; }

    using Source = ZipSource;
    using Entry = ZipEditEntry;

private:
    void requireOpen() const;
    const Entry &entryAt(int index) const;
    Entry &entryAt(int index);
    void indexName(Entry &entry);
    void unindexName(const Entry &entry);
    void markChanged() { m_changed = true; }
    void writeArchive();

    QString m_path;
    // The file at m_path when it was opened (none for a new archive where no
    // file stood): close() replaces only that file.
    std::optional<FileIdentity> m_target;
    bool m_open = false;
    bool m_changed = false;
    bool m_isNew = false;
    std::shared_ptr<Source> m_source; // the original file, for an update
    std::vector<std::unique_ptr<Entry>> m_entries;
    // Case-folded name -> entries of that name; the first by index wins.
    QHash<QString, std::vector<Entry *>> m_byName;
    quint64 m_zip64Threshold = 0xFFFFFFFFu;
};
