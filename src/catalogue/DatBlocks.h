#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

class QIODevice;

// DAT bytes as text: a UTF-8 or UTF-16LE byte-order mark selects the decoding
// (UTF-8 without one), CR LF becomes LF, a lone CR stays; at most maxChars
// characters are kept.
QString decodeDatText(QByteArray fileBytes, qint64 maxChars);

// Plain substring search: the first position >= from where needle starts, or -1.
qsizetype findDatText(QStringView text, qsizetype from, QStringView needle);

// The game blocks of a DAT file, one at a time.
//
// A UTF-8 file is read in chunks and blocks are found in its bytes; only the
// current block is decoded, into one reused buffer, with CR LF turned into LF.
// Every marker is ASCII and an ASCII byte never belongs to a multi-byte
// sequence, so the cuts fall exactly where a search in the fully decoded text
// would put them, while memory stays at about one chunk plus one block.
// A UTF-16 file (rare) is decoded whole and cut as text.
class DatBlocks
{
public:
    static constexpr qsizetype kDefaultChunk = 1 << 20;

    // Reads at most fileSize bytes from device, chunkSize bytes at a time. A
    // UTF-8 or UTF-16LE byte-order mark selects the decoding, UTF-8 without one.
    DatBlocks(QIODevice &device, qint64 fileSize, qsizetype chunkSize = kDefaultChunk);

    // All text before the first "game (" (the whole text when there is none).
    QString header();
    bool hasGames() const { return m_firstGame >= 0; }

    // Moves to the next block: it starts at "game (" and runs up to the next
    // "game (" followed by a line break, or to the end. False after the last.
    bool next();
    // The current block, decoded; valid until the next call of next() or header().
    QStringView block() const { return m_block; }
    // Byte position of the current block in the text (for UTF-16, twice the
    // character position).
    qint64 offset() const { return m_wide ? 2 * qint64(m_start) : m_base + m_start; }

private:
    // Appends the next chunk, first dropping the bytes before m_start; returns
    // how far the kept bytes moved down, or -1 at the end of the input.
    qsizetype readMore();
    qsizetype findBlockStart(qsizetype from) const;
    QStringView decode(QByteArrayView bytes);

    QIODevice &m_device;
    qsizetype m_chunk;
    qint64 m_left; // bytes of the file not read yet
    bool m_atEnd = false;
    QByteArray m_bytes; // UTF-8 text from position m_base on
    qint64 m_base = 0;
    qsizetype m_firstGame = -1;
    qsizetype m_start = 0; // current block in m_bytes
    qsizetype m_end = -1;
    bool m_last = false;
    QStringDecoder m_decoder;
    QString m_buffer;
    bool m_wide = false;
    QString m_wideText; // the whole text of a UTF-16 file
    QStringView m_block;
};
