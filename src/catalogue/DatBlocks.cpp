#include "catalogue/DatBlocks.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
constexpr QByteArrayView kGameOpen("game (", 6);
// A block start is "game (" plus CR LF at most: the bytes a match may still need.
constexpr qsizetype kLookBehind = 7;

// First position >= from where needle starts, or -1.
qsizetype findBytes(QByteArrayView hay, qsizetype from, QByteArrayView needle)
{
    const qsizetype n = needle.size();
    while (from + n <= hay.size()) {
        const void *hit = std::memchr(hay.data() + from, needle.front(), std::size_t(hay.size() - n - from + 1));
        if (!hit)
            return -1;
        const qsizetype at = static_cast<const char *>(hit) - hay.data();
        if (std::memcmp(hay.data() + at + 1, needle.data() + 1, std::size_t(n - 1)) == 0)
            return at;
        from = at + 1;
    }
    return -1;
}
} // namespace

DatBlocks::DatBlocks(QIODevice &device, qint64 fileSize, qsizetype chunkSize)
    : m_device(device), m_chunk(std::max<qsizetype>(chunkSize, 1)), m_left(std::max<qint64>(fileSize, 0)),
      m_decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
{
    while (m_bytes.size() < 3 && readMore() >= 0) {
    }
    const QByteArrayView start(m_bytes);
    if (start.startsWith(QByteArrayView("\xEF\xBB\xBF", 3))) {
        m_bytes.remove(0, 3);
    } else if (start.startsWith(QByteArrayView("\xFF\xFE", 2))) {
        // Rare enough to decode whole. Not via UTF-8: a lone surrogate must
        // reach the catalogue as it is.
        while (readMore() >= 0) {
        }
        m_wide = true;
        m_wideText = decodeDatText(std::exchange(m_bytes, QByteArray()), fileSize);
        m_firstGame = findDatText(m_wideText, 0, u"game (");
        return;
    }

    qsizetype from = 0;
    while ((m_firstGame = findBytes(m_bytes, from, kGameOpen)) < 0) {
        from = std::max<qsizetype>(0, m_bytes.size() - (kGameOpen.size() - 1));
        if (readMore() < 0)
            break;
    }
}

qsizetype DatBlocks::readMore()
{
    if (m_atEnd || m_left <= 0) {
        m_atEnd = true;
        return -1;
    }
    // What is kept is at most one block, so moving it is cheap.
    const qsizetype shift = m_start;
    if (shift > 0) {
        std::memmove(m_bytes.data(), m_bytes.constData() + shift, std::size_t(m_bytes.size() - shift));
        m_bytes.resize(m_bytes.size() - shift);
        m_base += shift;
        m_start = 0;
    }
    const qsizetype old = m_bytes.size();
    const auto want = qsizetype(std::min<qint64>(m_left, m_chunk));
    m_bytes.resize(old + want);
    const qint64 got = m_device.read(m_bytes.data() + old, want);
    m_bytes.resize(old + std::max<qint64>(got, 0));
    if (got <= 0) {
        m_atEnd = true;
        return -1;
    }
    m_left -= got;
    return shift;
}

QString DatBlocks::header()
{
    if (m_wide)
        return m_wideText.first(m_firstGame < 0 ? m_wideText.size() : m_firstGame);
    return decode(QByteArrayView(m_bytes).first(m_firstGame < 0 ? m_bytes.size() : m_firstGame)).toString();
}

qsizetype DatBlocks::findBlockStart(qsizetype from) const
{
    const QByteArrayView bytes(m_bytes);
    qsizetype at;
    while ((at = findBytes(bytes, from, kGameOpen)) >= 0) {
        const qsizetype after = at + kGameOpen.size();
        // "game (" and LF after decoding: LF, or CR LF in the file.
        if (after < bytes.size() && bytes[after] == '\n')
            return at;
        if (after + 1 < bytes.size() && bytes[after] == '\r' && bytes[after + 1] == '\n')
            return at;
        from = at + 1;
    }
    return -1;
}

