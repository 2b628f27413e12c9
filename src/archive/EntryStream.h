#pragma once

#include "archive/ZipDirectoryParser.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

class EntryDecoder;

// What reading an entry's data came to.
enum class EntryOutcome {
    Ok,          // nothing wrong so far (and, once the stream is at its end, the data match)
    Bad,         // the data do not match the directory: CRC-32, size, a cut or malformed stream
    Unsupported, // encrypted, or a compression method none of our decoders reads
};

// The decoded content of one directory record, read from the archive's own
// bytes: the compressed data from the record's data offset, never more than
// its compressed size, decoded by its method. The declared size is a limit,
// not a promise: a stream that would give more, or ends before it, fails, and
// the last piece is handed out only once the CRC-32 (and a data descriptor's,
// when the entry has one) matched, so a reader that got every byte got the
// right ones. On failure readData() answers -1, errorString() names the entry
// and says why, and outcome() tells damaged data from data we cannot decode.
//
// Sequential: no seek; size() is the declared size. The archive device must
// be open, random access, and outlive the stream; other readers may move its
// position between reads (each read seeks where it needs).
class EntryStream : public QIODevice
{
public:
    EntryStream(QIODevice &archive, const CentralRecord &record, QObject *parent = nullptr);
    ~EntryStream() override;

    // ReadOnly only. False, with outcome() and errorString() set, for an
    // entry that cannot be decoded (Unsupported) or whose data lie outside
    // the archive (Bad).
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 size() const override;
    bool atEnd() const override;

    EntryOutcome outcome() const { return m_outcome; }
    // The entry as listings name it: backslashes between folders.
    const QString &entryName() const { return m_name; }

    // Opens (when not open) and reads the whole entry, handing each piece to
    // sink (when set); the outcome at the end: Ok only for all of the data, checked.
    using Sink = std::function<void(const char *data, qint64 size)>;
    EntryOutcome drain(const Sink &sink);

    // The method's name for messages ("shrink", "deflate64"), empty when unknown.
    static QString methodName(quint16 method);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    class Input;
    qint64 fail(EntryOutcome outcome, const QString &why); // -1, for readData()
    bool refuse(EntryOutcome outcome, const QString &why); // false
    bool finish();

    QIODevice &m_archive;
    CentralRecord m_record;
    QString m_name;
    std::unique_ptr<Input> m_input;
    std::unique_ptr<EntryDecoder> m_decoder;
    EntryOutcome m_outcome = EntryOutcome::Ok;
    quint64 m_produced = 0;
    quint32 m_crc = 0;
    bool m_finished = false;
};
