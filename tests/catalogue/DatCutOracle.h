#pragma once

#include "catalogue/DatBlocks.h"
#include "catalogue/DatReader.h"

#include <QBuffer>
#include <QStringList>

// Two ways of cutting a DAT into its header and game blocks, for tests and
// the fuzz target to hold against each other.
namespace datcut {

// Header and blocks as cut from the whole decoded text: the reference the
// chunked byte-level walk must reproduce.
inline QStringList cutWholeText(const QByteArray &bytes)
{
    const QString decoded = decodeDatText(bytes, bytes.size());
    const QStringView text = decoded;
    const qsizetype first = findDatText(text, 0, u"game (");
    QStringList out{text.first(first < 0 ? text.size() : first).toString()};
    qsizetype pos = first;
    while (pos >= 0) {
        const qsizetype next = findDatText(text, pos + 1, u"game (\n");
        out << text.sliced(pos, (next < 0 ? text.size() : next) - pos).toString();
        pos = next;
    }
    return out;
}

inline QStringList cutInChunks(const QByteArray &bytes, qsizetype chunk)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DatBlocks blocks(buffer, bytes.size(), chunk);
    QStringList out{blocks.header()};
    while (blocks.next())
        out << blocks.block().toString();
    return out;
}

} // namespace datcut
