#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class QSaveFile;

// Which file a path named when it was read: replacing it is only right while
// it is still that file. Times in nanoseconds since the epoch.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;

    enum class Links { NotFollowed, Followed };
    // The regular file at path (by default a link there is not one); nothing
    // when there is none, or something else stands there.
    static std::optional<FileIdentity> ofPath(const QString &path, Links links = Links::NotFollowed);
    // The file open as fd.
    static std::optional<FileIdentity> ofDescriptor(int fd);
};

// A file written whole or not at all. The bytes go to a work file created
// beside the target (see WorkFiles.h), buffered, and every step is checked:
// each write (short writes and interruptions resumed), the sync to disk, the
// close, and that the file holds exactly the bytes written. Only then is it
// renamed over the target and the folder synced. On any failure the old file
// stays byte for byte as it was, the work file is removed, and reason() gives
// the system's text ("No space left on device").
//
// Only a regular file (or a new one) is replaced: a link, FIFO, device or
// folder at the path is refused, and so is a file without write permission
// for its owner. The replacement keeps the old file's permission bits (and
// its owner and group where the system allows); a new file gets 0666 less the
// umask.
class ReplaceFile
{
public:
    struct Options
    {
        // Sync the file before the rename and the folder after it. Off only for
        // scratch files in the program's own workspace, whose loss in a crash
        // costs nothing: one sync per file was most of the time an unpacking
        // of many small files took.
        bool sync = true;
    };

    explicit ReplaceFile(QString path);
    ReplaceFile(QString path, Options options);
    ~ReplaceFile(); // discards what was not committed
    ReplaceFile(const ReplaceFile &) = delete;
    ReplaceFile &operator=(const ReplaceFile &) = delete;

    // The target as the caller found it when it read it (nothing: there was
    // none). commit() then replaces only that very file: when another program
    // changed, replaced or removed it meanwhile, or put a file where none was,
    // the newer file is kept and commit() fails with targetChanged() set.
    void expectTarget(std::optional<FileIdentity> expected)
    {
        m_checkTarget = true;
        m_expected = expected;
    }

    bool open();
    // False once any step failed; later writes do nothing.
    bool write(QByteArrayView bytes);
    // Writes over bytes already written (a header patched once what follows
    // is known); the file does not grow.
    bool overwrite(qint64 offset, QByteArrayView bytes);
    // Bytes written so far.
    qint64 size() const { return m_size; }
    // Writes out, syncs, checks and renames; false leaves the old file.
    bool commit();
    void discard();

    const QString &path() const { return m_path; }
    // The system's reason for the first failure ("No space left on device").
    const QString &reason() const { return m_reason; }
    // The failure came before anything was written (the file could not be created).
    bool failedAtOpen() const { return m_failedAtOpen; }
    // The failure was the target changing under us (see expectTarget).
    bool targetChanged() const { return m_targetChanged; }

    // open, write and commit in one.
    bool writeAll(QByteArrayView bytes) { return open() && write(bytes) && commit(); }

private:
    bool fail(const QString &reason);
    bool failWithErrno(int error);
    bool flushBuffer();
    bool checkTarget();
    bool renameIntoPlace();

    QString m_path;
    Options m_options;
    bool m_checkTarget = false;
    std::optional<FileIdentity> m_expected;
    QString m_workPath;
    int m_fd = -1;
    QByteArray m_buffer;
    qint64 m_size = 0;    // bytes written, buffered ones included
    qint64 m_flushed = 0; // bytes handed to the system
    QString m_reason;
    bool m_failedAtOpen = false;
    bool m_failed = false;
    bool m_targetChanged = false;
#ifdef Q_OS_WIN
    std::unique_ptr<QSaveFile> m_saveFile; // no work file of our own there yet
#endif
};

// The outcome of appendFileBytes.
struct AppendResult
{
    enum class Status { Written, OpenFailed, WriteFailed };
    Status status = Status::Written;
    QString reason; // the system's text when not written

    explicit operator bool() const { return status == Status::Written; }
};

// Appends to a regular file, creating it when missing; a file that holds
// nothing yet first gets prefixIfEmpty (a byte-order mark, say). A link at
// the path is never written through. For files that grow by design (logs); a
// file that replaces another uses ReplaceFile.
AppendResult appendFileBytes(const QString &path, QByteArrayView bytes, QByteArrayView prefixIfEmpty = {});

// The text the system gives for an error number.
QString systemErrorText(int errorNumber);
