#include "archive/ZipEntryHash.h"

#include "archive/LibzipArchive.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <optional>
#include <vector>

QString HashZipEntrySha1(LibzipArchive &archive, const QString &entryName)
{
    if (!archive.isOpen())
        return QString();
    // Listings keep the DOS form; most archives store '/', some DOS tools '\'.
    std::optional<quint64> index = archive.locate(entryName);
    QString name = entryName;
    if (!index) {
        name.replace(u'\\', u'/');
        index = archive.locate(name);
    }
    if (!index || name.endsWith(u'/') || name.endsWith(u'\\'))
        return QString();
    zip_stat_t st;
    if (!archive.stat(*index, st))
        return QString();
    LibzipArchive::File entry = archive.openEntry(*index);
    if (!entry)
        return QString();

    QCryptographicHash hash(QCryptographicHash::Sha1);
    std::vector<char> buffer(64 * 1024);
    quint64 total = 0;
    while (true) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0)
            return QString(); // also the CRC check at the end of the entry
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), qsizetype(n)));
        total += quint64(n);
    }
    if ((st.valid & ZIP_STAT_SIZE) && total != st.size)
        return QString();
    if (zip_fclose(entry.release()) != 0)
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QString HashZipEntrySha1(const QString &zipPath, const QString &entryName)
{
    // A FIFO or device named like a ZIP would block.
    if (!QFileInfo(zipPath).isFile())
        return QString();
    LibzipArchive archive;
    if (!archive.openReadOnly(zipPath))
        return QString();
    return HashZipEntrySha1(archive, entryName);
}
