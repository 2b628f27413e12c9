#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

class QSaveFile;

// A file written whole or not at all: the bytes go to a temporary file beside
// the target, which is flushed to disk and renamed over the target only when
// everything was written. A failed write leaves the old file as it was. Only a
// regular file (or a new one) is ever replaced: a FIFO, a device or a folder
// at the path is refused.
class ReplaceFile
{
public:
    explicit ReplaceFile(QString path);
    ~ReplaceFile(); // discards what was not committed
    ReplaceFile(const ReplaceFile &) = delete;
    ReplaceFile &operator=(const ReplaceFile &) = delete;

    bool open();
    // False once any step failed; later writes do nothing.
    bool write(QByteArrayView bytes);
    // Flushes, syncs and renames; false leaves the old file.
    bool commit();
    void discard();

    const QString &path() const { return m_path; }
    // The system's reason for the first failure ("No space left on device").
    const QString &reason() const { return m_reason; }
    // The failure came before anything was written (the file could not be created).
    bool failedAtOpen() const { return m_failedAtOpen; }

    // open, write and commit in one.
    bool writeAll(QByteArrayView bytes) { return open() && write(bytes) && commit(); }

private:
    bool fail(const QString &reason);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QString m_reason;
    bool m_failedAtOpen = false;
    bool m_failed = false;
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
// nothing yet first gets prefixIfEmpty (a byte-order mark, say). For files
// that grow by design (logs); a file that replaces another uses ReplaceFile.
AppendResult appendFileBytes(const QString &path, QByteArrayView bytes, QByteArrayView prefixIfEmpty = {});

// The text the system gives for an error number.
QString systemErrorText(int errorNumber);

// Fault injection for tests, since no test machine has a disk that fills on
// cue: when set, every open, write and commit of ReplaceFile and every
// appendFileBytes asks it first; a non-zero error number fails that step as
// the system would. Production code never sets it.
enum class FileStep { Open, Write, Commit };
using FileFault = std::function<int(const QString &path, FileStep step, qint64 bytes)>;
void setFileFaultForTesting(FileFault fault);
