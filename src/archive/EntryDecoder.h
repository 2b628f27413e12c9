#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// The compressed bytes of one entry, pulled as a decoder needs them.
class CompressedInput
{
public:
    virtual ~CompressedInput() = default;
    // Up to maxSize bytes into out: the count read, 0 at the end of the
    // entry's compressed data, -1 when reading failed.
    virtual qint64 read(char *out, qint64 maxSize) = 0;
};

// What a decoder is told of the entry it decodes.
struct EntryCoding
{
    quint16 method = 0;           // the directory's compression method
    quint16 flags = 0;            // general purpose bits (implode reads bits 1 and 2)
    quint64 uncompressedSize = 0; // methods without an end marker stop here
};

// Decodes one entry's data as a stream: output is pulled in pieces of any
// size, so a caller holds no more than its own buffer. A decoder never
// produces more than the stream encodes; bounding the total by the declared
// size and checking the CRC-32 is the caller's job.
class EntryDecoder
{
public:
    virtual ~EntryDecoder() = default;
    // Up to maxSize decoded bytes into out: the count (> 0 while maxSize > 0),
    // 0 once the stream has ended cleanly, -1 when the data are malformed or
    // the input ran out or failed (error() then says why).
    virtual qint64 read(char *out, qint64 maxSize) = 0;
    const QString &error() const { return m_error; }

protected:
    qint64 fail(const QString &reason)
    {
        if (m_error.isEmpty())
            m_error = reason;
        return -1;
    }

private:
    QString m_error;
};

// The decoders of our own, one per method family; input must outlive the decoder.
std::unique_ptr<EntryDecoder> makeShrinkDecoder(CompressedInput &input, const EntryCoding &coding);    // method 1
std::unique_ptr<EntryDecoder> makeReduceDecoder(CompressedInput &input, const EntryCoding &coding);    // methods 2-5
std::unique_ptr<EntryDecoder> makeImplodeDecoder(CompressedInput &input, const EntryCoding &coding);   // method 6
std::unique_ptr<EntryDecoder> makeDeflate64Decoder(CompressedInput &input, const EntryCoding &coding); // method 9