bool DatBlocks::next()
{
    if (m_firstGame < 0 || m_last)
        return false;
    m_start = m_end < 0 ? m_firstGame : m_end;

    if (m_wide) {
        const qsizetype nextStart = findDatText(m_wideText, m_start + 1, u"game (\n");
        m_last = nextStart < 0;
        m_end = m_last ? m_wideText.size() : nextStart;
        m_block = QStringView(m_wideText).sliced(m_start, m_end - m_start);
        return true;
    }

    qsizetype from = m_start + 1;
    qsizetype nextStart;
    while ((nextStart = findBlockStart(from)) < 0) {
        // A start cut off by the chunk's end is found again from here.
        const qsizetype resume = std::max(from, m_bytes.size() - kLookBehind);
        const qsizetype shift = readMore();
        if (shift < 0)
            break;
        from = resume - shift;
    }
    m_last = nextStart < 0;
    m_end = m_last ? m_bytes.size() : nextStart;
    m_block = decode(QByteArrayView(m_bytes).sliced(m_start, m_end - m_start));
    return true;
}

QStringView DatBlocks::decode(QByteArrayView bytes)
{
    // resize() keeps the capacity, so after the first large block no further allocation happens.
    m_buffer.resize(m_decoder.requiredSpace(bytes.size()));
    QChar *const data = m_buffer.data();
    const qsizetype size = m_decoder.appendToBuffer(data, bytes) - data;

    // CR LF -> LF; a CR on its own is an ordinary character.
    qsizetype out = 0;
    for (qsizetype in = 0; in < size; ++in) {
        if (data[in] == u'\r' && in + 1 < size && data[in + 1] == u'\n')
            continue;
        data[out++] = data[in];
    }
    return QStringView(data, out);
}

qsizetype findDatText(QStringView text, qsizetype from, QStringView needle)
{
    const qsizetype n = needle.size();
    from = std::max<qsizetype>(from, 0);
    if (n == 0)
        return from <= text.size() ? from : -1;
    // Find the first character with the vectorised single-character search,
    // then compare the rest: the DAT's needles start with rare characters.
    const QChar first = needle.front();
    const QStringView rest = needle.sliced(1);
    while (from + n <= text.size()) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || at + n > text.size())
            return -1;
        if (text.sliced(at + 1, n - 1) == rest)
            return at;
        from = at + 1;
    }
    return -1;
}

QString decodeDatText(QByteArray fileBytes, qint64 maxChars)
{
    // One call decodes everything: a sequence cut off at the end becomes a
    // replacement character rather than waiting for bytes that never come.
    constexpr auto kWholeText = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    QString text;
    {
        const QByteArray bytes = std::move(fileBytes); // released at the end of this scope
        const QByteArrayView view(bytes);
        // The byte-order mark that chose the decoding is skipped; a second one is text.
        if (view.startsWith(QByteArrayView("\xFF\xFE", 2))) {
            QStringDecoder decoder(QStringDecoder::Utf16LE, kWholeText);
            text = decoder(view.sliced(2));
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8, kWholeText);
            text = decoder(view.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)) ? view.sliced(3) : view);
        }
    }

    // CR LF -> LF in place; a CR on its own is an ordinary character.
    const qsizetype firstCr = QStringView(text).indexOf(u'\r');
    if (firstCr >= 0) {
        QChar *data = text.data();
        const qsizetype size = text.size();
        qsizetype out = firstCr;
        for (qsizetype in = firstCr; in < size; ++in) {
            if (data[in] == u'\r' && in + 1 < size && data[in + 1] == u'\n')
                continue;
            data[out++] = data[in];
        }
        text.truncate(out);
    }
    if (text.size() > maxChars)
        text.truncate(std::max<qint64>(maxChars, 0));
    return text;
}
