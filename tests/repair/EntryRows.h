#pragma once

#include "archive/ZipEditor.h"
#include "common/ZipBuilder.h"

#include <QString>
#include <QStringList>

namespace testutil {

// One entry as "NAME crc size dostime" (hexadecimal CRC and time): what a
// raw copy must keep, in one comparable text.
inline QString entryRow(const QString &name, quint32 crc, quint64 size, quint32 dosDateTime)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(name)
        .arg(crc, 8, 16, QChar(u'0'))
        .arg(size)
        .arg(dosDateTime, 8, 16, QChar(u'0'));
}

// The row an entry of this content should have (ZipBuilder's default time unless given).
inline QString entryRow(const QString &name, const QByteArray &data, quint32 dosDateTime = 0x28216000u)
{
    return entryRow(name, ZipBuilder::crc32(data), quint64(data.size()), dosDateTime);
}

// Every entry of a ZIP in directory order.
inline QStringList entryRows(const QString &path)
{
    ZipEditor editor;
    editor.openForUpdate(path);
    QStringList out;
    for (int i = 0; i < editor.entryCount(); ++i) {
        const ZipEntryInfo info = editor.entryInfo(i);
        out << entryRow(info.name, info.crc, info.size, info.dosDateTime());
    }
    return out;
}

} // namespace testutil
